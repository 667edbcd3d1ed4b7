#pragma once
// The "Video Player" window's logic: opens a recording of any of the station's formats,
// plays it at its own frame rate (from its time stamps), pauses, steps a frame either
// way, jumps to a frame or to a time of day, and shows each frame's picture with the live
// view's kind of stretch (black and white level, automatic from the frame or set by hand)
// and histogram, its time stamps and its timing record. The frames after a gap in the
// camera's frame numbers (missed frames) are marked on the position slider.
//
// Threads: GUI thread only.

#include "recording/RecordingFrameReader.h"
#include "recording/RecordingInspector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

struct VideoPlayerState {
    bool open = false;
    std::string title;             // "Video Player", or with the file's name
    std::size_t index = 0;         // the frame shown, from 0
    std::size_t frames = 0;
    std::string positionText;      // "Frame 12 of 500"
    std::string timeText;          // "22:00:00.0550 - 22:00:00.0600 UTC, 2024-06-01"
    std::string recordText;        // "camera frame 12, GPS fix 3, 9 satellites"
    std::string gapText;           // "3 frames missed before this frame", or empty
    std::string message;           // why a file or a frame could not be read, else empty
    bool playing = false;
    bool playEnabled = false;
    bool pauseEnabled = false;
    bool stepBackEnabled = false;
    bool stepForwardEnabled = false;
    bool seekEnabled = false;
    uint16_t black = 0;
    uint16_t white = 65535;
    std::vector<double> gapMarks;  // 0..1 along the slider: frames after missed frames
};

class VideoPlayerModel {
public:
    static constexpr const char* kTitle = "Video Player";
    static constexpr const char* kOpenText = "Open...";
    static constexpr const char* kPlayText = "Play";
    static constexpr const char* kPauseText = "Pause";
    static constexpr const char* kStepBackText = "< Frame";
    static constexpr const char* kStepForwardText = "Frame >";
    static constexpr const char* kGoToText = "Go to";
    static constexpr const char* kGoToHint = "frame number or hh:mm:ss.ssss";
    static constexpr const char* kAutoLevelsText = "Auto";
    static constexpr double kDefaultFrameMs = 40.0;

    // False, with the state's message saying why; the recording shown before is closed.
    bool Open(const std::string& path);
    void Play();
    void Pause();
    void Step(int frames);
    void Seek(std::size_t index);
    // A frame number (from 1) or a UTC time of day "hh:mm:ss[.ssss]": the first frame that
    // starts then or later. False (the frame stays) for text that is neither or no frame.
    bool GoTo(const std::string& text);
    // The window's timer: while playing, moves on by the frames of `elapsedMs` at the
    // recording's own rate; stops at the last frame.
    void Advance(double elapsedMs);

    // The stretch: levels set by hand, or taken from the frame (the darkest and brightest
    // thousandth left out) for every frame shown from now on.
    void SetLevels(uint16_t black, uint16_t white);
    void SetAutoLevels();

    VideoPlayerState State() const;
    int Width() const { return reader_.Width(); }
    int Height() const { return reader_.Height(); }
    const std::vector<uint16_t>& Pixels() const { return pixels_; }
    // The frame stretched to 8 bits, width x height, and its histogram in 256 bins.
    std::vector<uint8_t> Picture() const;
    std::array<uint32_t, 256> Histogram() const;
    // The frames' timing as the inspection read it.
    const std::optional<InspectedRecording>& Recording() const { return recording_; }
    double FrameMs() const { return frameMs_; }

private:
    void Show(std::size_t index);
    void ApplyAutoLevels();

    RecordingFrameReader reader_;
    std::optional<InspectedRecording> recording_;
    TimelineFindings findings_;
    std::string path_;
    std::size_t index_ = 0;
    std::vector<uint16_t> pixels_;
    bool playing_ = false;
    double frameMs_ = kDefaultFrameMs;
    double pendingMs_ = 0.0;
    bool autoLevels_ = true;
    uint16_t black_ = 0;
    uint16_t white_ = 65535;
    std::string message_;
};

}  // namespace orva
