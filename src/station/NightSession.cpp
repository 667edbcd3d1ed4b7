#include "station/NightSession.h"

#include "common/CommandLine.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "station/Station.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace orva {

NightSession::NightSession(Station& station, std::string planPath, std::function<uint64_t()> now)
    : station_(station), planPath_(std::move(planPath)), now_(std::move(now)) {}

NightSession::~NightSession() = default;

NightPlanOptions NightSession::PlanOptions(const Settings& settings, bool point, std::string format, uint64_t now) {
    NightPlanOptions options;
    options.nowTicks = now;
    options.durationSeconds = static_cast<int>(
        CommandLine::ParseInteger(settings.RecordingWithOptionsDefaultDurationSec, 1, 86399).value_or(60));
    options.leadSeconds = settings.NightPlanLeadTimeSec;
    options.point = point;
    options.format = std::move(format);
    return options;
}

bool NightSession::CanPoint() const {
    return pointing_ != nullptr && station_.Tools().Telescope().Connected();
}

std::optional<NightPlan> NightSession::MakePlan(bool point, const std::string& format, std::string& error,
                                               std::string& planFileError) const {
    NightPlan plan =
        NightPlan::Make(station_.Events().Events(), PlanOptions(station_.GetSettings(), point, format, now_()));
    if (plan.Entries().empty()) {
        error = "no event ahead today or tomorrow";
        return std::nullopt;
    }
    if (const auto saved = NightPlan::Load(planPath_, planFileError)) plan.ResumeFrom(*saved, now_());
    return plan;
}

std::optional<NightPlan> NightSession::Preview(bool point, const std::string& format, std::string& error) const {
    std::string planFileError;
    return MakePlan(point, format, error, planFileError);
}

bool NightSession::Start(bool point, const std::string& format, std::string& error) {
    if (Running()) {
        error = "a night is running";
        return false;
    }
    if (point && !CanPoint()) {
        error = "the telescope cannot be pointed: connect it, or run a fixed station";
        return false;
    }
    if (!station_.IsConnected()) {
        error = "no camera is connected";
        return false;
    }
    std::string planFileError;
    std::optional<NightPlan> plan = MakePlan(point, format, error, planFileError);
    if (!plan) return false;
    if (!planFileError.empty()) {
        // Kept for a person to look at: the new night's plan would write over it.
        std::error_code renameError;
        std::filesystem::rename(planPath_, planPath_ + kDamagedSuffix, renameError);
        LogMessageString("W NightPlan:", planFileError + "; set aside as " + planPath_ + kDamagedSuffix +
                                             ", starting a new plan");
    }
    if (!station_.IsStreaming() && !station_.StartStreaming()) {
        error = "the camera's stream did not start";
        return false;
    }
    if (point) {
        // Centring solves new captures: the station's own capture unless a front end's runs.
        station_.UseOwnPlateSolvingCapture();
        station_.Tools().StartPlateSolver();
    }
    runner_.reset();
    recorder_ = std::make_unique<NightRecorder>(station_);
    runner_ = std::make_unique<NightRunner>(std::move(*plan), point ? pointing_ : nullptr, *recorder_, now_, planPath_);
    runner_->Start();
    return true;
}

void NightSession::Stop() {
    if (runner_) runner_->Stop();
}

void NightSession::Finish() {
    if (!Running()) return;
    runner_->Stop();
    // The frame processor lets the writer go at its next frame; the recording closes the
    // file itself once its grace time has passed. The bound only guards against a clock
    // that does not move.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Running() && std::chrono::steady_clock::now() < giveUp) {
        runner_->Tick();
        if (Running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void NightSession::Tick() {
    if (Running()) runner_->Tick();
}

bool NightSession::Running() const {
    return runner_ != nullptr && runner_->GetState() != NightRunner::State::Finished;
}

std::string NightSession::StatusText() const {
    return Running() ? "Night plan: " + runner_->NextStepText() : std::string();
}

}  // namespace orva
