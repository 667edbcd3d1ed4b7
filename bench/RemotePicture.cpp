// The remote page's live picture: what one picture costs the server's thread (stretch,
// scale, JPEG) at the sizes the page asks for, and what the frame path pays to hand a
// frame over (the copy).

#include "remote/RemotePicture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

orva::RemotePicture StarField(int width, int height) {
    orva::RemotePicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    std::mt19937 random(7);
    std::normal_distribution<double> sky(1200.0, 40.0);
    for (uint16_t& v : p.pixels) v = static_cast<uint16_t>(sky(random));
    for (int s = 0; s < 200; ++s) p.pixels[random() % p.pixels.size()] = 50000;
    p.sequence = 1;
    return p;
}

void Jpeg(benchmark::State& state) {
    const orva::RemotePicture picture = StarField(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string jpeg = orva::RemotePictureEncoder::Jpeg(picture, static_cast<int>(state.range(2)));
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(Jpeg)->Args({1920, 1200, 640})->Args({1920, 1200, 1920})->Args({176, 128, 640})->Unit(benchmark::kMillisecond);

// The frame path's share: one frame copied into a picture.
void HandOver(benchmark::State& state) {
    const orva::RemotePicture frame = StarField(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto picture = std::make_shared<orva::RemotePicture>();
        picture->width = frame.width;
        picture->height = frame.height;
        picture->pixels.assign(frame.pixels.begin(), frame.pixels.end());
        benchmark::DoNotOptimize(picture->pixels.data());
    }
}
BENCHMARK(HandOver)->Args({1920, 1200})->Args({3072, 2048})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
