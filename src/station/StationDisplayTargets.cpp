#include "station/StationDisplayTargets.h"

namespace orva {

void StationDisplayTargets::PrepareDisplay(const DisplayFrame& frame) {
    for (Entry& e : slots_) {
        if (!e.wanted.exchange(false, std::memory_order_acq_rel)) continue;
        if (IDisplayTarget* target = e.target.load(std::memory_order_acquire)) target->PrepareDisplay(frame);
    }
}

}  // namespace orva
