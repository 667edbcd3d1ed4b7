#include "CliServeCommand.h"

#include "CliCamerasCommand.h"
#include "CliExit.h"
#include "CliPlateSolve.h"
#include "CliSession.h"
#include "CliSignals.h"
#include "CliStation.h"
#include "CliStationLock.h"
#include "CliStationLoop.h"
#include "common/AppPaths.h"
#include "common/CommandLine.h"
#include "remote/RemoteListen.h"

#include <cstdio>

namespace orva {

namespace {

constexpr const char* kCommand = "orvacam-cli serve";

struct ServeOptions {
    RemoteListen listen;
    CliCameraSettings camera;
    std::optional<std::string> out;
};

std::optional<ServeOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    static const std::vector<CommandLineOption> kOptions = {
        {"listen"}, {"camera"}, {"mode"}, {"exposure"}, {"gain"}, {"out"}, {"sim-utc"},
    };
    const auto line = CommandLine::Parse(args, kOptions, 0, error);
    if (!line) return std::nullopt;
    ServeOptions o;
    if (const auto listen = line->Value("listen")) {
        const auto parsed = RemoteListen::Parse(*listen, error);
        if (!parsed) return std::nullopt;
        o.listen = *parsed;
    }
    if (!CliPlateSolve::CameraOptions(*line, o.camera, error) ||
        !CliCamerasCommand::VideoModeOptions(*line, o.camera.camera, error)) {
        return std::nullopt;
    }
    o.out = line->Value("out");
    return o;
}

}  // namespace

int CliServeCommand::Run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = ParseOptions(args, error);
    if (!options) return CliExit::Usage(kCommand, error);
    CliStationLock lock(kCommand);
    if (!lock.Take()) return CliExit::kStationBusy;
    CliSession session;
    Settings& settings = session.GetSettings();
    if (options->out) {
        if (!AppPaths::EnsureDirectory(*options->out)) {
            return CliExit::Failure(kCommand, *options->out + ": the folder cannot be created");
        }
        // For this run only; the settings file is not written.
        settings.SerDirectory = settings.AdvDirectory = settings.FitsDirectory = *options->out;
    }
    CliSignals::InstallStopHandler();
    CliStation station(options->camera, SimFaultPlan{}, kCommand);
    Station& core = station.Core();
    if (!core.Events().Load()) {
        return CliExit::Failure(kCommand, "the event store in " + AppPaths::DataDirectory() + " cannot be read");
    }
    if (!CliPlateSolve::StartCamera(station, error)) return CliExit::Failure(kCommand, error.empty() ? "no camera" : error);
    if (!core.Remote().Start(options->listen, error)) return CliExit::Failure(kCommand, error);
    if (!options->listen.IsLoopback()) {
        std::fprintf(stderr, "%s: listening on %s: anyone on the network who has the link controls this station\n",
                     kCommand, options->listen.Text().c_str());
    }
    std::printf("Remote station page: %s\n", core.Remote().Link().c_str());
    std::fflush(stdout);
    CliStationLoop loop(core);
    while (!CliSignals::StopRequested()) loop.Step();
    core.Shutdown();  // closes a recording the page started
    return 0;
}

}  // namespace orva
