#include "station/VideoPlayerModel.h"

#include "common/SharedTelescopeState.h"
#include "processing/FrameTimestamp.h"
#include "recording/AdvWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 8;

// A record for camera frame n, exposed from 22:15:07.000 + (n - 1) x 40 ms for 40 ms.
BinaryOverlay Record(int32_t n) {
    BinaryOverlay o;
    o.Valid = true;
    o.FrameNr = n;
    const int start = 7000 + 40 * (n - 1);
    const int end = start + 40;
    o.FromTime = {2024, 3, 0, 1, 22, 15, static_cast<uint16_t>(start / 1000), static_cast<uint16_t>(start % 1000)};
    o.ToTime = {2024, 3, 0, 1, 22, 15, static_cast<uint16_t>(end / 1000), static_cast<uint16_t>(end % 1000)};
    o.ExposureNs = 40000000;
    return o;
}

// Camera frames 1, 2, 3, 7, 8, 9: frames 4 to 6 were missed. Frame n is filled with n x 100.
std::string WriteAdv(const test::TempDir& dir) {
    const std::string path = dir.File("rec.adv");
    SharedTelescopeState telescope;
    AdvWriter writer(telescope);
    EXPECT_TRUE(writer.OpenRecording(path, kWidth, kHeight, 16, {}, false));
    EXPECT_TRUE(writer.StartRecording(nullptr));
    for (const int n : {1, 2, 3, 7, 8, 9}) {
        std::vector<uint16_t> pixels(kWidth * kHeight, static_cast<uint16_t>(n * 100));
        pixels[0] = static_cast<uint16_t>(n * 100 + 50);  // a brighter corner for the levels
        const BinaryOverlay o = Record(n);
        EXPECT_TRUE(writer.AddFrame(pixels.data(), pixels.size() * 2, FrameTimestampTicks(o.FromTime), o));
    }
    EXPECT_TRUE(writer.StopRecording());
    return path;
}

TEST(VideoPlayerModel, StepsSeeksAndGoesToAFrameOrATimeWithTheGapMarked) {
    test::TempDir dir;
    VideoPlayerModel player;
    ASSERT_TRUE(player.Open(WriteAdv(dir))) << player.State().message;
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
    ASSERT_TRUE(player.Open(WriteAdv(dir)));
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
    ASSERT_TRUE(player.Open(WriteAdv(dir)));
    EXPECT_EQ(player.State().black, 100);
    const std::vector<uint8_t> picture = player.Picture();
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth * kHeight));
    EXPECT_EQ(picture[5], 0);
    player.SetLevels(0, 200);
    EXPECT_NEAR(player.Picture()[5], 128, 1);
    EXPECT_NEAR(player.Picture()[0], 191, 1);
    player.Step(1);  // hand-set levels stay
    EXPECT_EQ(player.State().white, 200);
    EXPECT_EQ(player.Picture()[5], 255);
    EXPECT_EQ(player.Histogram()[0], static_cast<uint32_t>(kWidth * kHeight));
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
