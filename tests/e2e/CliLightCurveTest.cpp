// The quick look from the command line over practice occultations recorded by the
// simulated camera: every recording format, with and without frames dropped before the
// event, a sky that drifts, and a recording without an event.

#include "CliStationRun.h"

#include "photometry/LightCurveCsv.h"
#include "recording/RecordingInspector.h"

namespace orva {
namespace {

// The simulated target star lies at the middle of mode 2's 176 x 128 frames.
constexpr const char* kTarget = "88,64";

// The recording's place (from 1) and time of the frame with this camera frame number.
struct FrameAt {
    std::size_t place = 0;
    std::string time;
};

std::optional<FrameAt> FrameWithNumber(const std::string& recording, int32_t number) {
    std::string error;
    const auto inspected = RecordingInspector::Inspect(recording, error);
    if (!inspected) return std::nullopt;
    for (std::size_t i = 0; i < inspected->frames.size(); ++i) {
        if (inspected->frames[i].frameNumber == number) {
            return FrameAt{i + 1, LightCurveCsv::TimeOfDay(inspected->frames[i].startTicks)};
        }
    }
    return std::nullopt;
}

std::string QuickLookLine(const std::string& recording, int32_t d, int32_t r) {
    const auto atD = FrameWithNumber(recording, d);
    const auto atR = FrameWithNumber(recording, r);
    if (!atD || !atR) return "no frame " + std::to_string(d) + " or " + std::to_string(r);
    return "quick look (not a timing analysis): D at frame " + std::to_string(atD->place) + " (camera frame " +
           std::to_string(d) + ") " + atD->time + " UTC, R at frame " + std::to_string(atR->place) + " (camera frame " +
           std::to_string(r) + ") " + atR->time + " UTC";
}

int DepthPercent(const std::vector<std::string>& lines) {
    int depth = -1;
    for (const std::string& line : LinesStartingWith(lines, "depth: ")) std::sscanf(line.c_str(), "depth: %d", &depth);
    return depth;
}

TEST_F(CliStationRun, TheQuickLookFindsThePracticeOccultationInEveryFormat) {
    // Frames 101..110 of the camera are hidden; with three frames dropped at 50 the
    // recording's places move, the camera's numbers and times do not. The recording holds
    // 200 frames either way.
    for (const std::string format : {"ser", "adv", "adv-compressed", "fits-seq"}) {
        for (const bool drops : {false, true}) {
            SCOPED_TRACE(format + (drops ? " with drops" : ""));
            std::vector<std::string> more = {"--occultation", "101:10"};
            if (drops) more.insert(more.end(), {"--fault", "drop:50:3"});
            const std::string folder = dir.File(format + (drops ? "-drops" : ""));
            const Outcome rec = Run(Record(format, "200", folder, more, "5"));
            ASSERT_EQ(rec.code, 0) << rec.err;
            const std::string recording = rec.Written().front();
            const std::string csv = dir.File(format + (drops ? "-drops" : "") + ".csv");
            const Outcome look = Run({"lightcurve", recording, "--target", kTarget, "--csv", csv,
                                      "--png", dir.File(format + (drops ? "-drops" : "") + ".png")});
            ASSERT_EQ(look.code, 0) << look.err;
            const auto lines = look.OutLines();
            EXPECT_TRUE(HasLine(lines, QuickLookLine(recording, 101, 111))) << look.out;
            EXPECT_GE(DepthPercent(lines), 85) << look.out;
            EXPECT_LE(DepthPercent(lines), 115) << look.out;
            EXPECT_EQ(look.Written(), (std::vector<std::string>{csv, dir.File(format + (drops ? "-drops" : "") + ".png")}));
            // One row per frame of the recording.
            std::size_t rows = 0;
            bool data = false;
            for (const std::string& line : Lines(test::ReadFile(csv))) {
                if (data) ++rows;
                data = data || line.rfind("FrameNum", 0) == 0;
            }
            EXPECT_EQ(rows, 200u);
        }
    }
}

TEST_F(CliStationRun, TheQuickLookFollowsADriftingStarAndSeesNoEventWhereThereIsNone) {
    // 0.05 and 0.03 px a frame: 10 and 6 px over the recording.
    const Outcome drifting = Run(Record("ser", "200", dir.File("drift"), {"--occultation", "151:6", "--drift", "0.05,0.03"}, "5"));
    ASSERT_EQ(drifting.code, 0) << drifting.err;
    const Outcome look = Run({"lightcurve", drifting.Written().front(), "--target", kTarget});
    ASSERT_EQ(look.code, 0) << look.err;
    EXPECT_TRUE(HasLine(look.OutLines(), QuickLookLine(drifting.Written().front(), 151, 157))) << look.out;
    EXPECT_GE(DepthPercent(look.OutLines()), 85) << look.out;

    const Outcome quiet = Run(Record("adv", "150", dir.File("quiet"), {}, "5"));
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    const Outcome none = Run({"lightcurve", quiet.Written().front(), "--target", kTarget});
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_TRUE(HasLine(none.OutLines(), "quick look (not a timing analysis): no event found")) << none.out;
}

TEST_F(CliStationRun, TheQuickLookRefusesWhatItCannotMeasure) {
    const Outcome rec = Run(Record("ser", "20", dir.File("small"), {}, "5"));
    ASSERT_EQ(rec.code, 0) << rec.err;
    const std::string recording = rec.Written().front();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {{"lightcurve", recording}, 2, "orvacam-cli lightcurve: option '--target' is required"},
        {{"lightcurve", recording, "--target", "88"}, 2, "orvacam-cli lightcurve: --target takes X,Y in image pixels, such as 88,64"},
        {{"lightcurve", recording, "--target", "500,64"}, 1,
         "orvacam-cli lightcurve: " + recording + ": the star at 500.0,64.0 lies outside the frames (176 x 126)"},
        {{"lightcurve", dir.File("none.ser"), "--target", kTarget}, 1, "orvacam-cli lightcurve: " + dir.File("none.ser") + ": no such file"},
        {{"lightcurve", recording, "--target", kTarget, "--csv", dir.File("no/folder.csv")}, 1,
         "orvacam-cli lightcurve: " + dir.File("no/folder.csv") + ": cannot be written: No such file or directory"},
    };
    for (const Case& c : cases) {
        const Outcome out = Run(c.args);
        EXPECT_EQ(out.code, c.code) << c.args.back();
        EXPECT_EQ(out.err, c.error + "\n") << c.args.back();
    }
}

}  // namespace
}  // namespace orva
