#include "telescope/SkyOffset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orva {
namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;

}  // namespace

double SkyOffset::ArcsecApart(const SkyPosition& a, const SkyPosition& b) {
    constexpr double d = kRadiansPerDegree;
    const double c = std::sin(a.decDegrees * d) * std::sin(b.decDegrees * d) +
                     std::cos(a.decDegrees * d) * std::cos(b.decDegrees * d) * std::cos((a.raHours - b.raHours) * 15.0 * d);
    return std::acos(std::clamp(c, -1.0, 1.0)) / d * 3600.0;
}

std::string SkyOffset::Text(const SkyPosition& from, const SkyPosition& to) {
    const double ra = std::remainder((to.raHours - from.raHours) * 15.0, 360.0) * 3600.0 *
                      std::cos((from.decDegrees + to.decDegrees) / 2.0 * kRadiansPerDegree);
    const double dec = (to.decDegrees - from.decDegrees) * 3600.0;
    char text[128];
    std::snprintf(text, sizeof text, "%.1f\" (RA %+.1f\", Dec %+.1f\")", ArcsecApart(from, to), ra, dec);
    return text;
}

SkyPosition SkyOffset::CorrectedAim(const SkyPosition& mount, const SkyPosition& solved, const SkyPosition& target) {
    return {std::fmod(mount.raHours + std::remainder((target.raHours - solved.raHours) * 15.0, 360.0) / 15.0 + 24.0, 24.0),
            std::clamp(mount.decDegrees + (target.decDegrees - solved.decDegrees), -90.0, 90.0)};
}

}  // namespace orva
