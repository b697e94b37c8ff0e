/*
 * Measures how well two independent namings of an unclear segment, one by the templates and one by
 * the text reader, can be trusted when looks are learned while tracking. For each box of each
 * rendering it builds a template set from the builder captures, then compares both namings with
 * the labels of the later captures. The looks that learning would take are counted against the
 * fixed set, again with one character's templates left out, and are added to a second set that
 * grows from capture to capture. Once that set is finished, the later captures are read with both
 * sets. Worker threads fill one result per box, and the table is printed after they have all
 * ended.
 */
#include "glyph_witnesses.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "config/tesseract_lookup.h"
#include "glyph_candidates.h"
#include "glyph_program_rule.h"
#include "ocr/hud_text_reader.h"
#include "ocr/look_learning.h"
#include "ocr/prepare_steps.h"
#include "ocr/reader_agreement.h"
#include "ocr/readers.h"
#include "ocr/template_folder.h"
#include "ocr/templates.h"

namespace glyphs {
namespace {

// Tallies for one box of one rendering, or sums of them. The three counts before learning add up
// to the number of values, and so do the three after it.
struct WitnessCounts {
    int unclear = 0;         // unclear segments of the value whose character has a template
    int templates_wrong = 0; // of those, the templates name another character (templates_witness)
    int reader_silent = 0;   // the two reads name no one character
    int reader_wrong = 0;    // both reads name another character
    int both_wrong = 0;      // the templates and the reader both wrong
    int both_wrong_same = 0; // and naming the same character
    int learned = 0;
    int learned_wrong = 0;
    int missing_tried = 0; // readings tried with one of their characters' templates left out
    int missing_learned = 0;
    int missing_learned_wrong = 0;
    int values = 0;
    int right_before = 0, refused_before = 0, wrong_before = 0;
    int right_after = 0, refused_after = 0, wrong_after = 0;
};

// Sums field by field, so a counter added to the struct must be added here too or the total rows
// leave it at zero.
void add(WitnessCounts& a, const WitnessCounts& b) {
    a.unclear += b.unclear;
    a.templates_wrong += b.templates_wrong;
    a.reader_silent += b.reader_silent;
    a.reader_wrong += b.reader_wrong;
    a.both_wrong += b.both_wrong;
    a.both_wrong_same += b.both_wrong_same;
    a.learned += b.learned;
    a.learned_wrong += b.learned_wrong;
    a.missing_tried += b.missing_tried;
    a.missing_learned += b.missing_learned;
    a.missing_learned_wrong += b.missing_learned_wrong;
    a.values += b.values;
    a.right_before += b.right_before;
    a.refused_before += b.refused_before;
    a.wrong_before += b.wrong_before;
    a.right_after += b.right_after;
    a.refused_after += b.refused_after;
    a.wrong_after += b.wrong_after;
}

// Counts the looks learned and those learned as another character than the segment shows.
void count_looks(const std::vector<ocr::LookToLearn>& looks, const std::vector<Labelled>& labelled,
                 int& learned, int& wrong) {
    for (const ocr::LookToLearn& look : looks) {
        ++learned;
        // A look on a segment beyond the labelled ones counts as wrong; testing the index first
        // also keeps the access within the vector.
        wrong += look.segment >= labelled.size() || labelled[look.segment].character[0] != look.character;
    }
}

// Raises exactly one of the three counters per reading: no value is a refusal, and a value is
// right only when it equals the wanted one.
void count_value(const std::optional<std::int64_t>& value, std::int64_t want, int& right, int& refused,
                 int& wrong) {
    right += value && *value == want;
    refused += !value;
    wrong += value && *value != want;
}

WitnessCounts witness_counts(const Rendering& r, bool level, const std::filesystem::path& tesseract) {
    WitnessCounts n;
    const ocr::TemplateKind kind = level ? ocr::TemplateKind::Level : ocr::TemplateKind::Exp;
    const BoxSegments box = box_segments(r, level);
    ocr::TemplateSet set(ocr::template_characters(kind));
    // Templates go in by the order of the kind's character list, not by the order in which the
    // builder captures gave them.
    for (char c : ocr::template_characters(kind)) {
        for (const Labelled& t : box.templates) {
            if (t.character[0] == c) {
                ocr::add_template(set, t.character, t.segment);
            }
        }
    }
    // Without a template nothing can be matched, so the row keeps zeros everywhere, its values
    // included.
    if (set.empty()) {
        return n;
    }
    const std::string_view characters = level ? std::string_view("0123456789") : ocr::HUD_CHARACTERS;
    ocr::TemplateSet learning = set; // the set as learning leaves it, capture after capture
    const std::vector<Capture>& later = level ? r.level_later : r.exp_later;
    std::vector<ocr::GrayImage> prepared;
    for (const Capture& c : later) {
        // Prepared before any check can skip the capture, because the last loop pairs prepared[i]
        // with later[i] and one missing entry would shift all that follow.
        prepared.push_back(level ? ocr::prepare_level(c.image, 40) : ocr::prepare_exp(c.image, 40));
        const std::optional<std::vector<Labelled>> labelled = labelled_segments(c, level);
        if (!labelled) {
            continue;
        }
        const ocr::MatchedStrip strip = ocr::match_strip(prepared.back(), kind, set);
        // With at least as many segments as labels, every labelled index is also a valid segment
        // index below. Surplus segments are allowed.
        if (strip.segments.size() < labelled->size()) {
            continue;
        }
        // The EXP a second before where the simulator showed it, else an unchanged value.
        const std::int64_t previous = !level && c.previous_exp ? *c.previous_exp : shown_value(c);
        ocr::HudReads reads;
        try {
            reads = ocr::read_hud_segments(tesseract, strip.line.image, strip.line.spans, characters);
        } catch (const std::exception& e) {
            // A failed read costs this capture its part in the witness counts and in learning, but
            // its value is still read in the last loop.
            std::fprintf(stderr, "%s: %s\n", r.name.c_str(), e.what());
            continue;
        }
        const std::vector<ocr::SegmentProposal> agreed = ocr::agreed_proposals(reads, strip.segments.size());
        for (std::size_t i : ocr::unclear_segments(strip, kind)) {
            if (i >= labelled->size() || !set.contains((*labelled)[i].character) || agreed.empty()) {
                continue;
            }
            // Example: the segment shows 3, the templates say 8 and both reads say 8. Then
            // templates_wrong, reader_wrong, both_wrong and both_wrong_same each rise by one. Had
            // the reads agreed on 5, the last would stay; had they named no character, only
            // templates_wrong and reader_silent would rise.
            const char truth_char = (*labelled)[i].character[0];
            const char witness = ocr::templates_witness(strip.matches[i]);
            const bool templates_wrong = witness != truth_char;
            const bool named = agreed[i].kind == ocr::SegmentProposal::Character;
            const bool reader_wrong = named && agreed[i].character != truth_char;
            ++n.unclear;
            n.templates_wrong += templates_wrong;
            n.reader_silent += !named;
            n.reader_wrong += reader_wrong;
            n.both_wrong += templates_wrong && reader_wrong;
            n.both_wrong_same += templates_wrong && reader_wrong && agreed[i].character == witness;
        }
        // Uses the fixed set, so the result for one capture does not depend on what earlier
        // captures taught.
        count_looks(ocr::looks_to_learn(strip, kind, set, reads, previous), *labelled, n.learned,
                    n.learned_wrong);
        // A character the player never labelled: learning must not take another's look for it.
        std::string tried;
        for (const Labelled& l : *labelled) {
            // Each character is left out once per capture, however often it occurs: a level of 122
            // gives two tries, one without 1 and one without 2.
            if (tried.find(l.character) != std::string::npos || !set.contains(l.character)) {
                continue;
            }
            tried += l.character;
            const ocr::TemplateSet left = without(set, l.character);
            // The matches depend on the templates, so the strip is matched again with the reduced
            // set; the reader's result is reused.
            const ocr::MatchedStrip missing = ocr::match_strip(prepared.back(), kind, left);
            ++n.missing_tried;
            int learned = 0;
            int wrong = 0;
            count_looks(ocr::looks_to_learn(missing, kind, left, reads, previous), *labelled, learned, wrong);
            n.missing_learned += learned;
            n.missing_learned_wrong += wrong;
        }
        // Matched against the set as grown so far. The looks index the segments of this strip, so
        // their images must come from it too. The labels do not filter what is added: a wrongly
        // learned look stays and can show up in the values read afterwards.
        const ocr::MatchedStrip now = ocr::match_strip(prepared.back(), kind, learning);
        for (const ocr::LookToLearn& look : ocr::looks_to_learn(now, kind, learning, reads, previous)) {
            ocr::add_template(learning, std::string(1, look.character), now.segments[look.segment]);
        }
    }
    // Runs after all learning, so even the first capture is read with looks learned from the last
    // one. Captures skipped above are counted here as well.
    for (std::size_t i = 0; i < later.size(); ++i) {
        const std::int64_t want = shown_value(later[i]);
        ++n.values;
        if (level) {
            count_value(ocr::read_level_prepared(prepared[i], set).first, want, n.right_before,
                        n.refused_before, n.wrong_before);
            count_value(ocr::read_level_prepared(prepared[i], learning).first, want, n.right_after,
                        n.refused_after, n.wrong_after);
        } else {
            count_value(ocr::read_exp_prepared(prepared[i], set).first, want, n.right_before,
                        n.refused_before, n.wrong_before);
            count_value(ocr::read_exp_prepared(prepared[i], learning).first, want, n.right_after,
                        n.refused_after, n.wrong_after);
        }
    }
    return n;
}

void print_row(const std::string& name, bool level, const WitnessCounts& n) {
    // The column widths repeat those of the heading in print_witnesses; change both together.
    std::printf("%-30s %-5s|%5d %5d %5d %5d %5d %5d |%4d %4d |%5d %4d %4d |%5d %4d %4d -> %5d %4d %4d\n",
                name.c_str(), level ? "level" : "EXP", n.unclear, n.templates_wrong, n.reader_silent,
                n.reader_wrong, n.both_wrong, n.both_wrong_same, n.learned, n.learned_wrong, n.missing_tried,
                n.missing_learned, n.missing_learned_wrong, n.right_before, n.refused_before, n.wrong_before,
                n.right_after, n.refused_after, n.wrong_after);
}

} // namespace

void print_witnesses(const std::vector<Rendering>& renderings) {
    const std::optional<std::filesystem::path> tesseract = config::resolve_tesseract("");
    std::printf("\nLearning while tracking: the two witnesses on the segments the rule leaves unclear.\n");
    if (!tesseract) {
        std::printf("Tesseract is not installed: left out.\n");
        return;
    }
    std::printf(
        "unclear: segments of the value left unclear whose character has a template; tmpl: of those,\n"
        "  the templates name another character (the nearest template's, or the one character whose looks\n"
        "  alone explain it); silent: the two reads name no one character; reader:\n"
        "  both reads name another character; both: both wrong; same: both wrong and alike;\n"
        "learned / wrong: looks learning takes, and of those taken for another character; own missing:\n"
        "  readings tried with one of their characters' templates left out, looks learned, wrong;\n"
        "values right / refused / wrong after one builder run -> after learning from the captures in "
        "order.\n");
    std::printf("%-30s %-5s|%5s %5s %5s %5s %5s %5s |%4s %4s |%5s %4s %4s |%s\n", "rendering", "box", "uncl",
                "tmpl", "silnt", "readr", "both", "same", "lrnd", "wrng", "tried", "lrnd", "wrng", "values");
    // Two slots per rendering, EXP at even and level at odd indexes: slot 7 is the level box of
    // renderings[3]. The vector gets its full size before the threads start, so each can write its
    // own element without a lock.
    std::vector<WitnessCounts> counts(2 * renderings.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    // hardware_concurrency may return 0 when the number is unknown, which still gives one thread;
    // 16 gives six.
    const unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // The atomic increment hands each index to one thread alone, and a thread ends at the
            // first index past the end.
            for (std::size_t i = next++; i < counts.size(); i = next++) {
                counts[i] = witness_counts(renderings[i / 2], i % 2 == 1, *tesseract);
            }
        });
    }
    // Joining comes before any result is read. Rows are then printed in the order of the
    // renderings, whichever thread finished first.
    for (std::thread& t : pool) {
        t.join();
    }
    WitnessCounts total[2];
    for (std::size_t i = 0; i < counts.size(); ++i) {
        print_row(renderings[i / 2].name, i % 2 == 1, counts[i]);
        add(total[i % 2], counts[i]);
    }
    print_row("all renderings", false, total[0]);
    print_row("all renderings", true, total[1]);
}

} // namespace glyphs
