// glyph_distances: the measurement that decides how the reader tells "clearly that character" from
// "not sure". It draws the HUD in many ways (the simulator on this screen, the Windows simulator
// under Wine, other fonts anti-aliased and not, the bar's fill behind the digits, client sizes from
// 1280x720 to 3840x2160), cuts one template per character from builder captures as the template
// builder does, and reads later captures.
//
//   glyph_distances [--per-size N] [--no-fonts] [--size WxH]... [--dump DIR]
//                   [--simulator LABEL "COMMAND"]...
//
// --per-size: later captures of each box per rendering (20); --size: only these client sizes;
// --dump: the captures as PNG files, named by rendering and text, to look at.
// COMMAND starts a simulator (hud_sim, or its Windows build through tests/wine/run_in_wine.sh);
// its HUD is captured from the screen, so DISPLAY must be as large as 3840x2160.
// tools/hud_sim/glyph_distances.sh runs it all on a private X display and Wine server.
//
// It prints how candidate rules fare over all renderings (a measure, and either a ratio to the
// nearest other character with a limit, or a tolerance), the spread of the measures, and then for
// every rendering what the program's own rule does after one builder run and after learning, and
// how the two witnesses of learning while tracking (the templates and Tesseract) fail.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QProcess>

#include "glyph_candidates.h"
#include "glyph_program_rule.h"
#include "glyph_renderings.h"
#include "glyph_witnesses.h"
#include "ocr/png_io.h"

namespace {

// Holds the command line's choices. The defaults describe a full run: every client size, the font
// renderings included, no simulator. An empty `dump` means that no captures are written.
struct Options {
    int per_size = 20;
    bool fonts = true;
    std::vector<QSize> sizes = glyphs::client_sizes();
    std::string dump;
    std::vector<std::pair<std::string, QStringList>> simulators;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: glyph_distances [--per-size N] [--no-fonts] [--size WxH]... [--dump DIR]\n"
                         "                       [--simulator LABEL \"COMMAND\"]...\n");
    std::exit(2);
}

// An option that lacks its value fails the `i + 1 < argc` test, falls through to the last branch
// and ends in usage(), as an unknown option does. Each value is taken with `++i`, so the loop does
// not look at it again as an option.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--per-size" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and the lower bound turns that, like a
            // negative count, into 1 capture.
            o.per_size = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--no-fonts") {
            o.fonts = false;
        } else if (a == "--size" && i + 1 < argc) {
            const QStringList wh = QString(argv[++i]).split('x');
            // toInt gives 0 for text that is no number, so this one test turns away both malformed
            // and very small sizes: "1280" has one part, "1280xabc" a height of 0.
            if (wh.size() != 2 || wh[0].toInt() < 100 || wh[1].toInt() < 100) {
                usage();
            }
            // The list is emptied while it still equals the default, so the first --size replaces
            // the default and later ones join it: --size 1280x720 --size 1920x1080 leaves just
            // these two.
            if (o.sizes == glyphs::client_sizes()) {
                o.sizes.clear();
            }
            o.sizes.emplace_back(wh[0].toInt(), wh[1].toInt());
        } else if (a == "--dump" && i + 1 < argc) {
            o.dump = argv[++i];
        } else if (a == "--simulator" && i + 2 < argc) {
            // The label is taken in a statement of its own because C++ does not fix the order in
            // which arguments of one call are evaluated; with two `++i` in the call, label and
            // command could change places.
            const std::string label = argv[++i];
            o.simulators.emplace_back(label, QProcess::splitCommand(QString::fromLocal8Bit(argv[++i])));
        } else {
            usage();
        }
    }
    return o;
}

// Runs `work(i)` for i in 0..n-1 on a few threads.
template <class Work>
void in_parallel(std::size_t n, Work work) {
    // hardware_concurrency may return 0 when the count is unknown; the lower bound then still
    // leaves one thread to do the work.
    const unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // The shared counter gives each index to exactly one thread, whichever is free, so a slow item
    // does not hold up the others. The calls run at the same time and in no fixed order: `work`
    // must write only to what belongs to its own index, such as element i of a vector that already
    // has its full size.
    std::atomic<std::size_t> next{0};
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < n; i = next++) {
                work(i);
            }
        });
    }
    // The threads use `next`, `work` and `n` of this call by reference, so they must all have
    // ended before it returns. After the joins the caller can read every result without a lock.
    for (std::thread& t : pool) {
        t.join();
    }
}

