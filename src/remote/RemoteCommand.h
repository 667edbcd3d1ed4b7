#pragma once
// A state-changing request of the remote page, as the station carries it out on its own
// thread.

#include <optional>
#include <string>

namespace orva {

struct RemoteCommand {
    enum class Kind { RecordStart, RecordStop, StreamStart, StreamStop, Camera, NightStart, NightStop };

    Kind kind = Kind::RecordStop;
    std::string format;  // RecordStart: "ser", "adv" or "fits"
    // Camera: only what the request names.
    std::optional<double> exposureMs;
    std::optional<int> gainIndex;
    std::optional<int> modeIndex;
};

// What the station answers: an HTTP status and a JSON body.
struct RemoteCommandResult {
    int status = 200;
    std::string json;
};

}  // namespace orva
