// The unattended night from the command line, on the simulated camera and the real clock:
// the plan printed (and only printed by a dry run), then two events a few seconds apart
// run by themselves as a fixed station, recorded with their titles, and the plan file's
// account read back.
#include "CliStationRun.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

TEST_F(CliStationRun, TheNightPlanIsPrintedAndADryRunTouchesNothing) {
    WriteSettings("LogDirectory=" + dir.File("log") +
                  "\nRecordingWithOptionsDefaultDurationSec=60\nNightPlanLeadTimeSec=180\n");
    const std::string file = dir.File("occult.xml");
    test::WriteFile(file, OccultFile(OccultEvent(UtcInSeconds(3 * 3600 + 60), "Vesta", "HIP 7") +
                                     OccultEvent(UtcInSeconds(3 * 3600), "Pallas", "HIP 42")));
    ASSERT_EQ(Run({"events", "import", file}).code, 0);

    const Outcome plan = Run({"night", "plan"});
    ASSERT_EQ(plan.code, 0) << plan.err;
    EXPECT_TRUE(HasLine(plan.OutLines(), "plan: 2 entries, format adv")) << plan.out;
    const auto first = LinesStartingWith(plan.OutLines(), "1  ");
    ASSERT_EQ(first.size(), 1u) << plan.out;
    EXPECT_NE(first[0].find("(2) Pallas occ. HIP 42  pending"), std::string::npos) << first[0];
    EXPECT_NE(first[0].find(" UTC  point "), std::string::npos) << first[0];
    const auto conflicts = LinesStartingWith(plan.OutLines(), "conflict: (2) Vesta occ. HIP 7 overlaps (2) Pallas");
    EXPECT_EQ(conflicts.size(), 1u) << "Vesta's pointing would begin during Pallas' recording: " << plan.out;

    const Outcome dry = Run({"night", "run", "--dry-run"});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, plan.out) << "a dry run only prints the plan";
    const Outcome status = Run({"night", "status"});
    EXPECT_EQ(status.code, 1);
    EXPECT_NE(status.err.find("no night plan in "), std::string::npos) << "a dry run leaves no plan file: " << status.err;
    EXPECT_EQ(Run({"night", "run", "--no-goto", "--indi", "127.0.0.1:1"}).code, 2) << "a fixed station has no mount";
}

TEST_F(CliStationRun, AFixedStationRecordsTheNightByItself) {
    WriteSettings("LogDirectory=" + dir.File("log") + "\nRecordingWithOptionsDefaultDurationSec=4\n");
    const std::string file = dir.File("occult.xml");
    std::tm pallas = UtcInSeconds(16);
    test::WriteFile(file, OccultFile(OccultEvent(UtcInSeconds(24), "Vesta", "HIP 7") +
                                     OccultEvent(pallas, "Pallas", "HIP 42")));
    ASSERT_EQ(Run({"events", "import", file}).code, 0);
    const Outcome run = Run({"night", "run", "--no-goto", "--camera", "sim", "--mode", "2", "--exposure", "40",
                             "--out", dir.File("night")});
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    const auto done = LinesStartingWith(run.OutLines(), "1  done ");
    ASSERT_EQ(done.size(), 1u) << run.out;
    ASSERT_EQ(LinesStartingWith(run.OutLines(), "2  done ").size(), 1u) << run.out;

    const Outcome status = Run({"night", "status"});
    ASSERT_EQ(status.code, 0) << status.err;
    const auto accounts = LinesStartingWith(status.OutLines(), "1  done ");
    ASSERT_EQ(accounts, done) << "the plan file says what the run said";
    const auto account = NightAccountOf(accounts[0]);
    ASSERT_TRUE(account) << accounts[0];
    // Four seconds of 40 ms frames; a frame a loaded machine dropped is counted as missed.
    EXPECT_EQ(account->frames + account->missed, 100) << accounts[0];
    const auto entries = NightPlanEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "(2) Pallas occ. HIP 42");
    EXPECT_EQ(ExpectNightRecording(account->file, entries[0], pallas, 2, 40000000ULL), account->frames);

    const Outcome again = Run({"night", "run", "--no-goto", "--camera", "sim", "--mode", "2", "--exposure", "40"});
    EXPECT_EQ(again.code, 1) << "nothing is left ahead: " << again.out;
}

// A station killed in the middle of a recording (a crash, a power cut) is started again
// after that window: the interrupted entry is said to be so, with its file, and the night
// goes on with the next entry, whose recording comes through a camera unplugged in it and
// back.
TEST_F(CliStationRun, AKilledNightResumesAtTheNextEntryThroughAnUnpluggedCamera) {
    WriteSettings("LogDirectory=" + dir.File("log") + "\nRecordingWithOptionsDefaultDurationSec=4\n");
    std::tm vesta = UtcInSeconds(12);
    std::tm juno = UtcInSeconds(28);
    test::WriteFile(dir.File("occult.xml"), OccultFile(OccultEvent(vesta, "Vesta", "HIP 7") +
                                                       OccultEvent(juno, "Juno", "HIP 9")));
    ASSERT_EQ(Run({"events", "import", dir.File("occult.xml")}).code, 0);
    const std::vector<std::string> night = {"night", "run", "--no-goto", "--camera", "sim", "--mode", "2",
                                            "--exposure", "40", "--out", dir.File("night")};
    const pid_t first = Start(night);
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + kLiveness;
    bool recording = false;
    while (!recording && std::chrono::steady_clock::now() < deadline) {
        const Outcome status = Run({"night", "status"});
        recording = !LinesStartingWith(status.OutLines(), "1  recording ").empty();
        if (!recording) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    kill(first, SIGKILL);
    const Outcome killed = Wait(first);
    ASSERT_TRUE(recording) << "the first entry never began recording: " << killed.out << killed.err;
    EXPECT_FALSE(killed.exited);
    // Started again once the first window has passed (within it, the rest of it would be
    // recorded into a new file).
    std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(timegm(&vesta) + 3));

    std::vector<std::string> again = night;
    // The camera is gone for half a second, 30 frames into the window.
    again.insert(again.end(), {"--fault", "unplug:80:500"});
    const Outcome resumed = Run(again);
    ASSERT_EQ(resumed.code, 0) << resumed.err << resumed.out;
    const auto interrupted = LinesStartingWith(resumed.OutLines(), "1  interrupted ");
    ASSERT_EQ(interrupted.size(), 1u) << resumed.out;
    EXPECT_NE(interrupted[0].find("the station stopped while recording " + dir.File("night") + "/"), std::string::npos)
        << interrupted[0];
    const auto done = LinesStartingWith(resumed.OutLines(), "2  done ");
    ASSERT_EQ(done.size(), 1u) << resumed.out;
    const auto account = NightAccountOf(done[0]);
    ASSERT_TRUE(account) << done[0];
    const auto entries = NightPlanEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].title, "(2) Juno occ. HIP 9");
    EXPECT_EQ(ExpectNightRecording(account->file, entries[1], juno, 2, 40000000ULL), account->frames);
    EXPECT_LT(account->frames, 100) << "the camera made no frames while unplugged: " << done[0];
    EXPECT_EQ(LinesStartingWith(LogMessages(), "I LinkRecoveryController.FinalizeSuccessfulRecovery").size(), 1u);
    const Outcome inspect = Run({"inspect", account->file});
    EXPECT_TRUE(HasLine(inspect.OutLines(), "result: sound")) << inspect.out;
    EXPECT_EQ(LinesStartingWith(inspect.OutLines(), "pause: ").size(), 1u) << inspect.out;
}

}  // namespace
}  // namespace orva
