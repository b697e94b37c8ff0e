// A session log of 100,000 sessions, read and reported: the goal is under a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "report/session_log.h"
#include "report/session_report.h"

namespace {

constexpr int SESSIONS = 100'000;
constexpr int MAPS = 120;

// Years of play: many maps (some with quotes and commas), levels rising from 1 to 200.
std::string big_log() {
    // The fixed seed and plain remainders give the same log on every run, so timings can be
    // compared.
    std::mt19937 random(42);
    std::string text = "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n";
    text.reserve(static_cast<std::size_t>(SESSIONS) * 80);
    for (int i = 0; i < SESSIONS; ++i) {
        // Forty sessions a day in months of 28 days keep each date valid, February included, with
        // a new year every 336 days. The last row, i = 99,999, is day 2499 and so 2027-06-08.
        int day = i / 40;
        int map = static_cast<int>(random() % MAPS);
        int minutes = 3 + static_cast<int>(random() % 60);
        long long rate = 100'000LL * (map + 1) + static_cast<long long>(random() % 1'000'000);
        // Starts fall between 08:00 and 17:59 and a session lasts at most 62 minutes, so no end
        // time passes midnight.
        int start_minute = (8 + i % 40 / 4) * 60 + i % 60;
        int end_minute = start_minute + minutes;
        char row[256];
        // Every fifth map name is a quoted field with a comma and doubled quotes: map 5 is written
        // "Ant Tunnel, ""Deep"" 5" and stands for Ant Tunnel, "Deep" 5. The level rises by one
        // every 500 rows.
        std::snprintf(row, sizeof row,
                      "%04d-%02d-%02d,%02d:%02d:00,%02d:%02d:00,%d.0,%s%d%s,%d,%lld,%lld\r\n",
                      2020 + day / 336, 1 + day / 28 % 12, 1 + day % 28, start_minute / 60, start_minute % 60,
                      end_minute / 60, end_minute % 60, minutes,
                      map % 5 == 0 ? "\"Ant Tunnel, \"\"Deep\"\" " : "Mossy Hollow ", map,
                      map % 5 == 0 ? "\"" : "", 1 + i * 200 / SESSIONS, rate * minutes / 60, rate);
        text += row;
    }
    return text;
}

struct Files {
    std::filesystem::path dir;
    Files() {
        dir = std::filesystem::temp_directory_path() /
              ("expt-bench-report-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        // Binary mode keeps the line ends as built. The stream is a temporary, closed at the end
        // of the statement, so the file is complete before it is read.
        std::ofstream(dir / "exp_sessions.csv", std::ios::binary) << big_log();
        std::string table = "{\"_note\": \"bench\"";
        for (int level = 1; level <= 199; ++level) {
            table += ", \"" + std::to_string(level) + "\": " + std::to_string(1000LL * level * level);
        }
        std::ofstream(dir / "exp_table.json", std::ios::binary) << table << "}";
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const Files& files() {
    static Files f;
    return f;
}

void BM_ReadAndReport100kSessions(benchmark::State& state) {
    report::ReportRequest request;
    // The first call of files() writes the input here, outside the timed loop.
    request.csv_file = files().dir / "exp_sessions.csv";
    request.out_file = files().dir / "exp_report.html";
    request.exp_table_file = files().dir / "exp_table.json";
    request.exp_table_required = true;
    for (auto _ : state) {
        auto result = report::write_session_report(request);
        // The count check keeps a run that lost rows from passing as a fast one.
        if (result.status != report::ReportStatus::Written || result.sessions != SESSIONS) {
            state.SkipWithError("report failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReadAndReport100kSessions)->Unit(benchmark::kMillisecond);

// Parses the same text from memory, so no file access is timed.
void BM_ParseLog100kSessions(benchmark::State& state) {
    std::string text = big_log();
    for (auto _ : state) {
        auto log = report::parse_session_log(text);
        benchmark::DoNotOptimize(log);
    }
}
BENCHMARK(BM_ParseLog100kSessions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
