#pragma once
// An RGB picture as PNG bytes (libpng), and written as a file that is replaced whole or
// left as it was.
//
// Any thread.

#include "photometry/LightCurvePlot.h"

#include <string>

namespace orva {

class PngFile {
public:
    // Empty when libpng fails.
    static std::string Encode(const RgbImage& image);
    // False, with `error` saying why, when the file could not be written.
    static bool Write(const RgbImage& image, const std::string& path, std::string& error);
};

}  // namespace orva
