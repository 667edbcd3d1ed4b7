#include "station/VideoPlayerModel.h"

#include "photometry/LightCurveCsv.h"
#include "processing/ParseBinaryOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace orva {
namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerDay = uint64_t{864000000000};

// "hh:mm:ss" with optional decimals: 100-ns ticks into the day.
std::optional<uint64_t> TimeOfDayTicks(const std::string& text) {
    unsigned h = 0;
    unsigned m = 0;
    double s = 0.0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%2u:%2u:%lf%n", &h, &m, &s, &used) != 3 || used != static_cast<int>(text.size()) ||
        h > 23 || m > 59 || !(s >= 0.0 && s < 60.0)) {
        return std::nullopt;
    }
    return (uint64_t{h} * 3600 + uint64_t{m} * 60) * 10000000 + static_cast<uint64_t>(std::llround(s * 1e7));
}

}  // namespace

bool VideoPlayerModel::Open(const std::string& path) {
    playing_ = false;
    recording_.reset();
    pixels_.clear();
    index_ = 0;
    path_ = path;
    message_.clear();
    std::string error;
    if (!reader_.Open(path, error)) {
        message_ = error;
        return false;
    }
    recording_ = RecordingInspector::Inspect(path, error);
    if (!recording_ || reader_.FrameCount() == 0) {
        message_ = recording_ ? path + ": the recording holds no frames" : error;
        recording_.reset();
        return false;
    }
    findings_ = AnalyzeTimeline(recording_->frames);
    frameMs_ = findings_.usualSpacingTicks > 0 ? static_cast<double>(findings_.usualSpacingTicks) / kTicksPerMs
                                               : kDefaultFrameMs;
    Show(0);
    return true;
}

void VideoPlayerModel::Show(std::size_t index) {
    if (!recording_) return;
    index_ = std::min(index, reader_.FrameCount() - 1);
    std::string error;
    if (!reader_.ReadFrame(index_, pixels_, error)) {
        message_ = error;
        playing_ = false;
        return;
    }
    message_.clear();
    if (autoLevels_) ApplyAutoLevels();
}

void VideoPlayerModel::Play() {
    if (!recording_) return;
    if (index_ + 1 >= reader_.FrameCount()) Show(0);  // from the start again
    playing_ = true;
    pendingMs_ = 0.0;
}

void VideoPlayerModel::Pause() { playing_ = false; }

void VideoPlayerModel::Step(int frames) {
    if (!recording_) return;
    playing_ = false;
    const auto last = static_cast<int64_t>(reader_.FrameCount()) - 1;
    Show(static_cast<std::size_t>(std::clamp(static_cast<int64_t>(index_) + frames, int64_t{0}, last)));
}

void VideoPlayerModel::Seek(std::size_t index) {
    if (recording_) Show(index);
}

bool VideoPlayerModel::GoTo(const std::string& text) {
    if (!recording_ || text.empty()) return false;
    if (text.find(':') == std::string::npos) {
        std::size_t used = 0;
        unsigned long number = 0;
        try {
            number = std::stoul(text, &used);
        } catch (const std::exception&) {
            return false;
        }
        if (used != text.size() || number < 1 || number > reader_.FrameCount()) return false;
        playing_ = false;
        Show(number - 1);
        return true;
    }
    const auto wanted = TimeOfDayTicks(text);
    if (!wanted) return false;
    for (std::size_t i = 0; i < recording_->frames.size(); ++i) {
        const uint64_t start = recording_->frames[i].startTicks;
        if (start != 0 && start % kTicksPerDay >= *wanted) {
            playing_ = false;
            Show(i);
            return true;
        }
    }
    return false;
}

void VideoPlayerModel::Advance(double elapsedMs) {
    if (!playing_ || !recording_) return;
    pendingMs_ += std::max(elapsedMs, 0.0);
    const auto steps = static_cast<std::size_t>(pendingMs_ / frameMs_);
    if (steps == 0) return;
    pendingMs_ -= static_cast<double>(steps) * frameMs_;
    const std::size_t last = reader_.FrameCount() - 1;
    Show(std::min(index_ + steps, last));
    if (index_ == last) playing_ = false;
}