const char* kind_name(bool level) {
    return level ? "level" : "EXP";
}

// The narrowest, widest and darkest characters: what the unknown-character collection may keep.
void print_shapes(const std::vector<glyphs::BoxSegments>& boxes) {
    std::printf("\nCharacter segments (100 high): narrowest, widest, largest dark share\n");
    for (bool level : {false, true}) {
        int narrowest = std::numeric_limits<int>::max();
        int widest = 0;
        double darkest = 0;
        // `boxes` holds two entries per rendering, EXP at 2r and level at 2r + 1. `level` as a
        // number is the first index, so false visits 0, 2, 4 and true visits 1, 3, 5.
        for (std::size_t i = level; i < boxes.size(); i += 2) {
            for (const auto* list : {&boxes[i].templates, &boxes[i].later}) {
                for (const glyphs::Labelled& l : *list) {
                    const auto dark = std::count_if(l.segment.pixels.begin(), l.segment.pixels.end(),
                                                    [](std::uint8_t v) { return v < 128; });
                    narrowest = std::min(narrowest, l.segment.width);
                    widest = std::max(widest, l.segment.width);
                    // The share is taken of the segment's own area, so wide and narrow characters
                    // compare: 1000 dark pixels in a segment 40 wide and 100 high give 0.25.
                    darkest = std::max(darkest, static_cast<double>(dark) / l.segment.pixels.size());
                }
            }
        }
        std::printf("  %-5s %4d %4d %5.2f\n", kind_name(level), narrowest, widest, darkest);
    }
}

