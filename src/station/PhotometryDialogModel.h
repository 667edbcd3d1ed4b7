#pragma once
// The "Photometry" window's logic: the stars are picked by clicking the target, then up
// to three comparison stars, on the live view or in the video player; the light curve is
// then measured live (every frame of the stream, StationPhotometry) or over a whole
// recording, drawn as it grows, with the quick look's D and R, and exported as the CSV the
// analysis programs read.
//
// Threads: GUI thread only.

#include "photometry/LightCurve.h"
#include "photometry/LightCurvePlotLayout.h"
#include "photometry/OccultationQuickLook.h"
#include "station/StationPhotometry.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

struct PhotometryControls {
    std::vector<std::string> stars;  // "target at 88.0,64.0", "ref1 at ..."
    std::string hint;                // what a click does next
    bool clearEnabled = false;
    bool startLiveEnabled = false;
    bool stopLiveEnabled = false;
    bool recordingEnabled = false;
    bool exportEnabled = false;
    std::string status;              // "Live: 1234 frames", "rec.ser: 500 frames", a failure
    std::vector<std::string> quickLook;
};

class PhotometryDialogModel {
public:
    static constexpr const char* kTitle = "Photometry";
    static constexpr const char* kClearText = "Clear stars";
    static constexpr const char* kStartLiveText = "Start live";
    static constexpr const char* kStopLiveText = "Stop";
    static constexpr const char* kRecordingText = "Light curve of a recording...";
    static constexpr const char* kExportText = "Export CSV...";
    static constexpr const char* kPickTarget = "Click the target star on the live view or in the video player.";
    static constexpr const char* kPickComparison =
        "Click up to three comparison stars, or start: the comparison stars steer the target's aperture while it is "
        "hidden.";
    static constexpr const char* kPickedAll = "Target and three comparison stars picked.";

    explicit PhotometryDialogModel(StationPhotometry& live) : live_(live) {}

    // A click on a picture, in image pixels: the target first, then the comparisons.
    void AddStar(ImagePoint at);
    void ClearStars();
    const std::vector<ImagePoint>& Stars() const { return stars_; }

    void StartLive();
    void StopLive();
    // Measures the whole recording (the window's thread waits: a quick look takes about as
    // long as reading the file). False, with the status saying why.
    bool MeasureRecording(const std::string& path);
    // The window's timer: takes the live curve's new points.
    void Refresh();
    // False, with the status saying why.
    bool ExportCsv(const std::string& path);

    PhotometryControls Controls() const;
    const LightCurve& Curve() const { return curve_; }
    const std::optional<QuickLookEvent>& Event() const { return event_; }
    LightCurvePlotLayout Plot() const { return LightCurvePlotLayout::Make(curve_, event_); }

private:
    StationPhotometry& live_;
    std::vector<ImagePoint> stars_;
    LightCurve curve_;
    std::optional<QuickLookEvent> event_;
    uint64_t liveRun_ = 0;  // the live run this window started, 0: none
    bool liveRunning_ = false;
    bool liveFull_ = false;
    std::string status_;
};

}  // namespace orva
