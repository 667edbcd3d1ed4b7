#pragma once
// Whoever follows every frame of the stream after the recording has taken it (the live
// light curve): it sees the finished frame, reads what it needs and keeps nothing of it.
//
// Threads: TakeFrame runs on the frame path's thread and must be quick.

#include "stream/CameraFrame.h"

namespace orva {

class IFrameTap {
public:
    virtual ~IFrameTap() = default;
    virtual void TakeFrame(const CameraFrame& frame) = 0;
};

}  // namespace orva
