#include "remote/RemotePicture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <numeric>

namespace orva {
namespace {

RemotePicture StarField(int width, int height) {
    RemotePicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<std::size_t>(width) * height, 1000);
    for (int i = 0; i < width * height; i += 97) p.pixels[i] = static_cast<uint16_t>(1000 + (i % 500));
    p.pixels[static_cast<std::size_t>(height / 2) * width + width / 2] = 60000;  // a star
    p.sequence = 1;
    return p;
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;
};

Decoded Decode(const std::string& jpeg) {
    Decoded d;
    tjhandle h = tjInitDecompress();
    int subsampling = 0;
    int colours = 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    if (tjDecompressHeader3(h, bytes, jpeg.size(), &d.width, &d.height, &subsampling, &colours) == 0) {
        d.grey.resize(static_cast<std::size_t>(d.width) * d.height);
        if (tjDecompress2(h, bytes, jpeg.size(), d.grey.data(), d.width, 0, d.height, TJPF_GRAY, 0) != 0) d.grey.clear();
    }
    tjDestroy(h);
    return d;
}

TEST(RemotePictureEncoder, ScalesTheLongestSideDownAndStretchesTheSkyDark) {
    struct Case {
        int width, height, size, expectWidth, expectHeight;
    };
    const Case cases[] = {
        {1920, 1200, 640, 640, 400},
        {1920, 1200, 1920, 1920, 1200},
        {176, 128, 640, 176, 128},   // never scaled up
        {1920, 1200, 10, 64, 40},    // the smallest size is 64
        {1001, 99, 500, 333, 33},    // whole pixels averaged: 3 x 3 each
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(RemotePictureEncoder::Jpeg(StarField(c.width, c.height), c.size));
        EXPECT_EQ(d.width, c.expectWidth) << c.width << "x" << c.height << " at " << c.size;
        EXPECT_EQ(d.height, c.expectHeight) << c.width << "x" << c.height << " at " << c.size;
    }
    const Decoded full = Decode(RemotePictureEncoder::Jpeg(StarField(640, 400), 640));
    ASSERT_EQ(full.grey.size(), 640u * 400u);
    EXPECT_LT(full.grey[10], 60);                   // the sky
    EXPECT_GT(full.grey[200 * 640 + 320], 200);     // the star
}

TEST(RemotePictureEncoder, AnEmptyOrInconsistentPictureGivesNothing) {
    RemotePicture empty;
    EXPECT_EQ(RemotePictureEncoder::Jpeg(empty, 640), "");
    RemotePicture wrong = StarField(10, 10);
    wrong.pixels.pop_back();
    EXPECT_EQ(RemotePictureEncoder::Jpeg(wrong, 640), "");
}

TEST(RemotePictureEncoder, TheHistogramCountsEveryPixel) {
    const RemotePicture p = StarField(300, 200);
    const auto json = nlohmann::json::parse(RemotePictureEncoder::HistogramJson(p));
    const auto bins = json["bins"].get<std::vector<uint64_t>>();
    ASSERT_EQ(bins.size(), 256u);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), uint64_t{0}), 300u * 200u);
    EXPECT_EQ(bins[60000 >> 8], 1u);
    EXPECT_LT(json["background"].get<int>(), json["white"].get<int>());
}

}  // namespace
}  // namespace orva
