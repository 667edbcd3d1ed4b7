#pragma once
// What the remote page shows of the station, gathered on the station's thread and written
// as the JSON of GET /api/status and GET /api/events (see docs/remote-api.md).

#include "common/UtcTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

struct RemoteEvent {
    std::string title;
    UtcDateTime utc;
    int64_t countdownSec = 0;
    std::optional<double> raHours;
    std::optional<double> decDegrees;
};

struct RemoteStatus {
    UtcDateTime utc;
    struct Camera {
        bool connected = false;
        std::string model;
        std::string mode;
        int modeIndex = 0;
        double exposureMs = 0.0;
        std::string gain;
        int gainIndex = 0;
        std::optional<int> temperatureC;
        bool streaming = false;
        int32_t frame = 0;
        int64_t missedFrames = 0;
    } camera;
    struct Gps {
        bool fix = false;
        int satellites = 0;
        std::optional<UtcDateTime> lastFrameUtc;
    } gps;
    struct Recording {
        std::string state = "idle";  // "idle", "recording", "stopping"
        std::string file;
        int64_t frames = 0;
        int64_t missed = 0;
        double durationSec = 0.0;
    } recording;
    struct Disk {
        std::optional<uint64_t> freeBytes;
        std::optional<int64_t> secondsLeft;
        bool low = false;
    } disk;
    std::optional<RemoteEvent> nextEvent;
    struct Night {
        bool running = false;
        std::string text;
    };
    std::optional<Night> night;

    std::string Json() const;
    static std::string EventsJson(const std::vector<RemoteEvent>& events);
    // "2026-12-12T21:04:05.123Z"
    static std::string IsoText(const UtcDateTime& utc);
};

}  // namespace orva
