#pragma once
// Where a light curve's marks go, in plot units (x and y from 0 to 1, y upwards), for the
// picture the command line writes and the window's plot alike: the signal range (zero
// always shown: the hidden star), each star's points, the quick look's threshold, D and R,
// and the labels of the signal axis.
//
// Pure functions; any thread.

#include "photometry/LightCurve.h"
#include "photometry/OccultationQuickLook.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};

struct PlotTick {
    double y = 0.0;
    std::string label;
};

struct LightCurvePlotLayout {
    std::size_t frames = 0;
    double low = 0.0;   // the signal at y = 0
    double high = 1.0;  // at y = 1
    std::vector<std::vector<PlotPoint>> series;  // the target first
    std::vector<std::string> names;              // "target", "ref1", ...
    std::vector<PlotTick> ticks;                 // five, bottom to top
    std::optional<double> disappearanceX;
    std::optional<double> reappearanceX;
    std::optional<double> thresholdY;

    static LightCurvePlotLayout Make(const LightCurve& curve, const std::optional<QuickLookEvent>& event);
    // The x of a frame's place (from 0).
    double X(std::size_t index) const;
    double Y(double signal) const { return (signal - low) / (high - low); }
};

}  // namespace orva
