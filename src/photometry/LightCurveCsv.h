#pragma once
// The light curve as the occultation analysis programs read it: '#' header lines (the
// source, the date, the apertures, where the time stamps come from, the frames without a
// valid time stamp or out of order), the column header with FrameNum, then one row per
// frame in recording order: the frame's place (from 1), its exposure start as
// [hh:mm:ss.ssss] UTC, the target's signal and each comparison's, background subtracted.
// A frame without a time stamp keeps its row, with the time it carries.
//
// Pure functions, but for Write, which replaces the file whole or leaves it as it was.

#include "photometry/LightCurve.h"

#include <cstdint>
#include <string>

namespace orva {

class LightCurveCsv {
public:
    static std::string Text(const LightCurve& curve);
    // False, with `error` saying why, when the file could not be written.
    static bool Write(const LightCurve& curve, const std::string& path, std::string& error);

    // "22:00:00.0050" (100-microsecond digits, truncated); "00:00:00.0000" for no time.
    static std::string TimeOfDay(uint64_t ticks);
};

}  // namespace orva
