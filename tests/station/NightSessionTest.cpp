// The station's own night on the simulated camera: an event ahead recorded in its window
// on the station's tick, a stop or a shutdown during a recording that closes a sound file
// and keeps the result in the plan file, and the starts it refuses, with the reason and
// without touching the plan file.
#include "station/NightSession.h"

#include "NightStation.h"
#include "recording/RecordingInspector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

// The recording is a sound file of `frames` frames, all inside the entry's window.
void ExpectSoundRecording(const NightPlanEntry& e) {
    std::string error;
    const auto recording = RecordingInspector::Inspect(e.file, error);
    ASSERT_TRUE(recording) << error;
    EXPECT_FALSE(RecordingInspector::Unsound(*recording, AnalyzeTimeline(recording->frames)));
    EXPECT_EQ(static_cast<int64_t>(recording->frames.size()), e.frames);
    for (const TimelineFrame& f : recording->frames) {
        EXPECT_GE(f.startTicks, e.startTicks);
        EXPECT_LT(f.startTicks, e.endTicks);
    }
}

// Pointing that is never asked for here: the mount is what decides.
class IdlePointing final : public INightPointing {
public:
    void Start(double, double) override {}
    Status Step(std::string& result) override {
        result = "centred";
        return Status::Done;
    }
    void Abort() override {}
};

TEST(NightSession, RecordsAnEventAheadInItsWindowOnTheStationsTick) {
    test::NightStation s;
    ASSERT_TRUE(s.Connect());
    const std::string title = s.AddEventIn("(9) Metis", 5);
    std::string error;
    // The stream is started with the night.
    ASSERT_TRUE(s.night().Start(false, "adv", error)) << error;
    EXPECT_TRUE(s.station().IsStreaming());
    EXPECT_FALSE(s.night().Start(false, "adv", error));
    EXPECT_EQ(error, "a night is running");
    EXPECT_EQ(s.night().StatusText().rfind("Night plan: recording " + title, 0), 0u) << s.night().StatusText();

    ASSERT_TRUE(s.TickUntil([&] { return !s.night().Running(); }));
    EXPECT_EQ(s.night().StatusText(), "");
    const NightPlanEntry& e = s.night().Runner()->Plan().Entries().at(0);
    EXPECT_EQ(e.state, NightEntryState::Done) << e.outcome;
    // 4 s of 10 ms frames in frame time; a loaded machine may drop some, never add.
    EXPECT_GT(e.frames, 0);
    EXPECT_LE(e.frames, 400);
    ExpectSoundRecording(e);
    const NightPlan saved = s.SavedPlan();
    ASSERT_EQ(saved.Entries().size(), 1u);
    EXPECT_EQ(saved.Entries()[0].state, NightEntryState::Done);
    EXPECT_EQ(saved.Entries()[0].frames, e.frames);
    EXPECT_EQ(saved.Entries()[0].file, e.file);
}

TEST(NightSession, AStopOrAShutdownDuringARecordingClosesTheFileAndKeepsTheRestOfThePlan) {
    const struct {
        const char* name;
        std::function<void(test::NightStation&)> stop;
    } cases[] = {
        {"the user's stop",
         [](test::NightStation& s) {
             s.night().Stop();
             EXPECT_TRUE(s.TickUntil([&] { return !s.night().Running(); }));
         }},
        {"the station's shutdown", [](test::NightStation& s) { s.station().Shutdown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::NightStation s;
        // A window of ten minutes around now: the stop surely comes while it records.
        s.sim.settings.RecordingWithOptionsDefaultDurationSec = "600";
        const std::string title = s.AddEventIn("(9) Metis", 0);
        s.AddEventIn("(10) Hygiea", 3600);
        ASSERT_TRUE(s.Connect());
        std::string error;
        ASSERT_TRUE(s.night().Start(false, "ser", error)) << error;
        ASSERT_TRUE(s.TickUntil([&] { return s.night().Runner()->GetState() == NightRunner::State::Recording; }));
        ASSERT_TRUE(s.sim.WaitForFrames(10));

        c.stop(s);
        EXPECT_FALSE(s.night().Running());
        const NightPlanEntry& e = s.night().Runner()->Plan().Entries().at(0);
        EXPECT_EQ(e.state, NightEntryState::Done) << e.outcome;
        EXPECT_EQ(e.outcome, "stopped by the user");
        EXPECT_GE(e.frames, 10);
        ExpectSoundRecording(e);
        const NightPlan saved = s.SavedPlan();
        ASSERT_EQ(saved.Entries().size(), 2u);
        EXPECT_EQ(saved.Entries()[0].title, title);
        EXPECT_EQ(saved.Entries()[0].state, NightEntryState::Done);
        EXPECT_EQ(saved.Entries()[0].frames, e.frames);
        EXPECT_EQ(saved.Entries()[1].state, NightEntryState::Pending);
    }
}

TEST(NightSession, RefusesAStartItCannotRunWithTheReasonAndLeavesThePlanFileAlone) {
    IdlePointing pointing;
    const struct {
        const char* name;
        bool connect;
        bool event;
        bool point;
        INightPointing* pointingObject;
        bool mount;
        const char* error;
    } cases[] = {
        {"no camera", false, true, false, nullptr, false, "no camera is connected"},
        {"no event", true, false, false, nullptr, false, "no event ahead today or tomorrow"},
        {"no pointing", true, true, true, nullptr, true,
         "the telescope cannot be pointed: connect it, or run a fixed station"},
        {"no mount", true, true, true, &pointing, false,
         "the telescope cannot be pointed: connect it, or run a fixed station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::NightStation s;
        if (c.connect) {
            ASSERT_TRUE(s.Connect());
        }
        if (c.event) s.AddEventIn("(9) Metis", 60);
        if (c.mount) {
            ASSERT_TRUE(s.ConnectMount());
        }
        s.night().SetPointing(c.pointingObject);
        const std::string lastNight = "[Plan]\nFormat=adv\n";
        test::WriteFile(s.night().PlanPath(), lastNight);
        std::string error;
        EXPECT_FALSE(s.night().Start(c.point, "adv", error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(s.night().Running());
        EXPECT_EQ(s.night().StatusText(), "");
        EXPECT_EQ(test::ReadFile(s.night().PlanPath()), lastNight);
    }
}

TEST(NightSession, APlanFileThatCannotBeReadIsSetAsideAndANewPlanStarts) {
    test::NightStation s;
    test::LogCapture log;
    ASSERT_TRUE(s.Connect());
    s.AddEventIn("(9) Metis", 600);
    const std::string damaged = "[Plan]\nEntries=many\n";
    test::WriteFile(s.night().PlanPath(), damaged);
    std::string error;
    ASSERT_TRUE(s.night().Start(false, "adv", error)) << error;
    const std::string setAside = s.night().PlanPath() + NightSession::kDamagedSuffix;
    EXPECT_EQ(test::ReadFile(setAside), damaged);
    EXPECT_TRUE(log.Contains("W NightPlan: " + s.night().PlanPath() +
                             ": it has no [NightPlan] section with the number of entries; set aside as " + setAside +
                             ", starting a new plan"));
    EXPECT_EQ(s.SavedPlan().Entries().size(), 1u);
    s.night().Stop();
}

}  // namespace
}  // namespace orva
