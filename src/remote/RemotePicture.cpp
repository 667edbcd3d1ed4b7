#include "remote/RemotePicture.h"

#include "display/DisplayStretch.h"

#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <memory>

namespace orva {

namespace {

constexpr int kJpegQuality = 80;

std::array<uint64_t, DisplayStretch::kBins> StretchBins(const RemotePicture& picture) {
    std::array<uint64_t, DisplayStretch::kBins> bins{};
    for (uint16_t v : picture.pixels) ++bins[v >> 6];
    return bins;
}

}  // namespace

RemotePictureEncoder::Levels RemotePictureEncoder::LevelsOf(const RemotePicture& picture) {
    const auto bins = StretchBins(picture);
    const auto levels = DisplayStretch::StarFieldLevels(bins.data());
    if (!levels) return {};
    return {levels->background, levels->white};
}

std::string RemotePictureEncoder::Jpeg(const RemotePicture& picture, int size) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        return {};
    }
    size = std::clamp(size, kMinSize, kMaxSize);
    const int longest = std::max(picture.width, picture.height);
    const int factor = (longest + size - 1) / size;  // whole pixels averaged, no resampling blur
    const int w = std::max(1, picture.width / factor);
    const int h = std::max(1, picture.height / factor);

    const Levels levels = LevelsOf(picture);
    StretchLevels stretch;
    stretch.background = levels.background;
    stretch.white = levels.white;
    auto table = std::make_unique<DisplayStretch::LookupTable>();
    DisplayStretch::CurveTable curve{};
    DisplayStretch::Build(stretch, *table, curve);

    std::vector<unsigned char> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const uint64_t count = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint64_t sum = 0;
            for (int dy = 0; dy < factor; ++dy) {
                const uint16_t* row = picture.pixels.data() + static_cast<std::size_t>(y * factor + dy) * picture.width;
                for (int dx = 0; dx < factor; ++dx) sum += row[x * factor + dx];
            }
            grey[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>((*table)[sum / count] & 0xFF);
        }
    }

    tjhandle handle = tjInitCompress();
    if (handle == nullptr) return {};
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int result = tjCompress2(handle, grey.data(), w, w, h, TJPF_GRAY, &jpeg, &jpegSize, TJSAMP_GRAY,
                                   kJpegQuality, 0);
    std::string out;
    if (result == 0 && jpeg != nullptr) out.assign(reinterpret_cast<const char*>(jpeg), jpegSize);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

std::string RemotePictureEncoder::HistogramJson(const RemotePicture& picture) {
    std::array<uint64_t, kHistogramBins> bins{};
    for (uint16_t v : picture.pixels) ++bins[v >> 8];
    const Levels levels = LevelsOf(picture);
    return nlohmann::ordered_json{{"bins", bins}, {"background", levels.background}, {"white", levels.white}}.dump();
}

}  // namespace orva
