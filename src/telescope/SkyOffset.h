#pragma once
// Distances and offsets between two places on the sky, as pointing and centring use them.
// Right ascension in hours, declination in degrees.

#include <string>

namespace orva {

struct SkyPosition {
    double raHours = 0.0;
    double decDegrees = 0.0;
};

class SkyOffset {
public:
    // Great-circle distance in arc seconds.
    static double ArcsecApart(const SkyPosition& a, const SkyPosition& b);
    // The offset from `from` to `to`: total, RA (on the sky, east positive) and Dec, in arc
    // seconds, as "12.3\" (RA +10.0\", Dec -7.2\")".
    static std::string Text(const SkyPosition& from, const SkyPosition& to);
    // Where to send the mount so that the picture lands on `target`: the mount lands where
    // it believes the aim is, the picture shows where it truly points (`solved`), so the
    // mount's own position plus the missing offset. RA wraps the short way across 0h.
    static SkyPosition CorrectedAim(const SkyPosition& mount, const SkyPosition& solved, const SkyPosition& target);
};

}  // namespace orva