void VideoPlayerModel::SetLevels(uint16_t black, uint16_t white) {
    autoLevels_ = false;
    black_ = std::min(black, white);
    white_ = std::max<uint16_t>(white, static_cast<uint16_t>(black_ + 1));
}

void VideoPlayerModel::SetAutoLevels() {
    autoLevels_ = true;
    ApplyAutoLevels();
}

void VideoPlayerModel::ApplyAutoLevels() {
    if (pixels_.empty()) return;
    // The timing record's row is no picture: leave it out.
    const std::size_t rows = static_cast<std::size_t>(std::max(1, Height() - 1));
    std::vector<uint16_t> sorted(pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(rows * Width()));
    const std::size_t low = sorted.size() / 1000;
    const std::size_t high = sorted.size() - 1 - sorted.size() / 1000;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(low), sorted.end());
    black_ = sorted[low];
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(high), sorted.end());
    white_ = std::max<uint16_t>(sorted[high], static_cast<uint16_t>(black_ + 1));
}

std::vector<uint8_t> VideoPlayerModel::Picture() const {
    std::vector<uint8_t> picture(pixels_.size());
    const double scale = 255.0 / (static_cast<double>(white_) - black_);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const double v = (static_cast<double>(pixels_[i]) - black_) * scale;
        picture[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    return picture;
}

std::array<uint32_t, 256> VideoPlayerModel::Histogram() const {
    std::array<uint32_t, 256> bins{};
    for (const uint16_t v : pixels_) ++bins[v >> 8];
    return bins;
}

VideoPlayerState VideoPlayerModel::State() const {
    VideoPlayerState s;
    s.message = message_;
    s.title = kTitle;
    s.black = black_;
    s.white = white_;
    if (!recording_) return s;
    const std::size_t count = reader_.FrameCount();
    s.open = true;
    s.title = std::string(kTitle) + " - " + std::filesystem::path(path_).filename().string();
    s.index = index_;
    s.frames = count;
    s.positionText = "Frame " + std::to_string(index_ + 1) + " of " + std::to_string(count);
    s.playing = playing_;
    s.playEnabled = !playing_;
    s.pauseEnabled = playing_;
    s.stepBackEnabled = index_ > 0;
    s.stepForwardEnabled = index_ + 1 < count;
    s.seekEnabled = count > 1;
    if (index_ < recording_->frames.size()) {
        const TimelineFrame& t = recording_->frames[index_];
        if (t.startTicks == 0) {
            s.timeText = "no time stamp";
        } else {
            s.timeText = LightCurveCsv::TimeOfDay(t.startTicks) +
                         (t.endTicks != 0 ? " - " + LightCurveCsv::TimeOfDay(t.endTicks) : std::string()) + " UTC, " +
                         FormatTicks(t.startTicks).substr(0, 10);
        }
        BinaryOverlay overlay;
        const int rows = std::min(Height(), 2);
        if (!pixels_.empty()) {
            ParseBinaryOverlay(overlay,
                               std::span<const uint16_t>(pixels_).subspan(static_cast<std::size_t>(Height() - rows) * Width()),
                               Width(), rows);
        }
        if (overlay.Valid) {
            s.recordText = "camera frame " + std::to_string(overlay.FrameNr) + ", GPS fix " +
                           std::to_string(overlay.FixState) + ", " + std::to_string(overlay.NofSats) + " satellites";
        } else {
            s.recordText = t.frameNumber ? "camera frame " + std::to_string(*t.frameNumber) : "no timing record";
        }
    }
    for (const FrameNumberGap& gap : findings_.gaps) {
        s.gapMarks.push_back(count > 1 ? static_cast<double>(gap.index) / static_cast<double>(count - 1) : 0.0);
        if (gap.index == index_) {
            s.gapText = std::to_string(gap.count) + (gap.count == 1 ? " frame" : " frames") + " missed before this frame";
        }
    }
    return s;
}

}  // namespace orva
