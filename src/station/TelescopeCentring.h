#pragma once
// Points the telescope at a star and centres it there, step by step so that the station's
// thread never waits: start tracking when the mount does not, slew, wait until the mount
// has arrived and settled, solve a new capture, and when the picture's centre is further
// from the star than the tolerance, aim the mount by the missing offset and try again.
// The night plan points each entry with it; `orvacam-cli goto --center` steps it to the
// end.
//
// Every wait has a limit on the clock given: a mount that does not answer or arrive, and
// a solver that does not answer, end the centring as failed with the reason (the slew or
// the solve is stopped). A failed solve leaves the mount at the nominal pointing.
//
// Threads: the station's thread; the telescope and plate-solving workers run their own.

#include "common/Clock.h"
#include "station/INightPointing.h"
#include "telescope/SkyOffset.h"
#include "telescope/TelescopeCommandWatch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orva {

class IPlateSolvingStrategy;
class ObservingTools;

struct TelescopeCentringOptions {
    double toleranceArcsec = 30.0;
    int tries = 5;
    // Without centring the telescope is only slewed.
    bool centre = true;
    std::optional<double> scaleHintArcsecPerPixel;
    Clock::Duration commandLimit = std::chrono::seconds(30);
    Clock::Duration slewLimit = std::chrono::seconds(180);
    // The solver's own limit and the capture before it.
    Clock::Duration solveLimit = std::chrono::seconds(150);
};

class TelescopeCentring final : public INightPointing {
public:
    // A mount that has stopped within this distance of its aim has arrived (a goto ends
    // within arc seconds; a stop far away is a failure, not an arrival).
    static constexpr double kArrivalArcsec = 60.0;

    // One solve: where the picture's centre was and how far from the star.
    struct Try {
        SkyPosition centre;
        double offsetArcsec = 0.0;
    };
    // The solver for a new capture, or none with the reason.
    using StrategyFactory = std::function<std::unique_ptr<IPlateSolvingStrategy>(std::string& error)>;

    // The plate-solving worker must have its capture and its thread (see
    // ObservingTools::StartPlateSolver); the telescope worker a connected mount.
    TelescopeCentring(ObservingTools& tools, Clock& clock, StrategyFactory strategyFor, TelescopeCentringOptions options);

    void Start(double raHours, double decDegrees) override;
    // Done: `result` gives the offset left and the tries ("12.3\" after 2 tries"); Failed: why.
    Status Step(std::string& result) override;
    void Abort() override;

    // The solves of this centring so far, in order.
    const std::vector<Try>& Tries() const { return tries_; }

private:
    enum class Phase { Idle, Command, Arriving, Settling, Solving, Done, Failed };

    void Post(TelescopeCommandKind kind, double first = 0.0, double second = 0.0);
    void CommandFinished();
    void StepArrival();
    void StartSolve();
    void StepSolve();
    void Fail(const std::string& reason);
    bool Overdue() const { return clock_.Now() > deadline_; }

    ObservingTools& tools_;
    Clock& clock_;
    StrategyFactory strategyFor_;
    const TelescopeCentringOptions options_;
    std::optional<double> scaleHint_;
    Phase phase_ = Phase::Idle;
    SkyPosition target_;
    SkyPosition aim_;
    std::optional<TelescopeCommandWatch> command_;
    TelescopeCommandKind commandKind_ = TelescopeCommandKind::None;
    Clock::TimePoint deadline_{};
    uint64_t settlePasses_ = 0;
    uint32_t solutionsBefore_ = 0;
    std::vector<Try> tries_;
    std::string result_;
};

}  // namespace orva
