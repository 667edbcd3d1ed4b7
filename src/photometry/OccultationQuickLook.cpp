#include "photometry/OccultationQuickLook.h"

#include "photometry/LightCurveCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orva {
namespace {

std::string FrameText(const LightCurve& curve, std::size_t index) {
    const LightCurvePoint& p = curve.points[index];
    std::string text = "frame " + std::to_string(index + 1);
    if (p.frameNumber) text += " (camera frame " + std::to_string(*p.frameNumber) + ")";
    text += p.HasTime() ? " " + LightCurveCsv::TimeOfDay(p.startTicks) + " UTC" : " without a time stamp";
    return text;
}

}  // namespace

std::optional<QuickLookEvent> OccultationQuickLook::Find(const LightCurve& curve) {
    const std::size_t n = curve.points.size();
    if (n < kMinFrames + 1 || curve.StarCount() == 0) return std::nullopt;
    std::vector<double> signals(n);
    for (std::size_t i = 0; i < n; ++i) signals[i] = curve.points[i].TargetSignal();
    std::vector<double> sorted = signals;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n / 2), sorted.end());
    const double normal = sorted[n / 2];
    if (!(normal > 0.0)) return std::nullopt;
    const double threshold = normal / 2.0;

    std::optional<QuickLookEvent> best;
    for (std::size_t i = 0; i < n;) {
        if (signals[i] >= threshold) {
            ++i;
            continue;
        }
        std::size_t end = i;
        double sum = 0.0;
        while (end < n && signals[end] < threshold) sum += signals[end++];
        const std::size_t length = end - i;
        if (length >= kMinFrames && (!best || length > best->frames)) {
            QuickLookEvent e;
            e.disappearance = i;
            if (end < n) e.reappearance = end;
            e.frames = length;
            e.normalLevel = normal;
            e.eventLevel = sum / static_cast<double>(length);
            best = e;
        }
        i = end;
    }
    return best;
}

std::vector<std::string> OccultationQuickLook::Describe(const LightCurve& curve,
                                                        const std::optional<QuickLookEvent>& event) {
    const std::string prefix = "quick look (not a timing analysis): ";
    if (!event) return {prefix + "no event found"};
    std::string line = prefix + "D at " + FrameText(curve, event->disappearance) + ", R at " +
                       (event->reappearance ? FrameText(curve, *event->reappearance) : "none (the recording ends first)");
    char depth[96];
    std::snprintf(depth, sizeof(depth), "depth: %.0f %% of the star's light over %zu frames",
                  std::round(event->Depth() * 100.0), event->frames);
    return {line, depth};
}

}  // namespace orva
