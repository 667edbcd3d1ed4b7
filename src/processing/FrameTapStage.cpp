#include "processing/FrameTapStage.h"

namespace orva {

void FrameTapStage::Set(IFrameTap* tap) {
    std::lock_guard lock(mutex_);
    tap_ = tap;
}

bool FrameTapStage::Process(CameraFrame& frame) {
    std::lock_guard lock(mutex_);
    if (tap_ != nullptr && frame.pixels != nullptr) tap_->TakeFrame(frame);
    return true;
}

}  // namespace orva
