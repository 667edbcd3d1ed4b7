#pragma once
// One frame's samples as the photometry reads them: width x height 16-bit samples, top
// row first. Pixel (x, y) covers x - 0.5 .. x + 0.5 and y - 0.5 .. y + 0.5, so a star's
// position is its centre in these coordinates.
//
// A view: the samples belong to the caller and must outlive it.

#include <cstdint>
#include <span>

namespace orva {

struct PhotometryImage {
    std::span<const uint16_t> pixels;
    int width = 0;
    int height = 0;

    uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A place in the image, in pixels (a star's centre).
struct ImagePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ImagePoint&) const = default;
};

}  // namespace orva
