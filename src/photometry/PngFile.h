#pragma once
// Writes an RGB picture as a PNG file (libpng), replacing the file whole or leaving it as
// it was.
//
// Any thread.

#include "photometry/LightCurvePlot.h"

#include <string>

namespace orva {

class PngFile {
public:
    // False, with `error` saying why, when the file could not be written.
    static bool Write(const RgbImage& image, const std::string& path, std::string& error);
};

}  // namespace orva
