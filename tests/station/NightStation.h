#pragma once
// A station for the night's tests: the simulated camera's GPS clock keeps the PC's time
// (as a real camera's does), so that the plan, made by the PC's clock, and the recording
// window, kept in frame time, agree; events in the station's own store; recordings of
// 4 s without a lead time; an in-process mount the station's telescope worker may drive.

#include "SimulatedStation.h"
#include "events/OwEventTime.h"
#include "station/NightPlan.h"
#include "telescope/SimulatedMount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace orva::test {

class NightStation {
public:
    static constexpr StationCameraSettings kFastMode{2, 10.0, 0, 0, 0};  // 176 x 128, 10 ms

    NightStation()
        : sim(kFastMode, 7, &mounts,
              [](Settings& s) {
                  s.RecordingWithOptionsDefaultDurationSec = "4";
                  s.NightPlanLeadTimeSec = 0;
              },
              [](SimCameraConfig& c) {
                  c.utcStartUnixNs =
                      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                          .count();
                  c.gpsTimeFollowsClock = true;
              }) {
        EXPECT_TRUE(station().Events().Load());
    }

    Station& station() { return *sim.station; }
    NightSession& night() { return station().Night(); }

    bool Connect() {
        std::string error;
        return station().Connect(sim.cameraDevice->SymbolicLink(), error);
    }

    // Connects the station's telescope worker to the in-process mount; the test runs the
    // worker's passes.
    bool ConnectMount() {
        TelescopeWorker& worker = station().Tools().Telescope();
        worker.SetDriver(SimulatedMountFactory::kProgramId, "");
        worker.PostCommand(TelescopeCommandKind::CreateDriver);
        worker.PostCommand(TelescopeCommandKind::Connect);
        worker.RunPass();
        worker.RunPass();
        return worker.Connected();
    }

    // An event at `ticks` in the station's store; its title.
    std::string AddEvent(const std::string& asteroid, uint64_t ticks) {
        OwEvent e;
        e.AsteroidName = asteroid;
        e.StarName = "TYC 1234-567-1";
        e.EventTime = ticks;
        e.StarRaHours = 5.5;
        e.StarDecDegrees = 20.0;
        e.OwEventInfoVersion = 1;
        EXPECT_EQ(station().Events().AddEvent(e).status, AddEventStatus::Added);
        return e.GetTitle();
    }
    std::string AddEventIn(const std::string& asteroid, int seconds) {
        return AddEvent(asteroid, SystemEventTicksNow() + static_cast<uint64_t>(seconds) * kEventTicksPerSecond);
    }

    // Ticks the station as the window's timer does until `done`. False when it never came:
    // a guard against a night that hangs, not a measure of its speed.
    bool TickUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            station().Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    NightPlan SavedPlan() {
        std::string error;
        const auto plan = NightPlan::Load(night().PlanPath(), error);
        EXPECT_TRUE(plan) << "no plan file: " << error;
        return plan.value_or(NightPlan{});
    }

    SimulatedMountFactory mounts{SteadyClock::Instance()};  // outlives the station's worker
    SimulatedStation sim;
};

}  // namespace orva::test
