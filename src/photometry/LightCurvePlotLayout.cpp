#include "photometry/LightCurvePlotLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orva {
namespace {

std::string Label(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), std::fabs(value) >= 1000.0 ? "%.0f" : "%.1f", value);
    return text;
}

}  // namespace

double LightCurvePlotLayout::X(std::size_t index) const {
    return frames > 1 ? static_cast<double>(index) / static_cast<double>(frames - 1) : 0.0;
}

LightCurvePlotLayout LightCurvePlotLayout::Make(const LightCurve& curve, const std::optional<QuickLookEvent>& event) {
    LightCurvePlotLayout layout;
    layout.frames = curve.points.size();
    double low = 0.0;
    double high = 1.0;
    for (const LightCurvePoint& p : curve.points) {
        for (const TrackedStar& s : p.stars) {
            low = std::min(low, s.measurement.signal);
            high = std::max(high, s.measurement.signal);
        }
    }
    const double margin = (high - low) * 0.05;
    layout.low = low - margin;
    layout.high = high + margin;
    for (int i = 0; i <= 4; ++i) {
        const double value = layout.low + (layout.high - layout.low) * i / 4.0;
        layout.ticks.push_back({i / 4.0, Label(value)});
    }
    layout.series.resize(curve.StarCount());
    for (std::size_t star = 0; star < curve.StarCount(); ++star) {
        layout.names.push_back(star == 0 ? "target" : "ref" + std::to_string(star));
        for (std::size_t i = 0; i < curve.points.size(); ++i) {
            if (star < curve.points[i].stars.size()) {
                layout.series[star].push_back({layout.X(i), layout.Y(curve.points[i].stars[star].measurement.signal)});
            }
        }
    }
    if (event) {
        layout.disappearanceX = layout.X(event->disappearance);
        if (event->reappearance) layout.reappearanceX = layout.X(*event->reappearance);
        layout.thresholdY = layout.Y(event->normalLevel / 2.0);
    }
    return layout;
}

}  // namespace orva
