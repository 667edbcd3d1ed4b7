#pragma once
// "orvacam-cli serve": the headless station with its remote page and JSON API, for a
// station without a screen. Connects the camera, starts its stream, serves on --listen
// (default 127.0.0.1:8642; any other address only when asked for) and prints the page's
// link with its access token; runs until Ctrl+C or SIGTERM, which closes a recording the
// page started.
//
// Threads: the main thread drives the station (the GUI thread's role).

#include <string>
#include <vector>

namespace orva {

class CliServeCommand {
public:
    static constexpr const char* kUsage =
        "serve [--listen ADDRESS:PORT] [--camera sim|LINK] [--mode INDEX] [--exposure MS] [--gain INDEX] [--out DIR]";
    // The exit code: 0 stopped, 1 failed (no camera, the address taken), 2 wrong options,
    // 3 the station is busy.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace orva
