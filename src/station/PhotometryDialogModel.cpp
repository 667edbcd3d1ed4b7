#include "station/PhotometryDialogModel.h"

#include "photometry/LightCurveCsv.h"
#include "photometry/RecordingLightCurve.h"
#include "photometry/StarTracker.h"

#include <cstdio>
#include <filesystem>

namespace orva {
namespace {

std::string Place(const std::string& name, ImagePoint at) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s at %.1f,%.1f", name.c_str(), at.x, at.y);
    return text;
}

}  // namespace

void PhotometryDialogModel::AddStar(ImagePoint at) {
    if (stars_.size() < static_cast<std::size_t>(StarTracker::kMaxComparisons) + 1) stars_.push_back(at);
}

void PhotometryDialogModel::ClearStars() { stars_.clear(); }

void PhotometryDialogModel::StartLive() {
    if (stars_.empty()) return;
    live_.Start(stars_);
    liveRun_ = live_.Read(0).run;
    liveRunning_ = true;
    liveFull_ = false;
    curve_ = LightCurve{};
    curve_.source = "live";
    event_.reset();
    status_ = "Live: 0 frames";
}

void PhotometryDialogModel::StopLive() {
    if (!liveRunning_) return;
    live_.Stop();
    Refresh();
    liveRunning_ = false;
}

void PhotometryDialogModel::Refresh() {
    if (liveRun_ == 0) return;
    LiveLightCurve live = live_.Read(curve_.points.size());
    if (live.run != liveRun_) {
        // Another window or a restart took the live curve over: this one is finished.
        liveRunning_ = false;
        liveRun_ = 0;
        return;
    }
    if (curve_.startPositions.empty()) {
        curve_.radii = live.curve.radii;
        curve_.targetFwhm = live.curve.targetFwhm;
        curve_.startPositions = live.curve.startPositions;
    }
    for (LightCurvePoint& p : live.curve.points) curve_.points.push_back(std::move(p));
    liveRunning_ = live.running;
    liveFull_ = live.full;
    event_ = OccultationQuickLook::Find(curve_);
    status_ = "Live: " + std::to_string(curve_.points.size()) + " frames" +
              (liveFull_ ? " (full: start again for more)" : "");
}

bool PhotometryDialogModel::MeasureRecording(const std::string& path) {
    if (stars_.empty()) return false;
    StopLive();
    liveRun_ = 0;
    std::string error;
    auto curve = RecordingLightCurve::Build(path, stars_, std::nullopt, error);
    if (!curve) {
        status_ = error;
        return false;
    }
    curve_ = std::move(*curve);
    event_ = OccultationQuickLook::Find(curve_);
    status_ = std::filesystem::path(path).filename().string() + ": " + std::to_string(curve_.points.size()) + " frames";
    return true;
}

bool PhotometryDialogModel::ExportCsv(const std::string& path) {
    std::string error;
    if (!LightCurveCsv::Write(curve_, path, error)) {
        status_ = error;
        return false;
    }
    status_ = "Written: " + path;
    return true;
}

PhotometryControls PhotometryDialogModel::Controls() const {
    PhotometryControls c;
    for (std::size_t i = 0; i < stars_.size(); ++i) {
        c.stars.push_back(Place(i == 0 ? "target" : "ref" + std::to_string(i), stars_[i]));
    }
    c.hint = stars_.empty() ? kPickTarget
                            : stars_.size() <= static_cast<std::size_t>(StarTracker::kMaxComparisons) ? kPickComparison
                                                                                                      : kPickedAll;
    c.clearEnabled = !stars_.empty() && !liveRunning_;
    c.startLiveEnabled = !stars_.empty() && !liveRunning_;
    c.stopLiveEnabled = liveRunning_;
    c.recordingEnabled = !stars_.empty() && !liveRunning_;
    c.exportEnabled = !curve_.points.empty() && !liveRunning_;
    c.status = status_;
    if (!curve_.points.empty()) c.quickLook = OccultationQuickLook::Describe(curve_, event_);
    return c;
}

}  // namespace orva
