#include "ocr/capture.h"

#include <cstdlib>

#include <benchmark/benchmark.h>

// One EXP read's capture: the 228 x 15 EXP rectangle of a 1920 x 1080 game client, with the
// display opened and closed on every call as the poll worker does.
static void BM_CaptureExpRectangle(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    const config::Region exp_rect{846, 1052, 228, 15};
    for (auto _ : state) {
        auto image = ocr::capture_region(exp_rect);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_CaptureExpRectangle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
