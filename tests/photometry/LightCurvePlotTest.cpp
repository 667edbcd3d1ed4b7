#include "photometry/LightCurvePlot.h"
#include "photometry/PngFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

LightCurve Curve(std::size_t n, std::size_t hiddenFrom, std::size_t hidden) {
    LightCurve curve;
    curve.source = "/data/rec.ser";
    curve.startPositions = {{40, 40}, {20, 20}};
    for (std::size_t i = 0; i < n; ++i) {
        LightCurvePoint p;
        p.index = i;
        p.stars.resize(2);
        p.stars[0].measurement.signal = i >= hiddenFrom && i < hiddenFrom + hidden ? 0.0 : 1000.0;
        p.stars[1].measurement.signal = 500.0;
        curve.points.push_back(p);
    }
    return curve;
}

bool ColumnHas(const RgbImage& image, int x, uint32_t colour) {
    for (int y = 0; y < image.height; ++y) {
        if (image.Pixel(x, y) == colour) return true;
    }
    return false;
}

TEST(LightCurvePlot, DrawsTheStarsAndMarksDAndRWhereTheyAre) {
    const LightCurve curve = Curve(101, 50, 10);
    const auto event = OccultationQuickLook::Find(curve);
    ASSERT_TRUE(event);
    const RgbImage image = LightCurvePlot::Draw(curve, event, 880, 300);
    ASSERT_EQ(image.width, 880);
    ASSERT_EQ(image.height, 300);
    // The plot spans x 80..860 for frames 1..101: 7.8 px a frame.
    const auto x = [](std::size_t index) { return 80 + static_cast<int>(std::lround(index * 7.8)); };
    EXPECT_TRUE(ColumnHas(image, x(50), LightCurvePlot::kEventColour));
    EXPECT_TRUE(ColumnHas(image, x(60), LightCurvePlot::kEventColour));
    EXPECT_FALSE(ColumnHas(image, x(30), LightCurvePlot::kEventColour));
    EXPECT_TRUE(ColumnHas(image, x(30), LightCurvePlot::kTargetColour));
    EXPECT_TRUE(ColumnHas(image, x(30), LightCurvePlot::kComparisonColours[0]));
    // Without an event nothing is marked.
    const RgbImage plain = LightCurvePlot::Draw(Curve(101, 0, 0), std::nullopt, 880, 300);
    for (int column = 0; column < plain.width; ++column) {
        ASSERT_FALSE(ColumnHas(plain, column, LightCurvePlot::kEventColour)) << column;
    }
}

TEST(PngFile, WritesAPngOfThePicturesSizeOrSaysWhyNot) {
    test::TempDir dir;
    const RgbImage image = LightCurvePlot::Draw(Curve(20, 5, 3), std::nullopt, 300, 200);
    std::string error;
    const std::string path = dir.File("plot.png");
    ASSERT_TRUE(PngFile::Write(image, path, error)) << error;
    const std::string bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    const auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 300u);
    EXPECT_EQ(be32(20), 200u);
    EXPECT_FALSE(PngFile::Write(image, dir.File("missing/plot.png"), error));
    EXPECT_NE(error.find("missing/plot.png: cannot be written"), std::string::npos) << error;
    EXPECT_FALSE(PngFile::Write(RgbImage{}, path, error));
    EXPECT_EQ(test::ReadFile(path), bytes);  // the old picture is kept
}

}  // namespace
}  // namespace orva
