#pragma once
// A small ADV recording of ours for the player's tests: 32 x 8 frames of camera frames 1,
// 2, 3, 7, 8 and 9 (frames 4 to 6 were missed), frame n exposed from 22:15:07.000 +
// (n - 1) x 40 ms for 40 ms on 2024-03-01 and filled with n x 100 (its first sample
// n x 100 + 50).

#include "common/SharedTelescopeState.h"
#include "processing/FrameTimestamp.h"
#include "recording/AdvWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orva::test {

inline constexpr int kGappedWidth = 32;
inline constexpr int kGappedHeight = 8;

inline BinaryOverlay GappedRecord(int32_t n) {
    BinaryOverlay o;
    o.Valid = true;
    o.FrameNr = n;
    const int start = 7000 + 40 * (n - 1);
    const int end = start + 40;
    o.FromTime = {2024, 3, 0, 1, 22, 15, static_cast<uint16_t>(start / 1000), static_cast<uint16_t>(start % 1000)};
    o.ToTime = {2024, 3, 0, 1, 22, 15, static_cast<uint16_t>(end / 1000), static_cast<uint16_t>(end % 1000)};
    o.ExposureNs = 40000000;
    return o;
}

inline std::string WriteGappedAdv(const TempDir& dir) {
    const std::string path = dir.File("rec.adv");
    SharedTelescopeState telescope;
    AdvWriter writer(telescope);
    EXPECT_TRUE(writer.OpenRecording(path, kGappedWidth, kGappedHeight, 16, {}, false));
    EXPECT_TRUE(writer.StartRecording(nullptr));
    for (const int n : {1, 2, 3, 7, 8, 9}) {
        std::vector<uint16_t> pixels(kGappedWidth * kGappedHeight, static_cast<uint16_t>(n * 100));
        pixels[0] = static_cast<uint16_t>(n * 100 + 50);
        const BinaryOverlay o = GappedRecord(n);
        EXPECT_TRUE(writer.AddFrame(pixels.data(), pixels.size() * 2, FrameTimestampTicks(o.FromTime), o));
    }
    EXPECT_TRUE(writer.StopRecording());
    return path;
}

}  // namespace orva::test
