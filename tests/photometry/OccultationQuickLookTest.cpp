#include "photometry/LightCurveCsv.h"
#include "photometry/OccultationQuickLook.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

// 100-ns ticks of 2024-06-01 22:00:00 UTC, frames 20 ms apart.
constexpr uint64_t kStart = 638528760000000000ULL;
constexpr uint64_t kFrameTicks = 200000;

LightCurve CurveOf(const std::vector<double>& signals) {
    LightCurve curve;
    curve.source = "test";
    curve.startPositions = {{40, 40}};
    for (std::size_t i = 0; i < signals.size(); ++i) {
        LightCurvePoint p;
        p.index = i;
        p.frameNumber = static_cast<int32_t>(i + 1);
        p.startTicks = kStart + i * kFrameTicks;
        TrackedStar star;
        star.measurement.signal = signals[i];
        p.stars.push_back(star);
        curve.points.push_back(p);
    }
    return curve;
}

// `n` frames at 1000 with small ripples; frames [from, from + count) at `level`.
std::vector<double> Signals(std::size_t n, std::size_t from = 0, std::size_t count = 0, double level = 0.0) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = 1000.0 + (i % 7) * 10.0 - 30.0;
    for (std::size_t i = from; i < from + count && i < n; ++i) s[i] = level;
    return s;
}

TEST(OccultationQuickLook, FindsTheLongestRunOfAtLeastTwoHiddenFrames) {
    struct Case {
        const char* what;
        std::vector<double> signals;
        bool found;
        std::size_t d;
        std::optional<std::size_t> r;
    };
    std::vector<double> singleDip = Signals(100);
    singleDip[40] = 0.0;
    std::vector<double> twoDips = Signals(100, 10, 3);
    for (std::size_t i = 60; i < 66; ++i) twoDips[i] = 20.0;
    const Case cases[] = {
        {"no event", Signals(100), false, 0, std::nullopt},
        {"one frame is noise, not an event", singleDip, false, 0, std::nullopt},
        {"an event in the middle", Signals(100, 50, 10), true, 50, 60},
        {"a partial event below half", Signals(100, 50, 4, 400.0), true, 50, 54},
        {"a dimming above half is no event", Signals(100, 50, 10, 600.0), false, 0, std::nullopt},
        {"the recording ends in the event", Signals(100, 95, 5), true, 95, std::nullopt},
        {"the longer of two dips", twoDips, true, 60, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto event = OccultationQuickLook::Find(CurveOf(c.signals));
        ASSERT_EQ(event.has_value(), c.found);
        if (!event) continue;
        EXPECT_EQ(event->disappearance, c.d);
        EXPECT_EQ(event->reappearance, c.r);
        EXPECT_NEAR(event->normalLevel, 1000.0, 40.0);
    }
}

TEST(OccultationQuickLook, SaysWhereAndWhenAndHowDeep) {
    const LightCurve curve = CurveOf(Signals(100, 50, 10));
    const auto event = OccultationQuickLook::Find(curve);
    ASSERT_TRUE(event);
    EXPECT_NEAR(event->Depth(), 1.0, 1e-9);
    EXPECT_EQ(OccultationQuickLook::Describe(curve, event),
              (std::vector<std::string>{"quick look (not a timing analysis): D at frame 51 (camera frame 51) "
                                        "22:00:01.0000 UTC, R at frame 61 (camera frame 61) 22:00:01.2000 UTC",
                                        "depth: 100 % of the star's light over 10 frames"}));
    EXPECT_EQ(OccultationQuickLook::Describe(curve, std::nullopt),
              std::vector<std::string>{"quick look (not a timing analysis): no event found"});
}

}  // namespace
}  // namespace orva
