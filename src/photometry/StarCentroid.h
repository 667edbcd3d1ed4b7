#pragma once
// Finds a star near a guess: the brightest 3 x 3 patch within the search radius, then the
// centroid of the light above the background around it, refined twice. A patch that does
// not stand out from the background noise is no star (nothing is returned), so that an
// aperture is never dragged onto noise while its star is hidden.
//
// Pure functions; any thread.

#include "photometry/PhotometryImage.h"

#include <optional>

namespace orva {

class StarCentroid {
public:
    // How far the brightest patch must stand above the background, in deviations of one
    // pixel's noise (the patch sums nine pixels: its own deviation is three of them).
    static constexpr double kDetectionSigma = 5.0;

    // `background` and `noise` per pixel, as the star's annulus gives them; `radius` is
    // the centroid's reach around the brightest patch.
    static std::optional<ImagePoint> Find(const PhotometryImage& image, ImagePoint guess, double searchRadius,
                                            double radius, double background, double noise);

    // The full width at half maximum of the star at `at`, in pixels, from the area its
    // light covers at half its peak; nothing for no star there.
    static std::optional<double> Fwhm(const PhotometryImage& image, ImagePoint at, double radius, double background);
};

}  // namespace orva