// Works in two stages: the tables are filled from the segments once, in parallel, and then every
// rule is tallied from the same tables. A further rule therefore needs only a row in `rules`,
// while a further measure must be known to glyph_measures too.
void print_candidates(const std::vector<glyphs::Rendering>& renderings,
                      const std::vector<glyphs::BoxSegments>& boxes) {
    std::vector<glyphs::CandidateTable> tables(renderings.size());
    // One task fills both boxes of a rendering, because they share a table; no two tasks touch the
    // same one.
    in_parallel(renderings.size(), [&](std::size_t i) {
        for (bool level : {false, true}) {
            tables[i].add(boxes[2 * i + level], level);
        }
    });
    using glyphs::Measure;
    // As a limit, infinity turns no finite distance away, so such a rule rests on its ratio alone.
    // The printing below compares with it to show "-".
    constexpr double NONE = std::numeric_limits<double>::infinity();
    // A ratio of 0 or more makes a ratio rule; -1 marks a tolerance rule, which may carry a tie
    // ratio as its fifth value or the only-one flag as its sixth. The fourth value is the measure
    // that the limit applies to, mostly the same as the first.
    const glyphs::Rule rules[] = {
        {Measure::MadSized, 0.5, 40, Measure::MadSized}, // the rule before this one
        {Measure::MadSized, 0.5, NONE, Measure::MadSized},
        {Measure::MadSized, 0.7, NONE, Measure::MadSized},
        {Measure::MadOwn, 0.5, NONE, Measure::MadOwn},
        {Measure::ChamferSized, 0.5, NONE, Measure::ChamferSized},
        {Measure::ChamferSized, 0.5, 0.6, Measure::ChamferSized},
        {Measure::ChamferOwn, 0.5, NONE, Measure::ChamferOwn},
        {Measure::ChamferOwn, 0.5, 0.6, Measure::ChamferOwn},
        {Measure::ChamferOwnUpDown, 0.5, 0.6, Measure::ChamferOwnUpDown},
        {Measure::ChamferOwnCap6, 0.5, 0.6, Measure::ChamferOwnCap6},
        {Measure::ChamferSized, 0.5, 3, Measure::HausdorffSized},
        {Measure::HausdorffSized, -1, 2, Measure::HausdorffSized},
        {Measure::HausdorffSized, -1, 3, Measure::HausdorffSized},
        {Measure::HausdorffSized, -1, 3, Measure::HausdorffSized, 0.3},
        {Measure::HausdorffSized, -1, 3, Measure::HausdorffSized, 0.5}, // the program's rule
        {Measure::HausdorffSized, -1, 3, Measure::HausdorffSized, 0.7},
        {Measure::HausdorffSized, -1, 3, Measure::HausdorffSized, 0, true},
        {Measure::HausdorffSized, -1, 4, Measure::HausdorffSized},
        {Measure::HausdorffSized, -1, 4, Measure::HausdorffSized, 0.5},
        {Measure::HausdorffSizedShift1, -1, 3, Measure::HausdorffSizedShift1},
        {Measure::HausdorffSizedNoShift, -1, 3, Measure::HausdorffSizedNoShift},
        {Measure::HausdorffOwn, -1, 2, Measure::HausdorffOwn},
        {Measure::HausdorffOwn, -1, 3, Measure::HausdorffOwn},
        {Measure::Hausdorff95Sized, -1, 2, Measure::Hausdorff95Sized},
    };
    std::printf("\nCandidate rules over %zu renderings, one template per character. The character is the "
                "nearest template's by the mean absolute difference;\nit is taken when, by the measure, its "
                "nearest look is at most `ratio` times as far as another character's and at most the limit "
                "away,\nor (tolerance) when it lies within the limit and no other character's does.\n"
                "refused / wrong of the characters with a template; wrong-m: read as another character with "
                "its own templates left out.\n",
                renderings.size());
    std::printf("%-22s %-9s %-16s | %-30s | %-30s\n", "measure", "ratio", "limit",
                "EXP refused wrong wrong-m", "level refused wrong wrong-m");
    for (const glyphs::Rule& rule : rules) {
        const std::string limit = rule.limit == NONE ? "-"
                                  : rule.limit_measure != rule.measure
                                      ? glyphs::measure_name(rule.limit_measure) + " " +
                                            std::to_string(static_cast<int>(rule.limit))
                                      : std::to_string(rule.limit).substr(0, 4);
        // to_string writes six decimals, so the text is cut to fit its column: a ratio of 0.5
        // becomes "0.50", and a tolerance rule with a tie ratio of 0.5 becomes "tol, 0.5". The
        // order of the tests matters, since a ratio rule must be caught before the tolerance
        // variants are told apart.
        const std::string ratio = rule.ratio >= 0      ? std::to_string(rule.ratio).substr(0, 4)
                                  : rule.tie_ratio > 0 ? "tol, " + std::to_string(rule.tie_ratio).substr(0, 3)
                                  : rule.only_explaining ? "only one"
                                                         : "tolerance";
        std::printf("%-22s %-9s %-16s", glyphs::measure_name(rule.measure).c_str(), ratio.c_str(),
                    limit.substr(0, 16).c_str());
        for (bool level : {false, true}) {
            // The counts are summed over the renderings before the percentage is taken, so a
            // rendering weighs by its number of characters. The bound of 1 in the division prints
            // 0.0 % when no character has a template.
            glyphs::Tally sum;
            for (const auto& table : tables) {
                const glyphs::Tally t = table.tally(rule, level);
                sum.known += t.known;
                sum.refused += t.refused;
                sum.wrong += t.wrong;
                sum.wrong_missing += t.wrong_missing;
            }
            std::printf(" | %6d %5.1f%% %5d %6d of %5d", sum.refused,
                        100.0 * sum.refused / std::max(1, sum.known), sum.wrong, sum.wrong_missing,
                        sum.known);
        }
        std::printf("\n");
    }
    std::printf("\nHow far a segment lies from its own character's template (quantiles 50 90 99 %% and the "
                "largest)\nand from the nearest template of another character (the smallest, 1 10 %%)\n");
    for (Measure m : {Measure::MadSized, Measure::ChamferSized, Measure::ChamferOwn, Measure::HausdorffSized,
                      Measure::HausdorffOwn}) {
        for (bool level : {false, true}) {
            std::vector<double> own, other;
            for (const auto& table : tables) {
                // Each pair holds a segment's distance to its own character's template and to the
                // nearest of another character. They are split into two lists because each list is
                // then sorted on its own, which loses the pairing.
                for (auto [o, n] : table.own_and_other(m, level)) {
                    own.push_back(o);
                    other.push_back(n);
                }
            }
            std::sort(own.begin(), own.end());
            std::sort(other.begin(), other.end());
            // Takes the element at index p * n, rounded down, of a sorted list: of 5 values the
            // 0.5 quantile is index 2, the middle one. The cap at n - 1 keeps the index inside the
            // list, and an empty list gives 0.
            auto q = [](const std::vector<double>& v, double p) {
                return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
            };
            std::printf("%-22s %-5s own %7.2f %7.2f %7.2f %7.2f | other %7.2f %7.2f %7.2f\n",
                        glyphs::measure_name(m).c_str(), kind_name(level), q(own, 0.5), q(own, 0.9),
                        q(own, 0.99), own.empty() ? 0.0 : own.back(), other.empty() ? 0.0 : other.front(),
                        q(other, 0.01), q(other, 0.1));
        }
    }
}

