#pragma once
// Hands every frame to the attached tap (IFrameTap), if any; frames go on either way.
//
// Threads: Set from any thread; Process on the frame path's thread. Set waits for a frame
// being handed to the tap it replaces, so that a detached tap is never called again.

#include "processing/IFrameStage.h"
#include "processing/IFrameTap.h"

#include <mutex>

namespace orva {

class FrameTapStage final : public IFrameStage {
public:
    void Set(IFrameTap* tap);
    bool Process(CameraFrame& frame) override;

private:
    std::mutex mutex_;  // uncontended but while Set runs
    IFrameTap* tap_ = nullptr;
};

}  // namespace orva
