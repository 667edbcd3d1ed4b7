#pragma once
// The quick look at a light curve: did the target disappear? The target's normal level is
// the median of its signal over the recording (an event is short beside it), the
// background level after subtraction is zero, and the threshold lies halfway between.
// The longest run of at least two frames below it is the event: D is its first frame, R
// the first frame after it (none when the recording ends inside it). A quick look for the
// observer at the telescope, not a timing analysis: it knows nothing of the noise model,
// the exposure's integration or the camera's delays.
//
// Pure functions; any thread.

#include "photometry/LightCurve.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

struct QuickLookEvent {
    std::size_t disappearance = 0;             // index of the first hidden frame
    std::optional<std::size_t> reappearance;   // index of the first frame after the event
    std::size_t frames = 0;                    // hidden frames
    double normalLevel = 0.0;
    double eventLevel = 0.0;                   // the mean signal of the hidden frames
    double Depth() const { return normalLevel > 0.0 ? (normalLevel - eventLevel) / normalLevel : 0.0; }
};

class OccultationQuickLook {
public:
    static constexpr std::size_t kMinFrames = 2;

    static std::optional<QuickLookEvent> Find(const LightCurve& curve);

    // The lines the command line and the window show: one of
    //   "quick look (not a timing analysis): no event found"
    //   "quick look (not a timing analysis): D at frame 101 (camera frame 101) 22:00:00.5000 UTC, R at frame ..."
    //   "depth: 98 % of the star's light over 10 frames"
    static std::vector<std::string> Describe(const LightCurve& curve, const std::optional<QuickLookEvent>& event);
};

}  // namespace orva
