// The pixel comparison the poll worker runs on the map region at every poll, on a still picture
// (the usual case, and the slowest: every pixel is compared), for a small and a large region.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tracker/map_watch.h"

namespace {

// Light strokes on a dark plate, like a map name on the minimap.
ocr::RgbImage name_picture(int width, int height) {
    ocr::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 26);
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            if ((x / 3 + y) % 4 == 0) {
                std::uint8_t* px = image.at(x, y);
                px[0] = px[1] = px[2] = 238;
            }
        }
    }
    return image;
}

void BM_ObserveStillPicture(benchmark::State& state) {
    const ocr::RgbImage picture =
        name_picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    tracker::MapWatch watch;
    double now = 0.0;
    watch.observe(picture, now);
    for (auto _ : state) {
        now += 1.0;
        benchmark::DoNotOptimize(watch.observe(picture, now));
    }
}
// 215 x 18: the simulator's map name at 1366 x 768; 600 x 40: a generous region on a large screen.
BENCHMARK(BM_ObserveStillPicture)->Args({215, 18})->Args({600, 40})->Unit(benchmark::kMicrosecond);

void BM_SamePicture(benchmark::State& state) {
    const ocr::RgbImage a = name_picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const ocr::RgbImage b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker::same_picture(a, b));
    }
}
BENCHMARK(BM_SamePicture)->Args({215, 18})->Args({600, 40})->Unit(benchmark::kMicrosecond);

void BM_BlankPicture(benchmark::State& state) {
    const ocr::RgbImage a = name_picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker::blank_picture(a));
    }
}
BENCHMARK(BM_BlankPicture)->Args({215, 18})->Args({600, 40})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
