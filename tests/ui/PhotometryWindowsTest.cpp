// Tools > Video Player... and Tools > Photometry... over the station: the player steps,
// seeks and marks the missed frames of a recording; the photometry window picks its star
// from a click, measures a practice occultation of the simulated camera live through the
// frame path and draws it with D and R (a grab is kept for a person to look at).

#include "ui/CDlgPhotometry.h"
#include "ui/CDlgVideoPlayer.h"
#include "ui/CPositionSlider.h"
#include "ui/CVideoPicture.h"
#include "ui/LightCurveWidget.h"
#include "ui/ToolWindows.h"

#include "station/GappedAdvRecording.h"
#include "station/SimulatedStation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace orva {
namespace {

using namespace std::chrono_literals;

TEST(PhotometryWindows, ThePlayerStepsSeeksAndMarksTheMissedFrames) {
    test::SimulatedStation rig;
    ToolWindows windows(*rig.station, nullptr);
    CDlgVideoPlayer& player = windows.ShowVideoPlayer();
    EXPECT_FALSE(player.PlayButton()->isEnabled());
    ASSERT_TRUE(player.OpenRecording(test::WriteGappedAdv(rig.dir)));
    EXPECT_EQ(player.windowTitle(), "Video Player - rec.adv");
    EXPECT_EQ(player.Position()->text(), "Frame 1 of 6");
    EXPECT_EQ(player.Slider()->Marks(), std::vector<double>{0.6});
    EXPECT_EQ(player.Picture()->Picture().size(), QSize(test::kGappedWidth, test::kGappedHeight));
    EXPECT_FALSE(player.StepBackButton()->isEnabled());

    for (int i = 0; i < 3; ++i) QTest::mouseClick(player.StepForwardButton(), Qt::LeftButton);
    EXPECT_EQ(player.Position()->text(), "Frame 4 of 6  (3 frames missed before this frame)");
    EXPECT_EQ(player.Record()->text(), "camera frame 7");
    EXPECT_EQ(player.Time()->text(), "22:15:07.2400 - 22:15:07.2800 UTC, 2024-03-01");
    EXPECT_EQ(player.Slider()->value(), 3);

    player.Slider()->setValue(1);
    EXPECT_EQ(player.Position()->text(), "Frame 2 of 6");
    player.GoToField()->setText("22:15:07.27");
    QTest::keyClick(player.GoToField(), Qt::Key_Return);
    EXPECT_EQ(player.Position()->text(), "Frame 5 of 6");

    // Without the photometry window a click on the picture picks nothing.
    EXPECT_FALSE(windows.PickStar(10, 4));
    CDlgPhotometry& photometry = windows.ShowPhotometry();
    player.resize(640, 480);
    player.show();
    QApplication::processEvents();
    QTest::mouseClick(player.Picture(), Qt::LeftButton, {}, player.Picture()->rect().center());
    ASSERT_EQ(photometry.Stars()->text().left(10), "target at ");
    // Kept beside the test program, for a person to look at.
    const auto grab = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "video-player.png";
    EXPECT_TRUE(player.grab().save(QString::fromStdString(grab.string())));
}

TEST(PhotometryWindows, ThePhotometryWindowDrawsALivePracticeOccultation) {
    // 176 x 128 at 5 ms; the target star (at the picture's middle) is hidden for 20 frames
    // from the exposure 3 s after the camera's first.
    const SimCameraConfig defaults;
    test::SimulatedStation rig({2, 5.0, 0, 0, 0}, 7, nullptr, {}, [&](SimCameraConfig& c) {
        c.occultation = {defaults.utcStartUnixNs + 3'000'000'000LL, 20};
    });
    ASSERT_TRUE(rig.ConnectAndStream());
    ASSERT_TRUE(rig.WaitForFrames(5));
    ToolWindows windows(*rig.station, nullptr);
    CDlgPhotometry& window = windows.ShowPhotometry();
    EXPECT_FALSE(window.StartLiveButton()->isEnabled());
    ASSERT_TRUE(windows.PickStar(88, 64));
    ASSERT_TRUE(window.StartLiveButton()->isEnabled());
    QTest::mouseClick(window.StartLiveButton(), Qt::LeftButton);
    EXPECT_TRUE(window.StopLiveButton()->isEnabled());
    // Past the event: about 4 s of frames.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (rig.station->Photometry().Read(SIZE_MAX).total < 800 && std::chrono::steady_clock::now() < deadline) {
        window.Refresh();
        QApplication::processEvents();
        std::this_thread::sleep_for(50ms);
    }
    QTest::mouseClick(window.StopLiveButton(), Qt::LeftButton);
    window.Refresh();
    ASSERT_GE(rig.station->Photometry().Read(SIZE_MAX).total, 800u);
    const LightCurvePlotLayout& plot = window.Plot()->PlotLayout();
    ASSERT_EQ(plot.series.size(), 1u);
    EXPECT_GE(plot.series[0].size(), 800u);
    EXPECT_TRUE(plot.disappearanceX && plot.reappearanceX);
    EXPECT_NE(window.QuickLook()->text().indexOf("over 20 frames"), -1) << window.QuickLook()->text().toStdString();
    EXPECT_TRUE(window.ExportButton()->isEnabled());

    window.resize(900, 560);
    window.show();
    QApplication::processEvents();
    // Kept beside the test program, for a person to look at.
    const auto grab = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "photometry-window.png";
    EXPECT_TRUE(window.grab().save(QString::fromStdString(grab.string())));
}

}  // namespace
}  // namespace orva
