#include "photometry/LightCurveBuilder.h"

#include <algorithm>

namespace orva {

LightCurveBuilder::LightCurveBuilder(std::string source, std::vector<ImagePoint> stars,
                                     std::optional<ApertureRadii> radii, double searchRadius)
    : tracker_(std::move(stars), radii, searchRadius) {
    curve_.source = std::move(source);
}

void LightCurveBuilder::Add(std::span<const uint16_t> pixels, int width, int height,
                            std::optional<int32_t> frameNumber, uint64_t startTicks, uint64_t endTicks) {
    PhotometryImage image{pixels, width, std::max(0, height - kRecordRows)};
    LightCurvePoint point;
    point.index = curve_.points.size();
    point.frameNumber = frameNumber;
    point.startTicks = startTicks;
    point.endTicks = endTicks;
    if (startTicks != 0) {
        point.outOfOrder = lastStart_ != 0 && startTicks <= lastStart_;
        lastStart_ = std::max(lastStart_, startTicks);
    }
    point.stars = tracker_.Step(image);
    if (curve_.points.empty()) {
        curve_.radii = tracker_.Radii();
        curve_.targetFwhm = tracker_.TargetFwhm();
        for (const TrackedStar& star : point.stars) curve_.startPositions.push_back(star.position);
    }
    curve_.points.push_back(std::move(point));
}

}  // namespace orva
