#include "station/StationPhotometry.h"

#include <algorithm>

namespace orva {

void StationPhotometry::Start(std::vector<ImagePoint> stars, std::optional<ApertureRadii> radii) {
    auto builder = std::make_unique<LightCurveBuilder>("live", std::move(stars), radii);
    std::lock_guard lock(mutex_);
    builder_ = std::move(builder);
    ++run_;
    running_ = true;
}

void StationPhotometry::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

LiveLightCurve StationPhotometry::Read(std::size_t from) const {
    std::lock_guard lock(mutex_);
    LiveLightCurve live;
    live.run = run_;
    live.running = running_;
    if (!builder_) return live;
    const LightCurve& curve = builder_->Curve();
    live.total = curve.points.size();
    live.full = live.total >= kMaxFrames;
    live.curve.source = curve.source;
    live.curve.radii = curve.radii;
    live.curve.targetFwhm = curve.targetFwhm;
    live.curve.startPositions = curve.startPositions;
    const std::size_t first = std::min(from, curve.points.size());
    live.curve.points.assign(curve.points.begin() + static_cast<std::ptrdiff_t>(first), curve.points.end());
    return live;
}

void StationPhotometry::TakeFrame(const CameraFrame& frame) {
    std::lock_guard lock(mutex_);
    if (!running_ || !builder_) return;
    if (builder_->Curve().points.size() >= kMaxFrames) {
        running_ = false;
        return;
    }
    const std::optional<int32_t> number =
        frame.timing.Valid ? std::optional<int32_t>(frame.timing.FrameNr) : std::nullopt;
    builder_->Add(std::span<const uint16_t>(frame.pixels, frame.PixelCount()), frame.width, frame.height, number,
                  frame.startTicks, frame.endTicks);
}

}  // namespace orva
