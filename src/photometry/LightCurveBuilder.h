#pragma once
// Builds a light curve frame by frame: each frame's stars are followed and measured, and
// its time stamps are checked against the frame before (missing, or not after it). Used
// over a whole recording and on the live stream alike.
//
// Threads: one thread at a time.

#include "photometry/LightCurve.h"
#include "photometry/PhotometryImage.h"
#include "photometry/StarTracker.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

class LightCurveBuilder {
public:
    // The frame's last rows hold its timing record, not sky: apertures never reach them.
    static constexpr int kRecordRows = 2;

    LightCurveBuilder(std::string source, std::vector<ImagePoint> stars,
                      std::optional<ApertureRadii> radii = std::nullopt,
                      double searchRadius = StarTracker::kDefaultSearchRadius);

    // One frame: its samples (the whole frame, record rows included) and its timing.
    void Add(std::span<const uint16_t> pixels, int width, int height, std::optional<int32_t> frameNumber,
             uint64_t startTicks, uint64_t endTicks);

    const LightCurve& Curve() const { return curve_; }
    LightCurve Take() { return std::move(curve_); }

private:
    StarTracker tracker_;
    LightCurve curve_;
    uint64_t lastStart_ = 0;
};

}  // namespace orva
