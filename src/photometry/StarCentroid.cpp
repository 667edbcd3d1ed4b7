#include "photometry/StarCentroid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orva {
namespace {

// The centroid of the light above `floor` within `radius` of `at`; nothing without light.
std::optional<ImagePoint> Centroid(const PhotometryImage& image, ImagePoint at, double radius, double floor) {
    const int reach = static_cast<int>(std::ceil(radius));
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    const double radius2 = radius * radius;
    double sw = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            if (!image.Contains(x, y)) continue;
            const double dx = x - at.x;
            const double dy = y - at.y;
            if (dx * dx + dy * dy > radius2) continue;
            const double w = image.At(x, y) - floor;
            if (w <= 0.0) continue;
            sw += w;
            sx += w * x;
            sy += w * y;
        }
    }
    if (sw <= 0.0) return std::nullopt;
    return ImagePoint{sx / sw, sy / sw};
}

}  // namespace

std::optional<ImagePoint> StarCentroid::Find(const PhotometryImage& image, ImagePoint guess, double searchRadius,
                                               double radius, double background, double noise) {
    const int reach = static_cast<int>(std::ceil(searchRadius));
    const int gx = static_cast<int>(std::lround(guess.x));
    const int gy = static_cast<int>(std::lround(guess.y));
    const double search2 = searchRadius * searchRadius;
    double best = -1.0;
    ImagePoint peak = guess;
    for (int y = gy - reach; y <= gy + reach; ++y) {
        for (int x = gx - reach; x <= gx + reach; ++x) {
            const double dx = x - guess.x;
            const double dy = y - guess.y;
            if (dx * dx + dy * dy > search2 || !image.Contains(x - 1, y - 1) || !image.Contains(x + 1, y + 1)) continue;
            double patch = 0.0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) patch += image.At(x + i, y + j);
            }
            if (patch > best) {
                best = patch;
                peak = {static_cast<double>(x), static_cast<double>(y)};
            }
        }
    }
    if (best < 0.0 || best - 9.0 * background < kDetectionSigma * 3.0 * std::max(noise, 0.5)) return std::nullopt;
    // Light below two deviations above the background is mostly noise: it would pull the
    // centroid towards the middle of the circle.
    const double floor = background + 2.0 * noise;
    std::optional<ImagePoint> at = Centroid(image, peak, radius, floor);
    for (int pass = 0; pass < 2 && at; ++pass) {
        if (const auto refined = Centroid(image, *at, radius, floor)) at = refined;
    }
    return at;
}

std::optional<double> StarCentroid::Fwhm(const PhotometryImage& image, ImagePoint at, double radius,
                                         double background) {
    const int reach = static_cast<int>(std::ceil(radius));
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    if (!image.Contains(cx, cy)) return std::nullopt;
    double peak = 0.0;
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (image.Contains(x, y)) peak = std::max(peak, image.At(x, y) - background);
        }
    }
    if (peak <= 0.0) return std::nullopt;
    int area = 0;
    const double radius2 = radius * radius;
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const double dx = x - at.x;
            const double dy = y - at.y;
            if (dx * dx + dy * dy <= radius2 && image.Contains(x, y) && image.At(x, y) - background >= peak / 2.0) ++area;
        }
    }
    return 2.0 * std::sqrt(area / std::numbers::pi);
}

}  // namespace orva
