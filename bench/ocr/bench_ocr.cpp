// One poll of the reading pipeline as the poll worker runs it, and each stage alone, on
// synthetic HUD captures of a 1920 x 1080 client (EXP 228 x 15, level 86 x 42).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/paths.h"
#include "ocr/debug_images.h"
#include "ocr/enlarge_threshold.h"
#include "ocr/image_ops.h"
#include "ocr/png_io.h"
#include "ocr/prepare_steps.h"
#include "ocr/preprocess.h"
#include "ocr/readers.h"
#include "ocr/run_steps.h"
#include "ocr/segment_spans.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"
#include "synthetic_hud.h"

namespace {

namespace fs = std::filesystem;

constexpr int CAPTURE_VARIANTS = 4;

// Captures, templates and a scratch writable directory, made once.
struct Scene {
    fs::path dir;
    std::vector<ocr::RgbImage> exp;
    std::vector<ocr::RgbImage> level;

    Scene() {
        std::random_device device;
        dir = fs::temp_directory_path() / ("bench_ocr_" + std::to_string(device()));
        fs::create_directories(dir);
        config::set_directories(dir, dir);
        ocr::reset_debug_dir();
        make_templates();
        ocr::load_templates();
        for (int i = 0; i < CAPTURE_VARIANTS; ++i) {
            // Same text, different capture noise: every poll sees a fresh capture.
            exp.push_back(synthetic_hud::exp_capture("12345678[45.67%]", 0.9, 100 + i));
            level.push_back(synthetic_hud::level_capture("123", 200 + i));
        }
    }
    ~Scene() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The widest segment of each single-character capture, as the template builder keeps it.
    void make_templates() const {
        fs::create_directories(dir / "templates" / "exp");
        fs::create_directories(dir / "templates" / "level");
        auto widest = [](const std::vector<ocr::GrayImage>& segments) {
            std::size_t best = 0;
            for (std::size_t i = 1; i < segments.size(); ++i) {
                best = segments[i].width > segments[best].width ? i : best;
            }
            return segments.at(best);
        };
        for (char c : ocr::template_characters(ocr::TemplateKind::Exp)) {
            const auto prepared =
                ocr::preprocess_image(synthetic_hud::exp_capture(std::string(1, c), 1.0, 7));
            ocr::write_png_gray(widest(ocr::segment_exp_image(prepared)),
                                dir / "templates" / "exp" / *ocr::template_file_name(c));
        }
        for (char c : ocr::template_characters(ocr::TemplateKind::Level)) {
            const auto prepared =
                ocr::preprocess_level_image(synthetic_hud::level_capture(std::string(1, c), 7));
            ocr::write_png_gray(widest(ocr::segment_exp_image(prepared, ocr::LEVEL_MIN_WIDTH)),
                                dir / "templates" / "level" / *ocr::template_file_name(c));
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Whole poll as the poll worker runs it, with a reader of each kind kept from poll to poll and a
// fresh capture every time: EXP and level, both debug PNGs written.
void BM_FullPoll(benchmark::State& state) {
    Scene& s = scene();
    ocr::ExpReader exp_reader;
    ocr::LevelReader level_reader;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto exp = exp_reader.read(s.exp[i % CAPTURE_VARIANTS], 12'000'000);
        const auto level = level_reader.read(s.level[i % CAPTURE_VARIANTS]);
        benchmark::DoNotOptimize(exp);
        benchmark::DoNotOptimize(level);
        ++i;
    }
    if (exp_reader.read(s.exp[0]).second != "12345678") {
        state.SkipWithError("the poll misread the EXP capture");
    }
}
BENCHMARK(BM_FullPoll)->Unit(benchmark::kMillisecond);

// A capture identical to the previous one of its kind.
void BM_UnchangedPoll(benchmark::State& state) {
    Scene& s = scene();
    ocr::ExpReader exp_reader;
    ocr::LevelReader level_reader;
    exp_reader.read(s.exp[0]);
    level_reader.read(s.level[0]);
    for (auto _ : state) {
        const auto exp = exp_reader.read(s.exp[0], 12'000'000);
        const auto level = level_reader.read(s.level[0]);
        benchmark::DoNotOptimize(exp);
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(BM_UnchangedPoll)->Unit(benchmark::kMicrosecond);

// The images between the steps of both preparations, made once for the stages that start later.
struct Prepared {
    ocr::PrepareWork work;
    ocr::RunImage exp_binary;
    ocr::RunImage exp_cropped;
    ocr::RunImage exp_filtered;
    ocr::RunImage level_binary;
    ocr::RunImage exp;
    ocr::RunImage level;

    explicit Prepared(const Scene& s) {
        work.enlarged.reset(s.exp[0], 40, ocr::EXP_THRESHOLD);
        work.enlarged.write_runs(exp_binary);
        ocr::crop_runs(exp_binary, ocr::exp_crop_box(exp_binary), exp_cropped);
        ocr::max_filter_runs(exp_cropped, exp_filtered);
        work.enlarged.reset(s.level[0], 40, ocr::LEVEL_THRESHOLD);
        work.enlarged.write_runs(level_binary);
        ocr::prepare_exp_runs(s.exp[0], 40, work, exp);
        ocr::prepare_level_runs(s.level[0], 40, work, level);
    }
};

// Enlargement, gray conversion and threshold of both captures: the run image of every row.
void BM_Stage_EnlargeGrayThreshold(benchmark::State& state) {
    Scene& s = scene();
    ocr::EnlargedThreshold enlarged;
    ocr::RunImage out;
    for (auto _ : state) {
        for (auto [capture, threshold] :
             {std::pair{&s.exp[0], ocr::EXP_THRESHOLD}, std::pair{&s.level[0], ocr::LEVEL_THRESHOLD}}) {
            enlarged.reset(*capture, 40, threshold);
            enlarged.write_runs(out);
            benchmark::DoNotOptimize(out.height());
        }
    }
}
BENCHMARK(BM_Stage_EnlargeGrayThreshold)->Unit(benchmark::kMillisecond);

// The EXP text crop: the box from the rows' runs, and the runs inside it.
void BM_Stage_Crop(benchmark::State& state) {
    const Prepared p(scene());
    ocr::RunImage out;
    for (auto _ : state) {
        ocr::crop_runs(p.exp_binary, ocr::exp_crop_box(p.exp_binary), out);
        benchmark::DoNotOptimize(out.height());
    }
}
BENCHMARK(BM_Stage_Crop)->Unit(benchmark::kMillisecond);

// The 3 x 3 maximum filter of the EXP text.
void BM_Stage_MaxFilter(benchmark::State& state) {
    const Prepared p(scene());
    ocr::RunImage out;
    for (auto _ : state) {
        ocr::max_filter_runs(p.exp_cropped, out);
        benchmark::DoNotOptimize(out.height());
    }
}
BENCHMARK(BM_Stage_MaxFilter)->Unit(benchmark::kMillisecond);

// The white borders of both prepared images.
void BM_Stage_Border(benchmark::State& state) {
    const Prepared p(scene());
    ocr::RunImage exp;
    ocr::RunImage level;
    for (auto _ : state) {
        ocr::add_white_border_runs(p.exp_filtered, ocr::EXP_BORDER, exp);
        ocr::add_white_border_runs(p.level_binary, ocr::LEVEL_BORDER, level);
        benchmark::DoNotOptimize(exp.height());
        benchmark::DoNotOptimize(level.height());
    }
}
BENCHMARK(BM_Stage_Border)->Unit(benchmark::kMillisecond);

// The debug PNGs of both prepared images.
void BM_Stage_PngWrite(benchmark::State& state) {
    const Prepared p(scene());
    for (auto _ : state) {
        ocr::save_debug_image(p.exp, "bench_exp");
        ocr::save_debug_image(p.level, "bench_level");
    }
}
BENCHMARK(BM_Stage_PngWrite)->Unit(benchmark::kMillisecond);

// The same files through libspng at zlib's fastest level (run-length matching, no filter), from
// the pixels: what the run writer is measured against.
void BM_PngWriteThroughLibspng(benchmark::State& state) {
    const Prepared p(scene());
    for (auto _ : state) {
        ocr::save_debug_image(p.exp.to_gray(), "bench_exp");
        ocr::save_debug_image(p.level.to_gray(), "bench_level");
    }
}
BENCHMARK(BM_PngWriteThroughLibspng)->Unit(benchmark::kMillisecond);

// Segmentation of both prepared images.
void BM_Stage_Segmentation(benchmark::State& state) {
    const Prepared p(scene());
    ocr::SegmentWork work;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ocr::segment_spans(p.exp, ocr::_SEG_MIN_WIDTH, work).size());
        benchmark::DoNotOptimize(ocr::segment_spans(p.level, ocr::LEVEL_MIN_WIDTH, work).size());
    }
}
BENCHMARK(BM_Stage_Segmentation)->Unit(benchmark::kMillisecond);

// Matching the segments of both captures, already 60 x 100, against their template sets (11 and
// 10 templates).
void BM_Stage_Matching(benchmark::State& state) {
    Scene& s = scene();
    auto to_match_size = [](std::vector<ocr::GrayImage> segments) {
        for (auto& seg : segments) {
            seg = ocr::resize_lanczos(seg, ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT);
        }
        return segments;
    };
    const auto exp_segments = to_match_size(ocr::segment_exp_image(ocr::preprocess_image(s.exp[0])));
    const auto level_segments =
        to_match_size(ocr::segment_exp_image(ocr::preprocess_level_image(s.level[0]), ocr::LEVEL_MIN_WIDTH));
    const auto digits = ocr::_digit_templates();
    const auto levels = ocr::_level_templates();
    for (auto _ : state) {
        for (const auto& seg : exp_segments) {
            benchmark::DoNotOptimize(ocr::match_segment(seg, *digits));
        }
        for (const auto& seg : level_segments) {
            benchmark::DoNotOptimize(ocr::match_segment(seg, *levels));
        }
    }
}
BENCHMARK(BM_Stage_Matching)->Unit(benchmark::kMillisecond);

// The dearest case of matching: every EXP template with its strokes four pixels bolder all round,
// which its own look no longer explains within the ink rule's tolerance, so each is decided by the
// chamfer distance against every template of the complete set.
void BM_Stage_MatchingUnclearInACompleteSet(benchmark::State& state) {
    scene();
    const auto digits = ocr::_digit_templates();
    std::vector<ocr::GrayImage> segments;
    for (const auto& entry : digits->entries()) {
        ocr::GrayImage bolder = entry.image;
        for (int i = 0; i < 4; ++i) {
            bolder = ocr::min_filter_3x3(bolder);
        }
        segments.push_back(std::move(bolder));
    }
    for (auto _ : state) {
        for (const auto& seg : segments) {
            benchmark::DoNotOptimize(ocr::match_segment(seg, *digits));
        }
    }
    state.counters["segments"] = static_cast<double>(segments.size());
}
BENCHMARK(BM_Stage_MatchingUnclearInACompleteSet)->Unit(benchmark::kMillisecond);

// Memory of polls as the system counts it: resident size (VmRSS) and its peak (VmHWM) from
// /proc/self/status, the peak reset through /proc/self/clear_refs. Linux only; -1 elsewhere.
long status_kb(std::string_view key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return -1;
}

bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.close();
    return static_cast<bool>(out);
}

struct Readers {
    ocr::ExpReader exp;
    ocr::LevelReader level;
};

void poll(const Scene& s, Readers& readers, std::size_t i) {
    benchmark::DoNotOptimize(readers.exp.read(s.exp[i % CAPTURE_VARIANTS], 12'000'000));
    benchmark::DoNotOptimize(readers.level.read(s.level[i % CAPTURE_VARIANTS]));
}

// What one poll adds to the peak, and the resident size over `polls` polls with fresh captures.
int measure_memory(long polls) {
    Scene& s = scene();
    if (status_kb("VmRSS:") < 0 || !reset_peak()) {
        std::fprintf(stderr, "memory figures need /proc/self/status and /proc/self/clear_refs\n");
        return 2;
    }
    // The polls run on a thread of their own with readers made there, as on the program's poll
    // worker.
    std::thread worker([&] {
        Readers readers;
        auto peak_added = [&](std::size_t i) {
            const long before = status_kb("VmRSS:");
            reset_peak();
            poll(s, readers, i);
            return status_kb("VmHWM:") - before;
        };
        const long rss_start = status_kb("VmRSS:");
        std::printf("resident before the first poll: %ld kB\n", rss_start);
        std::printf("peak added by the first poll: %ld kB\n", peak_added(0));
        long next_report = 10;
        for (long i = 1; i < polls; ++i) {
            poll(s, readers, static_cast<std::size_t>(i));
            if (i + 1 == next_report || i + 1 == polls) {
                std::printf("resident after %ld polls: %ld kB\n", i + 1, status_kb("VmRSS:"));
                next_report *= 10;
            }
        }
        std::printf("peak added by poll %ld: %ld kB\n", polls + 1,
                    peak_added(static_cast<std::size_t>(polls)));
    });
    worker.join();
    return 0;
}

} // namespace

// bench_ocr [benchmark options] runs the benchmarks; bench_ocr --memory [POLLS] measures memory.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--memory") {
        const long polls = argc >= 3 ? std::atol(argv[2]) : 10'000;
        return measure_memory(polls < 1 ? 1 : polls);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
