#pragma once
// The frame queue between the reader callback and the consumer thread: a ring of kSlots
// slots of which at most kSlots - 1 hold queued frames (full when write + 1 == read,
// modulo kSlots).
//
// The ring is deep enough for a third of a second at the camera's fastest rate (200
// frames a second): a queue of 7 covered only 35 ms there, and stalls of the frame thread
// that long (a file write waiting for memory, the thread not scheduled on a busy or
// virtual machine) were measured to cost frames in one recording of 300 frames in seven.
// The frames in the queue are the camera's own buffers, so a slow frame path holds at
// most kSlots - 1 of them.
//
// Threads: one appender at a time (the reader callback, which serialises its calls) owns
// the write index and the slot it points at; the consumer thread owns the read index and
// the slot at it until it advances. Both indexes are atomics with acquire/release order,
// which also publishes the slot contents. Clear may run on any thread: it takes the
// consumer lock, which the consumer holds from its peek to the advance of the read index.

#include "stream/COrvaMediaStreamStatistics.h"
#include "stream/VideoSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace orva {

class CDmsFifo {
public:
    static constexpr uint32_t kSlots = 64;

    struct Frame {
        VideoSamplePtr sample;
        uint16_t width = 0;
        uint16_t height = 0;
        uint32_t streamFlags = 0;
        uint64_t sequence = 0;       // of every sample appended, kept or dropped, from 1
        bool discontinuity = false;  // a sample before this one was dropped, or the source marked it
    };

    enum class ConsumeResult { kConsumed, kEmpty, kSlotWithoutSample };

    explicit CDmsFifo(COrvaMediaStreamStatistics& statistics);

    // Appender. Counts and numbers the sample; keeps it unless the queue is full (then it is
    // counted as dropped, the reference is not kept and the next kept sample is marked as
    // a discontinuity). True when it was kept.
    bool AppendSample(VideoSamplePtr sample, uint16_t width, uint16_t height, uint32_t streamFlags);

    // Consumer. Hands the frame at the read index to `process`, then releases it and
    // advances, also when `process` throws. A slot without a sample is skipped.
    ConsumeResult ConsumeNextFrame(const std::function<void(const Frame&)>& process);

    // Any thread: releases every queued frame (waits for a frame being consumed).
    void Clear();

    bool IsEmpty() const;
    // Frames queued now (0..kSlots - 1).
    uint32_t Count() const;

private:
    COrvaMediaStreamStatistics& statistics_;
    std::array<Frame, kSlots> slots_;
    std::atomic<uint32_t> writeIndex_{0};
    std::atomic<uint32_t> readIndex_{0};
    uint64_t lastSequence_ = 0;    // appender only
    bool droppedSinceKept_ = false;  // appender only
    std::mutex consumerMutex_;  // held by the consumer from peek to advance, and by Clear
};

}  // namespace orva
