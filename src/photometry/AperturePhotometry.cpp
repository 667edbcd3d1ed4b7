#include "photometry/AperturePhotometry.h"

#include <algorithm>
#include <cmath>

namespace orva {

ApertureRadii ApertureRadii::ForFwhm(double fwhm) {
    const double f = std::clamp(std::isfinite(fwhm) ? fwhm : 3.0, 1.0, 20.0);
    ApertureRadii r;
    r.aperture = std::max(2.5, 1.6 * f);
    r.annulusInner = r.aperture + std::max(2.0, f);
    r.annulusOuter = r.annulusInner + std::max(4.0, r.aperture);
    return r;
}

ApertureRadii ApertureRadii::ForAperture(double radius) {
    ApertureRadii r = ForFwhm(radius / 1.6);
    const double move = radius - r.aperture;
    r.aperture = radius;
    r.annulusInner += move;
    r.annulusOuter += move;
    return r;
}

AperturePhotometry::Robust AperturePhotometry::RobustStatistics(std::vector<uint16_t>& values) {
    Robust r;
    if (values.empty()) return r;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    r.median = values[middle];
    std::vector<uint16_t> deviations(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        deviations[i] = static_cast<uint16_t>(std::abs(static_cast<int>(values[i]) - static_cast<int>(r.median)));
    }
    std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(middle), deviations.end());
    // A flat background of integers can have a median deviation of 0: half a count then.
    r.deviation = 1.4826 * std::max(0.5, static_cast<double>(deviations[middle]));
    const double limit = 3.0 * r.deviation;
    double sum = 0.0;
    int count = 0;
    for (const uint16_t v : values) {
        if (std::abs(v - r.median) <= limit) {
            sum += v;
            ++count;
        }
    }
    r.clippedMean = count > 0 ? sum / count : r.median;
    return r;
}

ApertureMeasurement AperturePhotometry::Measure(const PhotometryImage& image, ImagePoint at,
                                                const ApertureRadii& radii, std::vector<uint16_t>& scratch) {
    ApertureMeasurement m;
    const double aperture2 = radii.aperture * radii.aperture;
    const double inner2 = radii.annulusInner * radii.annulusInner;
    const double outer2 = radii.annulusOuter * radii.annulusOuter;
    const int reach = static_cast<int>(std::ceil(radii.annulusOuter));
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    const auto visit = [&](auto&& aperturePixel, auto&& annulusPixel) {
        for (int y = cy - reach; y <= cy + reach; ++y) {
            const double dy = y - at.y;
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const double dx = x - at.x;
                const double d2 = dx * dx + dy * dy;
                if (d2 > outer2 || !image.Contains(x, y)) continue;
                if (d2 <= aperture2) {
                    aperturePixel(x, y);
                } else if (d2 >= inner2) {
                    annulusPixel(x, y);
                }
            }
        }
    };
    scratch.clear();
    visit([&](int x, int y) { m.sum += image.At(x, y), ++m.pixels; },
          [&](int x, int y) { scratch.push_back(image.At(x, y)); });
    m.complete = cy - reach >= 0 && cx - reach >= 0 && cy + reach < image.height && cx + reach < image.width;
    m.backgroundPixels = static_cast<int>(scratch.size());
    const Robust background = RobustStatistics(scratch);
    m.background = background.clippedMean;
    m.noise = background.deviation;

    // Sensors of this kind lift or lower whole rows a little (row noise); the background
    // of each aperture row is taken from the annulus pixels of the same row where there
    // are enough of them, so the row's offset is not counted as the star's light.
    const int rows = 2 * reach + 1;
    std::vector<double> rowSum(static_cast<std::size_t>(rows), 0.0);
    std::vector<int> rowCount(static_cast<std::size_t>(rows), 0);
    const double limit = 3.0 * background.deviation;
    visit([](int, int) {},
          [&](int x, int y) {
              const double v = image.At(x, y);
              if (std::abs(v - background.median) > limit) return;  // a star or a hot pixel
              const std::size_t row = static_cast<std::size_t>(y - (cy - reach));
              rowSum[row] += v;
              ++rowCount[row];
          });
    constexpr int kMinRowPixels = 4;
    double sky = 0.0;
    visit(
        [&](int, int y) {
            const std::size_t row = static_cast<std::size_t>(y - (cy - reach));
            sky += rowCount[row] >= kMinRowPixels ? rowSum[row] / rowCount[row] : m.background;
        },
        [](int, int) {});
    m.signal = m.sum - sky;
    return m;
}

}  // namespace orva
