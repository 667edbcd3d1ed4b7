#include "photometry/LightCurveCsv.h"

#include "common/FileBytes.h"
#include "recording/RecordingTimeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orva {
namespace {

std::string Decimal(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// "12, 13, 20" (places from 1), "none".
std::string FrameList(const LightCurve& curve, bool (*flagged)(const LightCurvePoint&)) {
    std::string list;
    for (const LightCurvePoint& p : curve.points) {
        if (!flagged(p)) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(p.index + 1);
    }
    return list.empty() ? "none" : list;
}

}  // namespace

std::string LightCurveCsv::TimeOfDay(uint64_t ticks) {
    if (ticks == 0) return "00:00:00.0000";
    // "2024-06-01T22:00:00.0050000": the time of day to four decimals.
    return FormatTicks(ticks).substr(11, 13);
}

std::string LightCurveCsv::Text(const LightCurve& curve) {
    std::string text = "# ORVA Cam quick-look light curve\n";
    text += "# source: " + curve.source + "\n";
    std::string date = "unknown";
    for (const LightCurvePoint& p : curve.points) {
        if (p.HasTime()) {
            date = FormatTicks(p.startTicks).substr(0, 10);
            break;
        }
    }
    text += "# date: " + date + "\n";
    std::string apertures = "# apertures: radius " + Decimal(curve.radii.aperture, "%.1f") + " px, background annulus " +
                            Decimal(curve.radii.annulusInner, "%.1f") + "-" + Decimal(curve.radii.annulusOuter, "%.1f") +
                            " px";
    for (std::size_t i = 0; i < curve.startPositions.size(); ++i) {
        apertures += "; " + (i == 0 ? std::string("target") : "ref" + std::to_string(i)) + " at " +
                     Decimal(curve.startPositions[i].x, "%.1f") + "," + Decimal(curve.startPositions[i].y, "%.1f");
    }
    text += apertures + "\n";
    text += "# time stamps: GPS time of each exposure's start, from the recording\n";
    text += "# frames without a valid time stamp: " +
            FrameList(curve, [](const LightCurvePoint& p) { return !p.HasTime(); }) + "\n";
    text += "# frames whose time stamp is not after the frame before: " +
            FrameList(curve, [](const LightCurvePoint& p) { return p.outOfOrder; }) + "\n";
    text += "FrameNum,timeInfo,signal";
    for (std::size_t i = 1; i < curve.StarCount(); ++i) text += ",ref" + std::to_string(i);
    text += "\n";
    for (const LightCurvePoint& p : curve.points) {
        text += std::to_string(p.index + 1) + ",[" + TimeOfDay(p.startTicks) + "]";
        for (const TrackedStar& star : p.stars) text += "," + Decimal(star.measurement.signal, "%.2f");
        text += "\n";
    }
    return text;
}

bool LightCurveCsv::Write(const LightCurve& curve, const std::string& path, std::string& error) {
    if (FileBytes::Replace(path, Text(curve))) return true;
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
}

}  // namespace orva
