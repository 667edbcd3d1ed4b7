#include "photometry/RecordingLightCurve.h"

#include "photometry/LightCurveBuilder.h"
#include "recording/RecordingInspector.h"

#include <cstdio>

namespace orva {

std::optional<LightCurve> RecordingLightCurve::Build(const std::string& path, const std::vector<ImagePoint>& stars,
                                                     const std::optional<ApertureRadii>& radii, std::string& error) {
    if (stars.empty()) {
        error = "a target star is needed";
        return std::nullopt;
    }
    LightCurveBuilder builder(path, stars, radii);
    std::string outside;
    const auto take = [&](std::size_t, const TimelineFrame& timing, std::span<const uint16_t> pixels, int width,
                          int height) {
        if (builder.Curve().points.empty()) {
            const int imageRows = height - LightCurveBuilder::kRecordRows;
            for (const ImagePoint& star : stars) {
                if (outside.empty() && !(star.x >= 0.0 && star.y >= 0.0 && star.x < width && star.y < imageRows)) {
                    char text[160];
                    std::snprintf(text, sizeof(text), "the star at %.1f,%.1f lies outside the frames (%d x %d)", star.x,
                                  star.y, width, imageRows);
                    outside = text;
                }
            }
        }
        if (!outside.empty()) return;
        builder.Add(pixels, width, height, timing.frameNumber, timing.startTicks, timing.endTicks);
    };
    const auto recording = RecordingInspector::Inspect(path, error, take);
    if (!recording) return std::nullopt;
    if (!outside.empty()) {
        error = path + ": " + outside;
        return std::nullopt;
    }
    if (recording->frames.empty()) {
        error = path + ": the recording holds no frames";
        return std::nullopt;
    }
    if (builder.Curve().points.empty()) {
        error = path + ": no frame images in it (a recording or FITS images are needed)";
        return std::nullopt;
    }
    if (builder.Curve().points.size() != recording->frames.size()) {
        error = path + ": " + std::to_string(recording->frames.size() - builder.Curve().points.size()) +
                " frames hold only regions of interest: the light curve needs whole frames";
        return std::nullopt;
    }
    return builder.Take();
}

}  // namespace orva
