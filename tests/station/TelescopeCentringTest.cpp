// Pointing and centring step by step against a simulated mount and a solver of ours that
// "sees" the sky where the mount truly points (its position plus a pointing error): the
// corrections, and every way it ends as failed without leaving the mount slewing or the
// solver running.
#include "station/TelescopeCentring.h"

#include "common/NotificationCenter.h"
#include "common/Settings.h"
#include "events/OwEventManager.h"
#include "station/ObservingTools.h"
#include "support/FakeUiServices.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"
#include "telescope/SimulatedMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orva {
namespace {

using namespace std::chrono_literals;
using Status = INightPointing::Status;

// The workers' pauses shortened fifty times, so that polls and solves take milliseconds.
class FastClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void SleepFor(Duration d) override { std::this_thread::sleep_for(d / 50); }
};

struct NoCapture final : IPlateSolvingCapture {
    std::optional<std::string> StartCapture() override { return "/nowhere/capture.fits"; }
    bool IsCaptureComplete(const std::string&) override { return true; }
    Clock::Duration CaptureDuration() const override { return 0s; }
};

// Sees the sky where the mount truly points: its position plus `error` (hours, degrees).
// `code` other than solved: every solve fails with it; working: the solver hangs.
struct SkyStrategy final : IPlateSolvingStrategy {
    SkyStrategy(PlateSolvingResult& result, test::SimulatedMount& mount, SkyPosition error, int32_t code)
        : result_(result), mount_(mount), error_(error), code_(code) {}
    void SetPositionHint(double, double) override {}
    void SetScaleHint(double) override {}
    int32_t Login() override { return 0; }
    int32_t Submit(const std::string&) override { return 0; }
    int32_t Poll(std::string&) override {
        if (code_ != kPlateSolvingSolved) return code_;
        const auto [ra, dec] = mount_.Position();
        PlateSolution s;
        s.coordinatesValid = true;
        s.rightAscensionDeg = (ra + error_.raHours) * 15.0;
        s.declinationDeg = dec + error_.decDegrees;
        s.pixelScaleValid = true;
        s.pixelScaleArcsec = 5.6;
        result_.Publish(s);
        return kPlateSolvingSolved;
    }
    PlateSolvingResult& result_;
    test::SimulatedMount& mount_;
    SkyPosition error_;
    int32_t code_;
};

constexpr SkyPosition kTarget{5.5867, -5.4};

class TelescopeCentringTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools.SetPlateSolvingCapture(&capture);
        tools.StartPlateSolver();
        TelescopeWorker& worker = tools.Telescope();
        worker.SetDriver(test::SimulatedMountFactory::kProgramId, "");
        tools.StartTelescope();
        worker.PostCommand(TelescopeCommandKind::CreateDriver);
        worker.PostCommand(TelescopeCommandKind::Connect);
        ASSERT_TRUE(WaitFor([&] { return worker.Connected() && tools.TelescopeState().Read().valid; }));
    }

    bool WaitFor(const std::function<bool()>& condition) {
        // A failsafe against a hang, not a measure of speed.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    TelescopeCentring Centring(SkyPosition error, int32_t code = kPlateSolvingSolved, int tries = 5) {
        TelescopeCentringOptions o;
        o.tries = tries;
        return TelescopeCentring(
            tools, limits,
            [this, error, code](std::string&) -> std::unique_ptr<IPlateSolvingStrategy> {
                return std::make_unique<SkyStrategy>(tools.PlateSolution(), *mounts.Last(), error, code);
            },
            o);
    }

    // Steps until it ends; the status, with the result text in `result`.
    Status Finish(TelescopeCentring& centring, std::string& result) {
        Status status = Status::Running;
        EXPECT_TRUE(WaitFor([&] { return (status = centring.Step(result)) != Status::Running; })) << result;
        return status;
    }

    SkyPosition MountPosition() {
        const auto [ra, dec] = mounts.Last()->Position();
        return {ra, dec};
    }

    test::TempDir dir;
    NotificationCenter center;
    Settings settings{dir.Path(), center};
    test::FakeUiServices ui;
    FastClock workerClock;
    test::ManualClock limits;  // the centring's limits pass only when a test moves it
    OwEventManager store{dir.Path()};
    test::SimulatedMountFactory mounts{limits};
    NoCapture capture;
    ObservingTools tools{{settings, ui, workerClock, store, &mounts}};
};

