#pragma once
// Small frames of our own for the photometry tests: a flat background with optional row
// offsets, Gaussian stars of a known total signal, a little deterministic noise.

#include "photometry/PhotometryImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orva::test {

struct SyntheticSky {
    int width = 96;
    int height = 80;
    double background = 1000.0;
    std::vector<uint16_t> pixels;

    explicit SyntheticSky(int w = 96, int h = 80, double bg = 1000.0)
        : width(w), height(h), background(bg), pixels(static_cast<std::size_t>(w) * h, static_cast<uint16_t>(bg)) {}

    // A Gaussian star whose samples add up to `flux` (sigma in pixels), centred at x, y.
    void AddStar(double x, double y, double flux, double sigma = 1.2) {
        const double norm = flux / (2.0 * std::numbers::pi * sigma * sigma);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const double r2 = (i - x) * (i - x) + (j - y) * (j - y);
                if (r2 > 64.0 * sigma * sigma) continue;
                Add(i, j, norm * std::exp(-r2 / (2.0 * sigma * sigma)));
            }
        }
    }
    void AddRowOffset(int row, double offset) {
        for (int i = 0; i < width; ++i) Add(i, row, offset);
    }
    // +-amplitude, the same for the same seed.
    void AddNoise(uint32_t seed, double amplitude) {
        uint32_t s = seed * 2654435761u + 1;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                s = s * 1664525u + 1013904223u;
                Add(i, j, ((s >> 8) / double(1u << 24) * 2.0 - 1.0) * amplitude);
            }
        }
    }
    void Add(int x, int y, double value) {
        uint16_t& p = pixels[static_cast<std::size_t>(y) * width + x];
        p = static_cast<uint16_t>(std::lround(std::clamp(p + value, 0.0, 65535.0)));
    }
    PhotometryImage Image() const { return {pixels, width, height}; }
};

}  // namespace orva::test
