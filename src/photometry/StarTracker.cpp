#include "photometry/StarTracker.h"

#include "photometry/StarCentroid.h"

#include <algorithm>

namespace orva {
namespace {

// A star counts as seen well at half its usual signal or more; the usual signal follows
// slow changes (haze, altitude) over a few dozen frames.
constexpr double kTrustedFraction = 0.5;
constexpr double kLevelWeight = 0.05;

}  // namespace

StarTracker::StarTracker(std::vector<ImagePoint> stars, std::optional<ApertureRadii> radii, double searchRadius)
    : givenRadii_(radii), radii_(radii.value_or(ApertureRadii{})), searchRadius_(searchRadius) {
    if (stars.size() > static_cast<std::size_t>(kMaxComparisons) + 1) stars.resize(kMaxComparisons + 1);
    start_ = stars;
    last_ = std::move(stars);
}

void StarTracker::Settle(const PhotometryImage& image) {
    settled_ = true;
    for (std::size_t i = 0; i < start_.size(); ++i) {
        const ApertureMeasurement m = AperturePhotometry::Measure(image, start_[i], radii_, scratch_);
        if (const auto found = StarCentroid::Find(image, start_[i], searchRadius_, radii_.aperture, m.background, m.noise)) {
            start_[i] = *found;
        }
        if (i == 0) {
            fwhm_ = StarCentroid::Fwhm(image, start_[0], radii_.annulusInner, m.background);
        }
    }
    if (!givenRadii_ && fwhm_) radii_ = ApertureRadii::ForFwhm(*fwhm_);
    last_ = start_;
}

std::optional<ImagePoint> StarTracker::ComparisonShift(const PhotometryImage& image, std::vector<TrackedStar>& out) {
    double sx = 0.0;
    double sy = 0.0;
    int found = 0;
    for (std::size_t i = 1; i < start_.size(); ++i) {
        const ApertureMeasurement m = AperturePhotometry::Measure(image, last_[i], radii_, scratch_);
        const auto at = StarCentroid::Find(image, last_[i], searchRadius_, radii_.aperture, m.background, m.noise);
        out[i].found = at.has_value();
        if (!at) continue;
        last_[i] = *at;
        sx += at->x - start_[i].x;
        sy += at->y - start_[i].y;
        ++found;
    }
    if (found == 0) return std::nullopt;
    const ImagePoint shift{sx / found, sy / found};
    // A comparison star lost in this frame moves with the others.
    for (std::size_t i = 1; i < start_.size(); ++i) {
        if (!out[i].found) last_[i] = {start_[i].x + shift.x, start_[i].y + shift.y};
    }
    return shift;
}

std::vector<TrackedStar> StarTracker::Step(const PhotometryImage& image) {
    std::vector<TrackedStar> out(start_.size());
    if (start_.empty()) return out;
    if (!settled_) Settle(image);

    const std::optional<ImagePoint> shift = ComparisonShift(image, out);
    ImagePoint predicted = last_[0];
    if (shift) predicted = {start_[0].x + shift->x + targetOffset_.x, start_[0].y + shift->y + targetOffset_.y};

    // With comparisons to steer it the target is looked for close to where they put it;
    // alone, as far as any star is.
    const double search = shift ? radii_.aperture : searchRadius_;
    const ApertureMeasurement around = AperturePhotometry::Measure(image, predicted, radii_, scratch_);
    const auto seen = StarCentroid::Find(image, predicted, search, radii_.aperture, around.background, around.noise);
    TrackedStar& target = out[0];
    if (seen) {
        const ApertureMeasurement m = AperturePhotometry::Measure(image, *seen, radii_, scratch_);
        if (!targetLevel_ || m.signal >= kTrustedFraction * *targetLevel_) {
            target = {*seen, m, true};
            targetLevel_ = targetLevel_ ? *targetLevel_ + kLevelWeight * (m.signal - *targetLevel_) : m.signal;
            if (shift) targetOffset_ = {seen->x - start_[0].x - shift->x, seen->y - start_[0].y - shift->y};
        }
    }
    if (!target.found) target = {predicted, around, false};
    last_[0] = target.position;

    for (std::size_t i = 1; i < start_.size(); ++i) {
        out[i].position = last_[i];
        out[i].measurement = AperturePhotometry::Measure(image, last_[i], radii_, scratch_);
    }
    return out;
}

}  // namespace orva
