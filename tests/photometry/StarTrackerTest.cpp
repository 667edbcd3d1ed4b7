#include "photometry/StarCentroid.h"
#include "photometry/StarTracker.h"

#include "SyntheticSky.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

using test::SyntheticSky;

TEST(StarCentroid, FindsAStarNearTheGuessAndNothingOnAnEmptySky) {
    SyntheticSky sky;
    sky.AddNoise(1, 15.0);
    sky.AddStar(50.4, 37.7, 40000.0);
    const auto found = StarCentroid::Find(sky.Image(), {47, 35}, 6.0, 4.0, 1000.0, 9.0);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->x, 50.4, 0.15);
    EXPECT_NEAR(found->y, 37.7, 0.15);
    EXPECT_FALSE(StarCentroid::Find(sky.Image(), {20, 20}, 6.0, 4.0, 1000.0, 9.0));
    const auto fwhm = StarCentroid::Fwhm(sky.Image(), *found, 8.0, 1000.0);
    ASSERT_TRUE(fwhm);
    EXPECT_NEAR(*fwhm, 2.355 * 1.2, 0.8);
}

// A sky that drifts 0.3 px a frame to the right and 0.1 down; the target (at 40,40) is
// hidden in frames 20..29.
SyntheticSky DriftingFrame(int frame, bool withComparisons) {
    SyntheticSky sky;
    sky.AddNoise(static_cast<uint32_t>(frame), 15.0);
    const double dx = 0.3 * frame;
    const double dy = 0.1 * frame;
    if (frame < 20 || frame >= 30) sky.AddStar(40 + dx, 40 + dy, 60000.0);
    if (withComparisons) {
        sky.AddStar(15 + dx, 20 + dy, 40000.0);
        sky.AddStar(25 + dx, 60 + dy, 30000.0);
    }
    return sky;
}

TEST(StarTracker, ApertureFollowsADriftingStarAndTheComparisonsSteerItThroughTheEvent) {
    StarTracker tracker({{40, 40}, {15, 20}, {25, 60}}, ApertureRadii{4.0, 7.0, 11.0});
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        const SyntheticSky sky = DriftingFrame(frame, true);
        const std::vector<TrackedStar> stars = tracker.Step(sky.Image());
        ASSERT_EQ(stars.size(), 3u);
        const bool hidden = frame >= 20 && frame < 30;
        EXPECT_EQ(stars[0].found, !hidden);
        EXPECT_NEAR(stars[0].position.x, 40 + 0.3 * frame, 0.3);
        EXPECT_NEAR(stars[0].position.y, 40 + 0.1 * frame, 0.3);
        if (hidden) {
            EXPECT_NEAR(stars[0].measurement.signal, 0.0, 1500.0);
        } else {
            EXPECT_NEAR(stars[0].measurement.signal, 60000.0, 3000.0);
        }
        EXPECT_NEAR(stars[1].measurement.signal, 40000.0, 2000.0);
        EXPECT_NEAR(stars[2].measurement.signal, 30000.0, 2000.0);
    }
}

TEST(StarTracker, AloneTheHiddenTargetsApertureStaysWhereItWasNotOnTheNoise) {
    StarTracker tracker({{40, 40}}, ApertureRadii{4.0, 7.0, 11.0});
    ImagePoint before;
    for (int frame = 0; frame < 30; ++frame) {
        const SyntheticSky sky = DriftingFrame(frame, false);
        const std::vector<TrackedStar> stars = tracker.Step(sky.Image());
        ASSERT_EQ(stars.size(), 1u);
        if (frame == 19) before = stars[0].position;
        if (frame >= 20) {
            EXPECT_FALSE(stars[0].found) << frame;
            EXPECT_EQ(stars[0].position, before) << frame;
        }
    }
}

TEST(StarTracker, TheFirstFrameSettlesAClickAPixelOffAndTheRadiiFromTheStarsWidth) {
    StarTracker tracker({{42, 38}});
    SyntheticSky sky;
    sky.AddNoise(4, 15.0);
    sky.AddStar(40.5, 39.5, 60000.0, 1.5);
    const auto stars = tracker.Step(sky.Image());
    EXPECT_NEAR(stars[0].position.x, 40.5, 0.2);
    EXPECT_NEAR(stars[0].position.y, 39.5, 0.2);
    ASSERT_TRUE(tracker.TargetFwhm());
    EXPECT_EQ(tracker.Radii(), ApertureRadii::ForFwhm(*tracker.TargetFwhm()));
    EXPECT_NEAR(stars[0].measurement.signal, 60000.0, 3000.0);
}

}  // namespace
}  // namespace orva