double share(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

// Adds up field by field: a count added to the struct must be added here too, or it stays 0 in the
// rows for all renderings.
void add(glyphs::CharacterCounts& sum, const glyphs::CharacterCounts& part) {
    sum.known += part.known;
    sum.refused += part.refused;
    sum.wrong += part.wrong;
    sum.wrong_missing += part.wrong_missing;
    sum.missing += part.missing;
    sum.plain_right += part.plain_right;
}

void add(glyphs::ValueCounts& sum, const glyphs::ValueCounts& part) {
    sum.readings += part.readings;
    sum.right += part.right;
    sum.refused += part.refused;
    sum.wrong += part.wrong;
    sum.wrong_missing += part.wrong_missing;
    sum.settled += part.settled;
    sum.settled_wrong += part.settled_wrong;
}

// The read share is what is neither refused nor wrong: 200 known characters with 3 refused and 1
// wrong give 98.0. The fields and their widths must stay in step with the heading that
// print_program_rule prints, as both are laid out by hand.
void print_outcome(const std::string& name, bool level, const glyphs::BoxOutcome& o, const char* note) {
    const auto& b = o.builder;
    const auto& l = o.learned;
    const auto& v = o.values;
    const auto& lv = o.learned_values;
    std::printf("%-30s %-5s|%5d %5.1f %4d %2d %3d %2d/%-3d|%5.1f %4d %2d %3d|%4d %3d %2d %3d %2d/%-2d|%4d "
                "%3d %2d %3d|%3d%s\n",
                name.c_str(), kind_name(level), b.known, share(b.known - b.refused - b.wrong, b.known),
                b.refused, b.wrong, b.wrong_missing, o.labelled_unread, o.labelled,
                share(l.known - l.refused - l.wrong, l.known), l.refused, l.wrong, l.wrong_missing, v.right,
                v.refused, v.wrong, v.wrong_missing, v.settled, v.settled_wrong, lv.right, lv.refused,
                lv.wrong, lv.wrong_missing, o.misaligned, note);
}

void print_program_rule(const std::vector<glyphs::Rendering>& renderings) {
    std::vector<glyphs::BoxOutcome> outcomes(2 * renderings.size());
    // Entry i belongs to rendering i / 2, and odd entries are the level box, the same layout as
    // `boxes` in main. Rows are printed only after all tasks have ended, so they come in the order
    // of the renderings.
    in_parallel(outcomes.size(),
                [&](std::size_t i) { outcomes[i] = glyphs::program_outcome(renderings[i / 2], i % 2 == 1); });
    std::printf(
        "\nThe program's rule on every rendering.\n"
        "Characters after one builder run (one template per character): how many have a template, read %%, "
        "refused, wrong,\n  w-m (read as another with their own templates left out), labelled looks not "
        "read again / labelled;\nthe same after learning (a further look of each refused character);\n"
        "values after one builder run: right, refused, wrong, w-m (one of their characters' templates left "
        "out),\n  settled by the reading a second before / of those wrong; values after learning;\n"
        "mis: captures whose segments do not line up with their characters (counted in the values only).\n");
    std::printf(
        "%-30s %-5s|%5s %5s %4s %2s %3s %6s|%5s %4s %2s %3s|%4s %3s %2s %3s %5s|%4s %3s %2s %3s|%3s\n",
        "rendering", "box", "chars", "read", "ref", "wr", "w-m", "relab", "read", "ref", "wr", "w-m", "right",
        "ref", "wr", "w-m", "settl", "right", "ref", "wr", "w-m", "mis");
    glyphs::BoxOutcome total[2];
    int below = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const glyphs::BoxOutcome& o = outcomes[i];
        const bool level = i % 2 == 1;
        // share() gives 0 for a box without known characters, which would look like a poor
        // reading; the first test keeps such boxes out of the count. Of 100 characters, 1 refused
        // gives 99.0 and passes, 2 give 98.0 and are marked.
        const bool low = o.builder.known > 0 &&
                         share(o.builder.known - o.builder.refused - o.builder.wrong, o.builder.known) < 99.0;
        below += low;
        print_outcome(renderings[i / 2].name, level, o, low ? "  below 99 %" : "");
        // The totals add raw counts, so the percentages in the last rows are over all characters
        // and not a mean of the rows' percentages.
        glyphs::BoxOutcome& t = total[level];
        t.misaligned += o.misaligned;
        t.labelled += o.labelled;
        t.labelled_unread += o.labelled_unread;
        add(t.builder, o.builder);
        add(t.learned, o.learned);
        add(t.values, o.values);
        add(t.learned_values, o.learned_values);
    }
    for (bool level : {false, true}) {
        print_outcome("all renderings", level, total[level], "");
    }
    std::printf("%d boxes read below 99 %% of their characters after one builder run.\n", below);
    for (bool level : {false, true}) {
        // plain_right is counted without regard to refusals: a segment the program's rule refuses
        // still counts here when its closest template is its own character's. The gap to the read
        // share thus shows what the refusals cost.
        const glyphs::CharacterCounts& b = total[level].builder;
        std::printf(
            "%s characters whose nearest template is their own (the plain rule), after one builder run: "
            "%.1f %%\n",
            kind_name(level), share(b.plain_right, b.known));
    }
}

