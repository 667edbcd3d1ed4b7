#include "station/TelescopeCentring.h"

#include "station/ObservingTools.h"
#include "telescope/IPlateSolvingStrategy.h"
#include "telescope/PlateSolvingDialogModel.h"

#include <cstdio>

namespace orva {
namespace {

std::string Seconds(Clock::Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

std::string TriesText(std::size_t count) { return std::to_string(count) + (count == 1 ? " try" : " tries"); }

}  // namespace

TelescopeCentring::TelescopeCentring(ObservingTools& tools, Clock& clock, StrategyFactory strategyFor,
                                     TelescopeCentringOptions options)
    : tools_(tools),
      clock_(clock),
      strategyFor_(std::move(strategyFor)),
      options_(options),
      scaleHint_(options.scaleHintArcsecPerPixel) {}

void TelescopeCentring::Start(double raHours, double decDegrees) {
    target_ = aim_ = {raHours, decDegrees};
    tries_.clear();
    result_.clear();
    command_.reset();
    TelescopeWorker& mount = tools_.Telescope();
    if (!mount.Connected()) return Fail("the mount is not connected");
    if (mount.Parked()) return Fail("the mount is parked");
    // A mount that does not track drifts off the target as soon as it has arrived.
    if (!mount.Tracking()) return Post(TelescopeCommandKind::StartTracking);
    Post(TelescopeCommandKind::Slew, aim_.raHours, aim_.decDegrees);
}

void TelescopeCentring::Post(TelescopeCommandKind kind, double first, double second) {
    command_.emplace(tools_.Telescope(), kind, first, second);
    commandKind_ = kind;
    deadline_ = clock_.Now() + options_.commandLimit;
    phase_ = Phase::Command;
}

INightPointing::Status TelescopeCentring::Step(std::string& result) {
    switch (phase_) {
        case Phase::Command:
            if (command_->Finished()) {
                CommandFinished();
            } else if (Overdue()) {
                Fail("the mount did not answer within " + Seconds(options_.commandLimit));
            }
            break;
        case Phase::Arriving:
        case Phase::Settling:
            StepArrival();
            break;
        case Phase::Solving:
            StepSolve();
            break;
        case Phase::Idle:
        case Phase::Done:
        case Phase::Failed:
            break;
    }
    result = result_;
    return phase_ == Phase::Done ? Status::Done : phase_ == Phase::Failed ? Status::Failed : Status::Running;
}

void TelescopeCentring::CommandFinished() {
    const std::string failure = command_->TakeFailure();
    command_.reset();
    if (!failure.empty()) return Fail(failure);
    if (commandKind_ == TelescopeCommandKind::StartTracking) {
        return Post(TelescopeCommandKind::Slew, aim_.raHours, aim_.decDegrees);
    }
    phase_ = Phase::Arriving;
    deadline_ = clock_.Now() + options_.slewLimit;
}

void TelescopeCentring::StepArrival() {
    TelescopeWorker& mount = tools_.Telescope();
    if (phase_ == Phase::Settling) {
        // The last position the mount reports once it has settled: two more polls.
        if (mount.Passes() < settlePasses_ + 2) return;
        if (!options_.centre) {
            phase_ = Phase::Done;
            result_ = "arrived";
            return;
        }
        return StartSolve();
    }
    const SharedTelescopeState::Position p = tools_.TelescopeState().Read();
    if (p.valid && !mount.Slewing() &&
        SkyOffset::ArcsecApart({p.rightAscensionHours, p.declinationDegrees}, aim_) < kArrivalArcsec) {
        phase_ = Phase::Settling;
        settlePasses_ = mount.Passes();
    } else if (Overdue()) {
        // A mount is not left slewing unwatched.
        mount.PostCommand(TelescopeCommandKind::AbortSlew);
        Fail("the mount did not arrive within " + Seconds(options_.slewLimit) + "; the slew was aborted");
    }
}

void TelescopeCentring::StartSolve() {
    std::string error;
    auto strategy = strategyFor_(error);
    if (!strategy) return Fail("the solver cannot start: " + error);
    const SharedTelescopeState::Position p = tools_.TelescopeState().Read();
    strategy->SetPositionHint(p.rightAscensionHours, p.declinationDegrees);
    if (scaleHint_) strategy->SetScaleHint(*scaleHint_);
    PlateSolvingWorker& solver = tools_.PlateSolver();
    solver.TakeEvents();  // a run's answer is the first final code after its start
    solutionsBefore_ = tools_.PlateSolution().Read().solutionCounter;
    if (!solver.Start(std::move(strategy), "")) return Fail("the plate solver is busy");
    phase_ = Phase::Solving;
    deadline_ = clock_.Now() + options_.solveLimit;
}

void TelescopeCentring::StepSolve() {
    PlateSolvingWorker& solver = tools_.PlateSolver();
    std::optional<int32_t> code;
    for (const PlateSolvingEvent& event : solver.TakeEvents()) {
        if (event.code != kPlateSolvingWorking) code = event.code;
    }
    const std::string attempt = "try " + std::to_string(tries_.size() + 1) + ": ";
    if (!code) {
        if (!Overdue()) return;
        solver.RequestStop();
        return Fail(attempt + "the solver did not answer within " + Seconds(options_.solveLimit));
    }
    const PlateSolution s = tools_.PlateSolution().Read();
    if (*code != kPlateSolvingSolved || s.solutionCounter == solutionsBefore_ || !s.coordinatesValid) {
        return Fail(attempt + PlateSolvingDialogModel::FailureText(*code, solver.StatusText()));
    }
    if (s.pixelScaleValid) scaleHint_ = s.pixelScaleArcsec;
    const SkyPosition centre{s.rightAscensionDeg / 15.0, s.declinationDeg};
    tries_.push_back({centre, SkyOffset::ArcsecApart(centre, target_)});
    char text[128];
    if (tries_.back().offsetArcsec <= options_.toleranceArcsec) {
        std::snprintf(text, sizeof text, "%.1f\" after %s", tries_.back().offsetArcsec, TriesText(tries_.size()).c_str());
        result_ = text;
        phase_ = Phase::Done;
        return;
    }
    if (static_cast<int>(tries_.size()) >= options_.tries) {
        std::snprintf(text, sizeof text, "the target is not within %.0f\" after %s (%.1f\" off)",
                      options_.toleranceArcsec, TriesText(tries_.size()).c_str(), tries_.back().offsetArcsec);
        return Fail(text);
    }
    const SharedTelescopeState::Position p = tools_.TelescopeState().Read();
    aim_ = SkyOffset::CorrectedAim({p.rightAscensionHours, p.declinationDegrees}, centre, target_);
    Post(TelescopeCommandKind::Slew, aim_.raHours, aim_.decDegrees);
}

void TelescopeCentring::Abort() {
    switch (phase_) {
        case Phase::Command:
        case Phase::Arriving:
        case Phase::Settling:
            tools_.Telescope().PostCommand(TelescopeCommandKind::AbortSlew);
            break;
        case Phase::Solving:
            tools_.PlateSolver().RequestStop();
            break;
        case Phase::Idle:
        case Phase::Done:
        case Phase::Failed:
            return;
    }
    Fail("stopped");
}

void TelescopeCentring::Fail(const std::string& reason) {
    command_.reset();
    result_ = reason;
    phase_ = Phase::Failed;
}

}  // namespace orva
