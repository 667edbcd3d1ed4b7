#include "station/PhotometryDialogModel.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orva {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A frame of the stream: a flat sky of 1000 with a star of about 40000 counts at 30,20
// (hidden when `hidden`), and the two rows of the timing record below.
struct LiveFrame {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kWidth * kHeight, 1000);
    CameraFrame frame;

    LiveFrame(int n, bool hidden) {
        if (!hidden) {
            for (int y = 0; y < kHeight - 2; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const double r2 = (x - 30.0) * (x - 30.0) + (y - 20.0) * (y - 20.0);
                    pixels[y * kWidth + x] += static_cast<uint16_t>(40000.0 / (2 * 3.14159 * 1.44) * std::exp(-r2 / 2.88));
                }
            }
        }
        frame.pixels = pixels.data();
        frame.width = kWidth;
        frame.height = kHeight;
        frame.timing.Valid = true;
        frame.timing.FrameNr = n;
        frame.startTicks = 638528760000000000ULL + static_cast<uint64_t>(n) * 200000;
        frame.endTicks = frame.startTicks + 200000;
    }
};

TEST(PhotometryDialogModel, PicksTheTargetThenUpToThreeComparisons) {
    StationPhotometry live;
    PhotometryDialogModel model(live);
    EXPECT_EQ(model.Controls().hint, PhotometryDialogModel::kPickTarget);
    EXPECT_FALSE(model.Controls().startLiveEnabled);
    EXPECT_FALSE(model.Controls().recordingEnabled);
    for (int i = 0; i < 5; ++i) model.AddStar({10.0 + i, 20.5});
    const PhotometryControls c = model.Controls();
    EXPECT_EQ(c.stars, (std::vector<std::string>{"target at 10.0,20.5", "ref1 at 11.0,20.5", "ref2 at 12.0,20.5",
                                                 "ref3 at 13.0,20.5"}));
    EXPECT_EQ(c.hint, PhotometryDialogModel::kPickedAll);
    EXPECT_TRUE(c.startLiveEnabled);
    EXPECT_TRUE(c.clearEnabled);
    EXPECT_FALSE(c.exportEnabled);  // nothing measured yet
    model.ClearStars();
    EXPECT_TRUE(model.Controls().stars.empty());
}

TEST(PhotometryDialogModel, TheLiveCurveGrowsFromTheStreamAndShowsTheEvent) {
    test::TempDir dir;
    StationPhotometry live;
    PhotometryDialogModel model(live);
    model.AddStar({30, 20});
    model.StartLive();
    EXPECT_TRUE(model.Controls().stopLiveEnabled);
    EXPECT_FALSE(model.Controls().clearEnabled);
    for (int n = 1; n <= 60; ++n) {
        live.TakeFrame(LiveFrame(n, n >= 31 && n < 36).frame);
        if (n % 20 == 0) model.Refresh();
    }
    model.StopLive();
    live.TakeFrame(LiveFrame(61, false).frame);  // after the stop: not taken
    model.Refresh();
    ASSERT_EQ(model.Curve().points.size(), 60u);
    ASSERT_TRUE(model.Event());
    EXPECT_EQ(model.Event()->disappearance, 30u);
    EXPECT_EQ(model.Event()->reappearance, std::optional<std::size_t>(35));
    const PhotometryControls c = model.Controls();
    EXPECT_EQ(c.status, "Live: 60 frames");
    ASSERT_EQ(c.quickLook.size(), 2u);
    EXPECT_NE(c.quickLook[0].find("D at frame 31 (camera frame 31)"), std::string::npos) << c.quickLook[0];
    EXPECT_TRUE(c.exportEnabled);
    const LightCurvePlotLayout plot = model.Plot();
    ASSERT_EQ(plot.series.size(), 1u);
    EXPECT_EQ(plot.series[0].size(), 60u);
    EXPECT_TRUE(plot.disappearanceX && plot.reappearanceX);

    ASSERT_TRUE(model.ExportCsv(dir.File("live.csv")));
    EXPECT_EQ(model.Controls().status, "Written: " + dir.File("live.csv"));
    EXPECT_NE(test::ReadFile(dir.File("live.csv")).find("\n31,[22:00:00.6200],"), std::string::npos);
    EXPECT_FALSE(model.ExportCsv(dir.File("none/live.csv")));
    EXPECT_NE(model.Controls().status.find("cannot be written"), std::string::npos);
}

TEST(PhotometryDialogModel, ARecordingThatCannotBeReadSaysWhy) {
    test::TempDir dir;
    StationPhotometry live;
    PhotometryDialogModel model(live);
    model.AddStar({30, 20});
    EXPECT_FALSE(model.MeasureRecording(dir.File("missing.ser")));
    EXPECT_EQ(model.Controls().status, dir.File("missing.ser") + ": no such file");
    EXPECT_TRUE(model.Curve().points.empty());
}

}  // namespace
}  // namespace orva
