#include "CliLightCurveCommand.h"

#include "CliExit.h"
#include "common/CommandLine.h"
#include "photometry/LightCurveCsv.h"
#include "photometry/LightCurvePlot.h"
#include "photometry/OccultationQuickLook.h"
#include "photometry/PngFile.h"
#include "photometry/RecordingLightCurve.h"
#include "photometry/StarTracker.h"

#include <cstdio>
#include <filesystem>

namespace orva {
namespace {

constexpr const char* kCommand = "orvacam-cli lightcurve";

// "X,Y" in image pixels.
std::optional<ImagePoint> ParsePosition(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto x = CommandLine::ParseDecimal(std::string_view(text).substr(0, comma), 0.0, 100000.0);
    const auto y = CommandLine::ParseDecimal(std::string_view(text).substr(comma + 1), 0.0, 100000.0);
    if (!x || !y) return std::nullopt;
    return ImagePoint{*x, *y};
}

// Beside the recording, named after it: "rec.ser" gives "rec.lightcurve.csv"; a folder
// of FITS images "folder.lightcurve.csv" beside it.
std::string BesideRecording(const std::string& path, const char* extension) {
    std::filesystem::path p(path);
    while (!p.empty() && !p.has_filename()) p = p.parent_path();  // "folder/" names the folder
    p.replace_extension();
    return p.string() + ".lightcurve" + extension;
}

std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return text;
}

}  // namespace

int CliLightCurveCommand::Run(const std::vector<std::string>& args) {
    std::string error;
    const auto line = CommandLine::Parse(
        args, {{"target"}, {"comparison", true, true}, {"radius"}, {"csv"}, {"png"}}, 1, error);
    if (!line) return CliExit::Usage(kCommand, error);
    if (line->Operands().empty()) return CliExit::Usage(kCommand, "a recording FILE is required");
    if (!line->Has("target")) return CliExit::Usage(kCommand, "option '--target' is required");
    std::vector<ImagePoint> stars;
    const auto target = ParsePosition(*line->Value("target"));
    if (!target) return CliExit::Usage(kCommand, "--target takes X,Y in image pixels, such as 88,64");
    stars.push_back(*target);
    const std::vector<std::string> comparisons = line->Values("comparison");
    if (comparisons.size() > static_cast<std::size_t>(StarTracker::kMaxComparisons)) {
        return CliExit::Usage(kCommand, "at most three comparison stars");
    }
    for (const std::string& text : comparisons) {
        const auto at = ParsePosition(text);
        if (!at) return CliExit::Usage(kCommand, "--comparison takes X,Y in image pixels, such as 40,30");
        stars.push_back(*at);
    }
    std::optional<ApertureRadii> radii;
    if (const auto text = line->Value("radius")) {
        const auto r = CommandLine::ParseDecimal(*text, 1.0, 50.0);
        if (!r) return CliExit::Usage(kCommand, "--radius takes the aperture's radius in pixels, 1 to 50");
        radii = ApertureRadii::ForAperture(*r);
    }

    const std::string& path = line->Operands().front();
    const auto curve = RecordingLightCurve::Build(path, stars, radii, error);
    if (!curve) return CliExit::Failure(kCommand, error);
    const auto event = OccultationQuickLook::Find(*curve);

    std::printf("light curve: %zu frames of %s\n", curve->points.size(), path.c_str());
    std::string where;
    for (std::size_t i = 0; i < curve->startPositions.size(); ++i) {
        where += (i == 0 ? "target" : ", ref" + std::to_string(i)) + std::string(" at ") +
                 Decimal(curve->startPositions[i].x) + "," + Decimal(curve->startPositions[i].y);
        if (i == 0 && curve->targetFwhm) where += " (FWHM " + Decimal(*curve->targetFwhm) + " px)";
    }
    std::printf("%s\n", where.c_str());
    std::printf("aperture radius %s px, background annulus %s-%s px\n", Decimal(curve->radii.aperture).c_str(),
                Decimal(curve->radii.annulusInner).c_str(), Decimal(curve->radii.annulusOuter).c_str());
    std::size_t withoutTime = 0;
    std::size_t outOfOrder = 0;
    for (const LightCurvePoint& p : curve->points) {
        withoutTime += !p.HasTime();
        outOfOrder += p.outOfOrder;
    }
    if (withoutTime > 0) std::printf("frames without a valid time stamp: %zu\n", withoutTime);
    if (outOfOrder > 0) std::printf("frames whose time stamp is not after the frame before: %zu\n", outOfOrder);
    for (const std::string& text : OccultationQuickLook::Describe(*curve, event)) std::printf("%s\n", text.c_str());

    const std::string csv = line->Value("csv").value_or(BesideRecording(path, ".csv"));
    const std::string png = line->Value("png").value_or(BesideRecording(path, ".png"));
    if (!LightCurveCsv::Write(*curve, csv, error)) return CliExit::Failure(kCommand, error);
    std::printf("written: %s\n", csv.c_str());
    if (!PngFile::Write(LightCurvePlot::Draw(*curve, event), png, error)) return CliExit::Failure(kCommand, error);
    std::printf("written: %s\n", png.c_str());
    std::fflush(stdout);
    return CliExit::kDone;
}

}  // namespace orva
