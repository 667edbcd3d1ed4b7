#pragma once
// The light curve as a picture, drawn by our own code: the target's signal against the
// frame's place in the recording (points joined by lines), the comparison stars dimmer
// below it, the quick look's threshold, D and R marked, the axes labelled in the
// station's bitmap font. Dark background and red-free colours would not suit a printed
// report: it is drawn light, like the analysis programs' plots.
//
// Pure functions; any thread.

#include "photometry/LightCurve.h"
#include "photometry/OccultationQuickLook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first

    uint32_t Pixel(int x, int y) const;  // 0xRRGGBB
};

class LightCurvePlot {
public:
    static constexpr int kDefaultWidth = 1000;
    static constexpr int kDefaultHeight = 420;

    static RgbImage Draw(const LightCurve& curve, const std::optional<QuickLookEvent>& event,
                         int width = kDefaultWidth, int height = kDefaultHeight);

    // The colours, for tests and the window's legend.
    static constexpr uint32_t kTargetColour = 0x1f4fbf;
    static constexpr uint32_t kEventColour = 0xd02020;
    static constexpr uint32_t kComparisonColours[3] = {0x2f9f4f, 0xc08020, 0x8f4fbf};
};

}  // namespace orva
