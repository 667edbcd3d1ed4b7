#pragma once
// The live light curve: while it runs, every frame of the stream (after the recording
// took it) is measured by a LightCurveBuilder on the frame path's thread (a few apertures:
// well under a millisecond), and the window reads the new points from its own thread. A
// live curve holds at most kMaxFrames frames (10 minutes at 200 frames a second) and then
// stops taking frames, so that it cannot eat the memory of a long night.
//
// Threads: Start, Stop and Read from any thread; TakeFrame on the frame path's thread.

#include "photometry/LightCurveBuilder.h"
#include "processing/IFrameTap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orva {

struct LiveLightCurve {
    uint64_t run = 0;        // a new Start gives a new run; 0: never started
    bool running = false;
    bool full = false;       // stopped at kMaxFrames
    std::size_t total = 0;   // frames measured in this run
    LightCurve curve;        // with the points from the one asked for on
};

class StationPhotometry final : public IFrameTap {
public:
    static constexpr std::size_t kMaxFrames = 120000;

    // A new curve of these stars (the target first); the one before is dropped.
    void Start(std::vector<ImagePoint> stars, std::optional<ApertureRadii> radii = std::nullopt);
    // Keeps the curve; takes no more frames.
    void Stop();
    // The run's state and its points from `from` on.
    LiveLightCurve Read(std::size_t from) const;

    void TakeFrame(const CameraFrame& frame) override;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<LightCurveBuilder> builder_;
    uint64_t run_ = 0;
    bool running_ = false;
};

}  // namespace orva
