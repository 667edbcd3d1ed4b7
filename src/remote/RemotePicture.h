#pragma once
// The live picture as the remote page gets it: a copy of one calibrated frame (taken on
// the frame path at most twice a second), stretched for display as the live view
// stretches a picture nobody has set levels for, scaled down and encoded as JPEG on the
// server's threads.
//
// The pixel work is pure; a picture is immutable once made, shared between threads.

#include "common/UtcTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

struct RemotePicture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;  // width x height, row by row
    uint64_t sequence = 0;         // counts pictures from 1
    // The frame's camera status.
    bool gpsFix = false;
    int satellites = 0;
    std::optional<int> temperatureC;
    std::optional<UtcDateTime> exposureStartUtc;
};

class RemotePictureEncoder {
public:
    static constexpr int kMinSize = 64;
    static constexpr int kMaxSize = 1920;
    static constexpr int kDefaultSize = 640;
    static constexpr int kHistogramBins = 256;

    struct Levels {
        int background = 0;
        int white = 65535;
    };
    // The display levels of the picture (see DisplayStretch::StarFieldLevels).
    static Levels LevelsOf(const RemotePicture& picture);
    // The grey picture, its longest side at most `size` pixels, as a JPEG file; empty when
    // the picture is empty or the encoder failed.
    static std::string Jpeg(const RemotePicture& picture, int size);
    // {"bins":[256 counts over 0..65535],"background":B,"white":W}
    static std::string HistogramJson(const RemotePicture& picture);
};

}  // namespace orva
