#pragma once
// The station's unattended night: the plan made from the station's event store and
// settings, taken up from the plan file a stopped station left, and run by a NightRunner
// on the station's tick, recording through the station's own recording path. The window,
// the status bar and `orvacam-cli night run` all drive it.
//
// Preview() is the plan a night started now would run; Runner() is the night started last,
// whose plan holds what was done.
//
// Pointing the telescope needs a pointing object (the station gives its own centring; the
// command line one with its solver options) and a connected mount; without them the
// night runs as a fixed station.
//
// Threads: the station's (GUI) thread.

#include "station/INightPointing.h"
#include "station/NightPlan.h"
#include "station/NightRecorder.h"
#include "station/NightRunner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orva {

class Settings;
class Station;

class NightSession {
public:
    // The plan file's name in the station's data folder.
    static constexpr const char* kPlanFileName = "night-plan.ini";
    // A plan file that cannot be read is set aside under its name with this added when a
    // night starts, so that the new plan does not write over it.
    static constexpr const char* kDamagedSuffix = ".damaged";

    // `now` gives event ticks; `planPath` is where the plan is kept.
    NightSession(Station& station, std::string planPath, std::function<uint64_t()> now);
    ~NightSession();
    NightSession(const NightSession&) = delete;
    NightSession& operator=(const NightSession&) = delete;

    // The plan options from the settings: each recording as long as a timed recording's
    // default duration, the pointing lead time of the night plan.
    static NightPlanOptions PlanOptions(const Settings& settings, bool point, std::string format, uint64_t now);

    // The pointing the night uses when asked to point; null: only fixed stations.
    void SetPointing(INightPointing* pointing) { pointing_ = pointing; }
    // A night may point the telescope: there is a pointing object and the mount is
    // connected.
    bool CanPoint() const;

    // The plan a night started now would run: the events ahead, with the states the plan
    // file keeps for them. None when no event is ahead (`error` says so).
    std::optional<NightPlan> Preview(bool point, const std::string& format, std::string& error) const;

    // Starts the night; starts the camera's stream when it is not running. False, with the
    // reason, when a night runs already, no camera is connected, the stream does not
    // start, pointing is asked for but not available, or no event is ahead.
    bool Start(bool point, const std::string& format, std::string& error);
    // Ends the night; a recording under way is closed on the next ticks.
    void Stop();
    // Ends the night and waits for the recording under way to be closed and the plan
    // saved (the station shuts down).
    void Finish();
    void Tick();

    // A night is started and not over (a recording being closed counts).
    bool Running() const;
    // The night started last, running or over; null before the first start.
    const NightRunner* Runner() const { return runner_.get(); }
    // "Night plan: recording ..., 12 s left" while a night runs; empty otherwise.
    std::string StatusText() const;
    const std::string& PlanPath() const { return planPath_; }

private:
    // The plan from the event store, with what the plan file keeps of the same events;
    // `planFileError` says why a plan file there could not be read.
    std::optional<NightPlan> MakePlan(bool point, const std::string& format, std::string& error,
                                      std::string& planFileError) const;

    Station& station_;
    std::string planPath_;
    std::function<uint64_t()> now_;
    INightPointing* pointing_ = nullptr;
    // The runner refers to the recorder: made and dropped together.
    std::unique_ptr<NightRecorder> recorder_;
    std::unique_ptr<NightRunner> runner_;
};

}  // namespace orva