void dump_captures(const std::vector<glyphs::Rendering>& renderings, const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const glyphs::Rendering& r : renderings) {
        // The number runs on through all four lists of a rendering, so two captures with the same
        // text, or a builder and a later one, do not overwrite each other.
        int n = 0;
        for (const auto* list : {&r.exp_builder, &r.exp_later, &r.level_builder, &r.level_later}) {
            for (const glyphs::Capture& c : *list) {
                std::string name = r.name + "_" + std::to_string(n++) + "_" + c.text + ".png";
                std::replace(name.begin(), name.end(), ' ', '_');
                std::replace(name.begin(), name.end(), '%', 'p');
                ocr::write_png_rgb(c.image, std::filesystem::path(dir) / name);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Qt takes the options it knows itself out of argc and argv here, so parse() must come after
    // it; otherwise it would meet them and stop with the usage text.
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    std::vector<glyphs::Rendering> renderings;
    for (const auto& [label, command] : o.simulators) {
        // Simulators come first, in the order of the command line, then the fonts; the tables and
        // rows keep this order.
        auto r = glyphs::simulator_renderings(label, command, o.sizes, o.per_size);
        renderings.insert(renderings.end(), r.begin(), r.end());
    }
    if (o.fonts) {
        auto r = glyphs::font_renderings(o.sizes, o.per_size);
        renderings.insert(renderings.end(), r.begin(), r.end());
    }
    if (!o.dump.empty()) {
        dump_captures(renderings, o.dump);
    }
    // The vector gets its full size before the threads start, so each can assign its own element
    // without the storage moving.
    std::vector<glyphs::BoxSegments> boxes(2 * renderings.size());
    in_parallel(boxes.size(),
                [&](std::size_t i) { boxes[i] = glyphs::box_segments(renderings[i / 2], i % 2); });
    print_shapes(boxes);
    print_candidates(renderings, boxes);
    print_program_rule(renderings);
    glyphs::print_witnesses(renderings);
    return 0;
}
