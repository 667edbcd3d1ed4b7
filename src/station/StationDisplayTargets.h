#pragma once
// The frame path's one display hook shared by the station's picture takers: the front
// end's live view, the command line's snapshot and the remote page's picture. Each asks
// for the next frame on its own; the frame the hook is handed goes to everyone who asked
// since the last one.
//
// Threads: Set/Want on the station's thread; PrepareDisplay on the frame path's thread.

#include "processing/IDisplayTarget.h"

#include <array>
#include <atomic>

namespace orva {

class StationDisplayTargets final : public IDisplayTarget {
public:
    enum class Taker { FrontEnd, Snapshot, Remote };

    void Set(Taker taker, IDisplayTarget* target) { Slot(taker).target.store(target, std::memory_order_release); }
    void Want(Taker taker) { Slot(taker).wanted.store(true, std::memory_order_release); }
    void PrepareDisplay(const DisplayFrame& frame) override;

private:
    struct Entry {
        std::atomic<IDisplayTarget*> target{nullptr};
        std::atomic<bool> wanted{false};
    };
    Entry& Slot(Taker taker) { return slots_[static_cast<std::size_t>(taker)]; }

    std::array<Entry, 3> slots_;
};

}  // namespace orva
