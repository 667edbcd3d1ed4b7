#pragma once
// The light curve of a whole recording in any of the station's formats (SER, ADV raw or
// LAGARITH16, a FITS image or a folder of them), read through the recording inspection:
// every frame with the time stamps and frame number the file gives it. A compressed ADV
// file is decoded on every core while the photometry follows on the calling thread.
//
// Threads: any; one call at a time per object (there is no state between calls).

#include "photometry/LightCurve.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

class RecordingLightCurve {
public:
    // `stars`: the target first, then up to three comparisons, in image pixels. Nothing,
    // with `error` set to one line, when the recording cannot be read or a star lies
    // outside its frames.
    static std::optional<LightCurve> Build(const std::string& path, const std::vector<ImagePoint>& stars,
                                           const std::optional<ApertureRadii>& radii, std::string& error);
};

}  // namespace orva
