#pragma once
// Aperture photometry of one star in one frame: the samples whose centres lie within the
// aperture's radius are summed, the background is a robust estimate from the annulus
// around it (the median, then the mean of the samples within three deviations of it, so
// that a star or a hot pixel in the annulus does not lift it), and the signal is the sum
// less the background of every aperture pixel, each row's background taken from the
// annulus pixels of its own row (the sensor's row noise).
//
// Pure functions of their input; any thread. The scratch vector only spares an
// allocation per call.

#include "photometry/PhotometryImage.h"

#include <cstdint>
#include <vector>

namespace orva {

struct ApertureRadii {
    double aperture = 4.0;
    double annulusInner = 7.0;
    double annulusOuter = 11.0;
    bool operator==(const ApertureRadii&) const = default;

    // Radii for a star of the given full width at half maximum: an aperture that holds
    // nearly all of its light, and an annulus clear of its wings.
    static ApertureRadii ForFwhm(double fwhm);
    // An aperture of the given radius, with the annulus ForFwhm would give it.
    static ApertureRadii ForAperture(double radius);
};

struct ApertureMeasurement {
    double signal = 0.0;      // sum less background, counts
    double sum = 0.0;         // of the aperture's samples
    double background = 0.0;  // per pixel
    double noise = 0.0;       // the background's deviation per pixel (robust)
    int pixels = 0;           // in the aperture
    int backgroundPixels = 0;
    bool complete = true;     // the whole aperture and annulus lie within the image
};

class AperturePhotometry {
public:
    static ApertureMeasurement Measure(const PhotometryImage& image, ImagePoint at, const ApertureRadii& radii,
                                       std::vector<uint16_t>& scratch);

    // Median and robust deviation (1.4826 x the median absolute deviation) of `values`,
    // whose order it changes; the mean of the values within three deviations of the
    // median is returned as `clippedMean`. Zeros for no values.
    struct Robust {
        double median = 0.0;
        double deviation = 0.0;
        double clippedMean = 0.0;
    };
    static Robust RobustStatistics(std::vector<uint16_t>& values);
};

}  // namespace orva
