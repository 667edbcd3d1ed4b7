#pragma once
// A light curve: for every frame of a recording (or of the live stream) its place, its
// time stamps as the frame carries them, and the target and comparison stars measured in
// it. Frames keep their order and their row even without a time stamp.
//
// Plain values.

#include "photometry/AperturePhotometry.h"
#include "photometry/StarTracker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

struct LightCurvePoint {
    std::size_t index = 0;               // the frame's place in the recording, from 0
    std::optional<int32_t> frameNumber;  // the camera's, where the frame's record is readable
    uint64_t startTicks = 0;             // exposure start, 100-ns ticks since 0001-01-01 UTC; 0: none
    uint64_t endTicks = 0;               // exposure end, as startTicks; 0: unknown
    bool outOfOrder = false;             // does not start after the frame before it
    std::vector<TrackedStar> stars;      // the target first

    bool HasTime() const { return startTicks != 0; }
    double TargetSignal() const { return stars.empty() ? 0.0 : stars.front().measurement.signal; }
};

struct LightCurve {
    std::string source;  // the recording's path, or "live"
    ApertureRadii radii;
    std::optional<double> targetFwhm;
    std::vector<ImagePoint> startPositions;  // the target first, as the first frame settled them
    std::vector<LightCurvePoint> points;

    std::size_t StarCount() const { return startPositions.size(); }
};

}  // namespace orva
