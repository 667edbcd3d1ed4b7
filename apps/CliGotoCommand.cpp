#include "CliGotoCommand.h"

#include "CliCoordinates.h"
#include "CliExit.h"
#include "CliMount.h"
#include "CliPlateSolve.h"
#include "CliSession.h"
#include "CliSignals.h"
#include "CliStation.h"
#include "CliStationLoop.h"

#include "common/CommandLine.h"
#include "station/Station.h"
#include "station/TelescopeCentring.h"
#include "telescope/SkyOffset.h"

#include <cstdio>
#include <optional>

namespace orva {
namespace {

constexpr const char* kCommand = "orvacam-cli goto";

struct GotoOptions {
    double raHours = 0.0;
    double decDegrees = 0.0;
    bool center = false;
    double toleranceArcsec = CliGotoCommand::kDefaultToleranceArcsec;
    CliCameraSettings camera;
    CliSolveSettings solver;
    std::string server;
    std::string device;
};

std::optional<GotoOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    const auto line = CommandLine::Parse(args,
                                         {{"center", false, false}, {"tolerance"}, {"camera"}, {"strategy"}, {"scale"},
                                          {"indi"}, {"device"}, {"timeout"}, {"out"}, {"sim-utc"}, {"sim-pointing-error"}},
                                         2, error);
    if (!line) return std::nullopt;
    const auto& words = line->Operands();
    if (words.size() != 2) {
        error = "goto takes RA (hours, hh:mm:ss or decimal) and DEC (degrees, +dd:mm:ss or decimal)";
        return std::nullopt;
    }
    const auto ra = CliCoordinates::ParseRightAscensionHours(words[0]);
    const auto dec = CliCoordinates::ParseDeclinationDegrees(words[1]);
    if (!ra) {
        error = "RA '" + words[0] + "' is not hh:mm:ss or decimal hours below 24";
        return std::nullopt;
    }
    if (!dec) {
        error = "DEC '" + words[1] + "' is not +dd:mm:ss or decimal degrees within -90..+90";
        return std::nullopt;
    }
    GotoOptions o;
    o.raHours = *ra;
    o.decDegrees = *dec;
    o.center = line->Has("center");
    if (const auto tolerance = line->Value("tolerance")) {
        const auto value = CommandLine::ParseDecimal(*tolerance, 1.0, 3600.0);
        if (!value) {
            error = "--tolerance takes arc seconds, 1..3600";
            return std::nullopt;
        }
        o.toleranceArcsec = *value;
    }
    if (!CliPlateSolve::CameraOptions(*line, o.camera, error) || !CliPlateSolve::Options(*line, o.solver, error) ||
        !CliMount::ServerOption(*line, o.server, error)) {
        return std::nullopt;
    }
    o.device = line->Value("device").value_or("");
    return o;
}

class GotoRun {
public:
    GotoRun(const GotoOptions& options, Settings& settings)
        : o_(options),
          station_(options.camera, SimFaultPlan{}, kCommand),
          mount_(station_.Core(), settings, options.server, options.device),
          solver_(station_.Core(), options.solver) {}

    int Run();

private:
    int Center();

    const GotoOptions& o_;
    CliStation station_;
    CliMount mount_;
    CliPlateSolve solver_;
};

int GotoRun::Center() {
    std::string error;
    if (!CliPlateSolve::StartCamera(station_, error) || !solver_.Prepare(error)) return CliExit::Failure(kCommand, error);
    if (mount_.Worker().Parked()) return CliExit::Failure(kCommand, CliMount::kParked);
    TelescopeCentringOptions options = solver_.CentringOptions(o_.toleranceArcsec);
    options.tries = CliGotoCommand::kTries;
    options.slewLimit = CliMount::kDefaultSlewLimit;
    Station& station = station_.Core();
    TelescopeCentring centring(station.Tools(), station.GetClock(),
                               [this](std::string& e) { return solver_.Strategy(e); }, options);
    centring.Start(o_.raHours, o_.decDegrees);
    std::size_t printed = 0;
    std::string result;
    INightPointing::Status status = INightPointing::Status::Running;
    CliStationLoop::RunUntil(
        station,
        [&] {
            status = centring.Step(result);
            for (; printed < centring.Tries().size(); ++printed) {
                const TelescopeCentring::Try& t = centring.Tries()[printed];
                std::printf("try %zu centre: %s\n", printed + 1,
                            CliCoordinates::Format(t.centre.raHours, t.centre.decDegrees).c_str());
                std::printf("try %zu offset: %s\n", printed + 1,
                            SkyOffset::Text({o_.raHours, o_.decDegrees}, t.centre).c_str());
                std::fflush(stdout);
            }
            return status != INightPointing::Status::Running || CliSignals::StopRequested();
        },
        // Each step has a limit of its own.
        std::chrono::hours(24));
    if (status == INightPointing::Status::Running) {
        centring.Abort();
        return CliExit::Failure(kCommand, "stopped by the user");
    }
    if (status == INightPointing::Status::Failed) return CliExit::Failure(kCommand, result);
    std::printf("centred: within %.1f\" after %zu %s\n", o_.toleranceArcsec, centring.Tries().size(),
                centring.Tries().size() == 1 ? "try" : "tries");
    std::fflush(stdout);
    return CliExit::kDone;
}

int GotoRun::Run() {
    std::string error;
    if (!mount_.CreateDriver(error) || !mount_.Connect(error)) return CliExit::Failure(kCommand, error);
    if (o_.center) return Center();
    if (!mount_.Slew(o_.raHours, o_.decDegrees, CliMount::kDefaultSlewLimit, error)) {
        return CliExit::Failure(kCommand, error);
    }
    const SharedTelescopeState::Position p = mount_.Position();
    std::printf("arrived: %s\n", CliCoordinates::Format(p.rightAscensionHours, p.declinationDegrees).c_str());
    std::fflush(stdout);
    return CliExit::kDone;
}

}  // namespace

int CliGotoCommand::Run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = ParseOptions(args, error);
    if (!options) return CliExit::Usage(kCommand, error);
    CliSession session;
    CliSignals::InstallStopHandler();
    GotoRun run(*options, session.GetSettings());
    return run.Run();
}

}  // namespace orva