// Half a degree off in Dec: the first solve shows it, the corrected slew lands the
// picture on the star; a mount that did not track is made to track first.
TEST_F(TelescopeCentringTest, APointingErrorIsCorrectedByTheSecondTry) {
    TelescopeCentring centring = Centring({0.0, 0.5});
    centring.Start(kTarget.raHours, kTarget.decDegrees);
    std::string result;
    ASSERT_EQ(Finish(centring, result), Status::Done) << result;
    ASSERT_EQ(centring.Tries().size(), 2u);
    EXPECT_NEAR(centring.Tries()[0].offsetArcsec, 1800.0, 1.0);
    EXPECT_LT(centring.Tries()[1].offsetArcsec, 1.0);
    EXPECT_EQ(result, "0.0\" after 2 tries");
    EXPECT_TRUE(tools.Telescope().Tracking());
    EXPECT_NEAR(MountPosition().decDegrees, kTarget.decDegrees - 0.5, 1e-6) << "the mount aims off to put the picture on";
}

// Each way a centring fails, with its reason; the mount is left at the nominal pointing
// where it got there.
TEST_F(TelescopeCentringTest, FailuresEndItWithTheirReason) {
    struct Case {
        const char* name;
        int32_t code;
        SkyPosition error;
        int tries;
        const char* result;
        bool atNominal;
    };
    const Case cases[] = {
        {"not solved", kPlateSolvingNotSolved, {}, 5,
         "try 1: Plate solving failed: The server couldn't calculate the position. Please try again with a better image.",
         true},
        {"never within the tolerance", kPlateSolvingSolved, {0.01, 0.0}, 1,
         "the target is not within 30\" after 1 try (537.6\" off)", true},
    };
    for (const Case& c : cases) {
        TelescopeCentring centring = Centring(c.error, c.code, c.tries);
        centring.Start(kTarget.raHours, kTarget.decDegrees);
        std::string result;
        EXPECT_EQ(Finish(centring, result), Status::Failed) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        if (c.atNominal) {
            EXPECT_LT(SkyOffset::ArcsecApart(MountPosition(), kTarget), 1.0) << c.name;
        }
    }
}

TEST_F(TelescopeCentringTest, AMountThatRefusesTheSlewFailsWithItsMessage) {
    mounts.Last()->Fail("Slew", 5);
    TelescopeCentring centring = Centring({});
    centring.Start(kTarget.raHours, kTarget.decDegrees);
    std::string result;
    EXPECT_EQ(Finish(centring, result), Status::Failed);
    EXPECT_FALSE(result.empty());
    EXPECT_TRUE(centring.Tries().empty()) << "no solve without a slew";
}

// The mount's worker stops answering: the command's limit ends the centring. A mount not
// connected fails at once.
TEST_F(TelescopeCentringTest, AMountThatDoesNotAnswerOrIsNotConnectedFails) {
    tools.Telescope().Stop();
    TelescopeCentring centring = Centring({});
    centring.Start(kTarget.raHours, kTarget.decDegrees);
    std::string result;
    EXPECT_EQ(centring.Step(result), Status::Running);
    limits.Advance(31s);
    EXPECT_EQ(centring.Step(result), Status::Failed);
    EXPECT_EQ(result, "the mount did not answer within 30 s");

    tools.Shutdown();
    ObservingTools unconnected{{settings, ui, workerClock, store, &mounts}};
    TelescopeCentring never(unconnected, limits, {}, {});
    never.Start(kTarget.raHours, kTarget.decDegrees);
    EXPECT_EQ(never.Step(result), Status::Failed);
    EXPECT_EQ(result, "the mount is not connected");
}

// A solver that hangs is stopped at the limit; so is one running when the window comes
// (Abort). Either way the worker is idle again.
TEST_F(TelescopeCentringTest, AHangingSolverIsStoppedAtTheLimitOrByAbort) {
    for (const bool abort : {false, true}) {
        TelescopeCentring centring = Centring({}, kPlateSolvingWorking);
        centring.Start(kTarget.raHours, kTarget.decDegrees);
        std::string result;
        ASSERT_TRUE(WaitFor([&] {
            centring.Step(result);
            return tools.PlateSolver().Step() == PlateSolvingStep::WaitForResult;
        }));
        if (abort) {
            centring.Abort();
        } else {
            limits.Advance(151s);
        }
        EXPECT_EQ(centring.Step(result), Status::Failed);
        EXPECT_EQ(result, abort ? "stopped" : "try 1: the solver did not answer within 150 s");
        EXPECT_TRUE(WaitFor([&] { return tools.PlateSolver().Step() == PlateSolvingStep::Idle; }));
    }
}

}  // namespace
}  // namespace orva
