#include "station/VideoPlayerModel.h"

#include "GappedAdvRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

using test::kGappedHeight;
using test::kGappedWidth;
using test::WriteGappedAdv;

TEST(VideoPlayerModel, StepsSeeksAndGoesToAFrameOrATimeWithTheGapMarked) {
    test::TempDir dir;
    VideoPlayerModel player;
    ASSERT_TRUE(player.Open(WriteGappedAdv(dir))) << player.State().message;
    VideoPlayerState s = player.State();
    EXPECT_EQ(s.title, "Video Player - rec.adv");
    EXPECT_EQ(s.positionText, "Frame 1 of 6");
    EXPECT_EQ(s.timeText, "22:15:07.0000 - 22:15:07.0400 UTC, 2024-03-01");
    EXPECT_FALSE(s.stepBackEnabled);
    EXPECT_TRUE(s.stepForwardEnabled);
    // The frame after the gap (camera frame 7, the fourth in the file) is marked.
    EXPECT_EQ(s.gapMarks, std::vector<double>{3.0 / 5.0});
    EXPECT_EQ(player.Pixels()[5], 100);

    player.Step(3);
    s = player.State();
    EXPECT_EQ(s.positionText, "Frame 4 of 6");
    EXPECT_EQ(s.gapText, "3 frames missed before this frame");
    EXPECT_EQ(s.recordText, "camera frame 7");
    EXPECT_EQ(player.Pixels()[5], 700);
    player.Step(10);
    EXPECT_EQ(player.State().index, 5u);
    EXPECT_FALSE(player.State().stepForwardEnabled);
    player.Step(-10);
    EXPECT_EQ(player.State().index, 0u);
    player.Seek(4);
    EXPECT_EQ(player.Pixels()[5], 800);

    EXPECT_TRUE(player.GoTo("2"));
    EXPECT_EQ(player.State().index, 1u);
    // Camera frame 8 starts at 07.280: the first frame starting then or later.
    EXPECT_TRUE(player.GoTo("22:15:07.27"));
    EXPECT_EQ(player.State().index, 4u);
    for (const char* wrong : {"0", "7", "x", "25:00:00", "22:15:09", ""}) {
        EXPECT_FALSE(player.GoTo(wrong)) << wrong;
        EXPECT_EQ(player.State().index, 4u) << wrong;
    }
}

TEST(VideoPlayerModel, PlaysAtTheRecordingsOwnRateAndStopsAtTheEnd) {
    test::TempDir dir;
    VideoPlayerModel player;
    ASSERT_TRUE(player.Open(WriteGappedAdv(dir)));
    EXPECT_DOUBLE_EQ(player.FrameMs(), 40.0);
    player.Play();
    EXPECT_TRUE(player.State().playing);
    EXPECT_TRUE(player.State().pauseEnabled);
    player.Advance(30.0);
    EXPECT_EQ(player.State().index, 0u);
    player.Advance(30.0);  // 60 ms: one frame, 20 ms carried
    EXPECT_EQ(player.State().index, 1u);
    player.Advance(60.0);
    EXPECT_EQ(player.State().index, 3u);
    player.Pause();
    player.Advance(400.0);
    EXPECT_EQ(player.State().index, 3u);
    player.Play();
    player.Advance(1000.0);
    EXPECT_EQ(player.State().index, 5u);
    EXPECT_FALSE(player.State().playing);
    player.Play();  // from the start again
    EXPECT_EQ(player.State().index, 0u);
}

TEST(VideoPlayerModel, TheStretchComesFromTheFrameOrFromTheUser) {
    test::TempDir dir;
    VideoPlayerModel player;
    ASSERT_TRUE(player.Open(WriteGappedAdv(dir)));
    EXPECT_EQ(player.State().black, 100);
    const std::vector<uint8_t> picture = player.Picture();
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kGappedWidth * kGappedHeight));
    EXPECT_EQ(picture[5], 0);
    player.SetLevels(0, 200);
    EXPECT_NEAR(player.Picture()[5], 128, 1);
    EXPECT_NEAR(player.Picture()[0], 191, 1);
    player.Step(1);  // hand-set levels stay
    EXPECT_EQ(player.State().white, 200);
    EXPECT_EQ(player.Picture()[5], 255);
    EXPECT_EQ(player.Histogram()[0], static_cast<uint32_t>(kGappedWidth * kGappedHeight));
}

TEST(VideoPlayerModel, AFileThatIsNoRecordingSaysWhyAndLeavesThePlayerEmpty) {
    test::TempDir dir;
    test::WriteFile(dir.File("notes.txt"), "hello");
    VideoPlayerModel player;
    EXPECT_FALSE(player.Open(dir.File("notes.txt")));
    EXPECT_EQ(player.State().message, dir.File("notes.txt") + ": not a recording (SER, ADV or FITS)");
    EXPECT_FALSE(player.State().open);
    EXPECT_FALSE(player.State().playEnabled);
    EXPECT_FALSE(player.Open(dir.File("missing.ser")));
    EXPECT_FALSE(player.State().message.empty());
}

}  // namespace
}  // namespace orva
