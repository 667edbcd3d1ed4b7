#include "photometry/AperturePhotometry.h"

#include "SyntheticSky.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

using test::SyntheticSky;

TEST(AperturePhotometry, TheSignalIsTheStarsLightWhateverLiesInTheAnnulusAndTheRows) {
    struct Case {
        const char* what;
        void (*disturb)(SyntheticSky&);
    };
    const Case cases[] = {
        {"a clean sky", [](SyntheticSky&) {}},
        {"a star in the annulus", [](SyntheticSky& sky) { sky.AddStar(48 + 9, 40, 20000.0); }},
        {"a hot pixel in the annulus", [](SyntheticSky& sky) { sky.Add(48, 40 - 8, 30000.0); }},
        {"rows lifted and lowered (row noise)",
         [](SyntheticSky& sky) {
             for (int row = 30; row <= 50; ++row) sky.AddRowOffset(row, row % 2 == 0 ? 60.0 : -40.0);
         }},
        {"noise", [](SyntheticSky& sky) { sky.AddNoise(7, 20.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyntheticSky sky;
        sky.AddStar(48.3, 40.6, 50000.0);
        c.disturb(sky);
        std::vector<uint16_t> scratch;
        const ApertureMeasurement m =
            AperturePhotometry::Measure(sky.Image(), {48.3, 40.6}, ApertureRadii{5.0, 8.0, 13.0}, scratch);
        EXPECT_NEAR(m.signal, 50000.0, 600.0);
        EXPECT_NEAR(m.background, 1000.0, 25.0);
        EXPECT_TRUE(m.complete);
        EXPECT_GT(m.pixels, 70);
    }
}

TEST(AperturePhotometry, AnEmptyApertureMeasuresNothingAndOneAtTheEdgeSaysSo) {
    SyntheticSky sky;
    sky.AddNoise(3, 10.0);
    std::vector<uint16_t> scratch;
    const ApertureMeasurement empty = AperturePhotometry::Measure(sky.Image(), {40, 40}, ApertureRadii{}, scratch);
    EXPECT_NEAR(empty.signal, 0.0, 150.0);
    EXPECT_TRUE(empty.complete);
    const ApertureMeasurement edge = AperturePhotometry::Measure(sky.Image(), {2, 2}, ApertureRadii{}, scratch);
    EXPECT_FALSE(edge.complete);
    const ApertureMeasurement outside = AperturePhotometry::Measure(sky.Image(), {-50, -50}, ApertureRadii{}, scratch);
    EXPECT_EQ(outside.pixels, 0);
    EXPECT_EQ(outside.signal, 0.0);
}

TEST(AperturePhotometry, RadiiFollowTheStarsWidth) {
    const ApertureRadii narrow = ApertureRadii::ForFwhm(2.0);
    const ApertureRadii wide = ApertureRadii::ForFwhm(6.0);
    EXPECT_LT(narrow.aperture, wide.aperture);
    for (const ApertureRadii& r : {narrow, wide, ApertureRadii::ForAperture(7.0)}) {
        EXPECT_LT(r.aperture, r.annulusInner);
        EXPECT_LT(r.annulusInner, r.annulusOuter);
    }
    EXPECT_EQ(ApertureRadii::ForAperture(7.0).aperture, 7.0);
}

}  // namespace
}  // namespace orva
