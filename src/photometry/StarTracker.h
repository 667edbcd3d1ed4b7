#pragma once
// Follows the target star and up to three comparison stars from frame to frame and
// measures each in its aperture. Every star is found again near where it was (a drifting
// telescope moves them all). The target's own centroid is trusted only while its signal
// is at least half its usual level: while it is faint or gone (the occultation) its
// aperture is steered by the comparison stars, keeping the offset it had from them when it
// was last seen well, or stays where it was without comparisons.
//
// The first frame settles the positions (the clicks may be a pixel or two off) and, when
// no radii are given, the apertures from the target's measured width.
//
// Threads: one thread at a time.

#include "photometry/AperturePhotometry.h"
#include "photometry/PhotometryImage.h"

#include <optional>
#include <vector>

namespace orva {

struct TrackedStar {
    ImagePoint position;
    ApertureMeasurement measurement;
    bool found = false;  // its own centroid placed the aperture in this frame
};

class StarTracker {
public:
    static constexpr int kMaxComparisons = 3;
    static constexpr double kDefaultSearchRadius = 6.0;

    // `stars`: the target first, then the comparisons (extra ones are ignored).
    explicit StarTracker(std::vector<ImagePoint> stars, std::optional<ApertureRadii> radii = std::nullopt,
                         double searchRadius = kDefaultSearchRadius);

    // The stars in this frame, in the order given.
    std::vector<TrackedStar> Step(const PhotometryImage& image);

    // Known after the first frame.
    const ApertureRadii& Radii() const { return radii_; }
    std::optional<double> TargetFwhm() const { return fwhm_; }
    std::size_t StarCount() const { return start_.size(); }

private:
    void Settle(const PhotometryImage& image);
    // Where the comparison stars moved since the start, on average; nothing when none was found.
    std::optional<ImagePoint> ComparisonShift(const PhotometryImage& image, std::vector<TrackedStar>& out);

    std::vector<ImagePoint> start_;
    std::vector<ImagePoint> last_;
    std::optional<ApertureRadii> givenRadii_;
    ApertureRadii radii_;
    double searchRadius_;
    std::optional<double> fwhm_;
    bool settled_ = false;
    // The target less where the comparison shift puts its start, when last seen well.
    ImagePoint targetOffset_;
    std::optional<double> targetLevel_;  // its usual signal
    std::vector<uint16_t> scratch_;
};

}  // namespace orva
