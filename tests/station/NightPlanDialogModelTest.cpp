// The night plan window's logic over the station's own night: the table before a night
// runs (with the plan file's results and the overlaps), the format and point choices and
// when they may change, a refused start said in the status line, and a night started,
// stopped while it records, and shown with its result.
#include "station/NightPlanDialogModel.h"

#include "NightStation.h"
#include "station/NightSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace orva {
namespace {

std::vector<std::string> Cells(const NightPlanRow& r) { return {r.window, r.event, r.state, r.pointing, r.file, r.frames}; }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class NightPlanDialogModelTest : public ::testing::Test, protected test::NightStation {
protected:
    // Tomorrow at this time of day (UTC): always ahead, and in the store's shown days.
    static uint64_t Tomorrow(int hour, int minute, int second) {
        const uint64_t today = SystemEventTicksNow() / kEventTicksPerDay * kEventTicksPerDay;
        return today + kEventTicksPerDay + static_cast<uint64_t>(hour * 3600 + minute * 60 + second) * kEventTicksPerSecond;
    }
    static std::string TomorrowsDate() {
        const UtcDateTime t = UtcFromEventTicks(Tomorrow(0, 0, 0));
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
        return text;
    }

    NightPlanDialogModel model{night()};
};

TEST_F(NightPlanDialogModelTest, ShowsThePlanWithItsOverlapsAndThePlanFilesResultsBeforeANightRuns) {
    const std::string metis = AddEvent("(9) Metis", Tomorrow(20, 0, 0));
    const std::string hygiea = AddEvent("(10) Hygiea", Tomorrow(20, 0, 1));  // 1 s of its 4 s window is free
    const std::string pallas = AddEvent("(2) Pallas", Tomorrow(21, 0, 0));
    NightPlanControls c = model.Controls();
    const std::string day = TomorrowsDate() + " ";
    ASSERT_EQ(c.rows.size(), 3u);
    EXPECT_EQ(Cells(c.rows[0]), (std::vector<std::string>{day + "19:59:58 - 20:00:02", metis, "pending", "fixed", "", ""}));
    EXPECT_EQ(Cells(c.rows[1]), (std::vector<std::string>{day + "19:59:59 - 20:00:03", hygiea,
                                                          "skipped: overlaps " + metis, "fixed", "", ""}));
    EXPECT_EQ(Cells(c.rows[2]), (std::vector<std::string>{day + "20:59:58 - 21:00:02", pallas, "pending", "fixed", "", ""}));
    EXPECT_TRUE(StartsWith(c.conflicts, hygiea + " overlaps " + metis)) << c.conflicts;
    EXPECT_EQ(c.conflicts.find('\n'), std::string::npos);
    EXPECT_FALSE(c.currentRow);
    EXPECT_TRUE(c.startEnabled);
    EXPECT_FALSE(c.stopEnabled);
    EXPECT_TRUE(c.formatEnabled);
    EXPECT_EQ(c.formatIndex, NightPlanDialogModel::kDefaultFormat);
    EXPECT_EQ(c.status, "Night plan: not running");

    // What a night before recorded of the same event.
    std::string error;
    NightPlan last = *night().Preview(false, "adv", error);
    last.Entries()[0].state = NightEntryState::Done;
    last.Entries()[0].file = "/data/adv/Metis_0001.adv";
    last.Entries()[0].frames = 400;
    last.Entries()[0].missed = 2;
    ASSERT_TRUE(last.Save(night().PlanPath(), error)) << error;
    c = model.Controls();
    EXPECT_EQ(Cells(c.rows[0]),
              (std::vector<std::string>{day + "19:59:58 - 20:00:02", metis, "done", "fixed", "Metis_0001.adv", "400 / 2"}));
}

TEST_F(NightPlanDialogModelTest, WithoutAnEventAheadNothingStartsAndTheStatusSaysWhy) {
    const NightPlanControls c = model.Controls();
    EXPECT_TRUE(c.rows.empty());
    EXPECT_FALSE(c.startEnabled);
    EXPECT_EQ(c.status, "Night plan: no event ahead today or tomorrow");
}

TEST_F(NightPlanDialogModelTest, TheFormatAndPointingChoicesTakeOnlyWhatIsAvailable) {
    AddEvent("(9) Metis", Tomorrow(20, 0, 0));
    model.SetFormat(3);
    for (const int outside : {-1, 4}) {
        model.SetFormat(outside);
        EXPECT_EQ(model.Controls().formatIndex, 3) << outside;
    }

    struct NoPointing final : INightPointing {
        void Start(double, double) override {}
        Status Step(std::string&) override { return Status::Failed; }
        void Abort() override {}
    } pointing;
    model.SetPoint(true);
    const struct {
        const char* name;
        bool pointingObject;
        bool mount;
        bool pointEnabled;
    } cases[] = {
        {"nothing to point with", false, false, false},
        {"the mount not connected", true, false, false},
        {"pointing and the mount", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        night().SetPointing(c.pointingObject ? &pointing : nullptr);
        if (c.mount) {
            ASSERT_TRUE(ConnectMount());
        }
        const NightPlanControls controls = model.Controls();
        EXPECT_EQ(controls.pointEnabled, c.pointEnabled);
        EXPECT_EQ(controls.point, c.pointEnabled);
        ASSERT_EQ(controls.rows.size(), 1u);
        EXPECT_EQ(controls.rows[0].pointing, c.pointEnabled ? "" : "fixed");
    }
}

TEST_F(NightPlanDialogModelTest, ANightStartedStoppedWhileItRecordsAndShownWithItsResult) {
    sim.settings.RecordingWithOptionsDefaultDurationSec = "600";  // recording from the start
    const std::string metis = AddEventIn("(9) Metis", 0);
    model.Start();
    NightPlanControls c = model.Controls();
    EXPECT_EQ(c.status, "Night plan: not started: no camera is connected");
    EXPECT_TRUE(c.startEnabled);

    ASSERT_TRUE(Connect());
    model.SetFormat(0);
    model.Start();
    ASSERT_TRUE(TickUntil([&] { return night().Runner()->GetState() == NightRunner::State::Recording; }));
    c = model.Controls();
    EXPECT_FALSE(c.startEnabled);
    EXPECT_TRUE(c.stopEnabled);
    EXPECT_FALSE(c.formatEnabled);
    EXPECT_FALSE(c.pointEnabled);
    EXPECT_EQ(c.currentRow, 0u);
    EXPECT_EQ(c.rows.at(0).state, "recording");
    EXPECT_TRUE(StartsWith(c.status, "Night plan: recording " + metis + ", ")) << c.status;
    EXPECT_EQ(c.status.substr(c.status.size() - 7), " s left");
    ASSERT_TRUE(sim.WaitForFrames(5));

    model.Stop();
    c = model.Controls();
    EXPECT_FALSE(c.stopEnabled);
    EXPECT_EQ(c.status, "Night plan: closing the recording of " + metis);
    ASSERT_TRUE(TickUntil([&] { return !night().Running(); }));
    c = model.Controls();
    EXPECT_TRUE(c.startEnabled);
    EXPECT_FALSE(c.currentRow);
    EXPECT_EQ(c.status, "Night plan: not running");
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].state, "done: stopped by the user");
    const NightPlanEntry& e = night().Runner()->Plan().Entries()[0];
    EXPECT_EQ(std::filesystem::path(e.file).extension(), ".ser");
    EXPECT_EQ(c.rows[0].file, std::filesystem::path(e.file).filename().string());
    EXPECT_EQ(c.rows[0].frames, std::to_string(e.frames) + " / " + std::to_string(e.missed));
}

}  // namespace
}  // namespace orva
