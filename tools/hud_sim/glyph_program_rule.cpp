#include "glyph_program_rule.h"

#include <map>
#include <optional>
#include <vector>

#include "glyph_candidates.h"
#include "ocr/image_ops.h"
#include "ocr/prepare_steps.h"
#include "ocr/readers.h"
#include "ocr/templates.h"

namespace glyphs {
namespace {

// Templates as loading makes them from the builder's files: the segment at 60 x 100.
void add_look(ocr::TemplateSet& set, const Labelled& l) {
    set.add(l.character, ocr::resize_lanczos(l.segment, ocr::_MATCH_WIDTH, ocr::_MATCH_HEIGHT));
}

// The set in load order: a character's looks together, characters as the loader orders them.
ocr::TemplateSet in_load_order(const std::vector<Labelled>& looks, bool level) {
    ocr::TemplateSet set(ocr::template_characters(level ? ocr::TemplateKind::Level : ocr::TemplateKind::Exp));
    for (char c : ocr::template_characters(level ? ocr::TemplateKind::Level : ocr::TemplateKind::Exp)) {
        for (const Labelled& l : looks) {
            if (l.character[0] == c) {
                add_look(set, l);
            }
        }
    }
    return set;
}

CharacterCounts count_characters(const std::vector<Labelled>& later, const ocr::TemplateSet& set,
                                 std::vector<Labelled>* refused = nullptr) {
    CharacterCounts c;
    std::map<std::string, ocr::TemplateSet> left_out;
    for (const Labelled& l : later) {
        if (set.contains(l.character)) {
            ++c.known;
            const auto [read, score] = ocr::match_segment(l.segment, set);
            c.plain_right += ocr::_closest_template(l.segment, set).character == l.character;
            const bool unread = read == "?";
            c.refused += unread;
            c.wrong += !unread && read.compare(l.character) != 0;
            if (unread && refused) {
                refused->push_back(l);
            }
        }
        auto it = left_out.find(l.character);
        if (it == left_out.end()) {
            it = left_out.emplace(l.character, without(set, l.character)).first;
        }
        ++c.missing;
        c.wrong_missing += ocr::match_segment(l.segment, it->second).first != "?";
    }
    return c;
}

// The reading of a capture's prepared image against `set`, as the readers make it.
std::pair<std::optional<std::int64_t>, std::string> read_value(const ocr::GrayImage& prepared,
                                                               const ocr::TemplateSet& set, bool level) {
    if (level) {
        const auto r = ocr::read_level_prepared(prepared, set);
        return {r.first, r.second};
    }
    return ocr::read_exp_prepared(prepared, set);
}

ValueCounts count_values(const std::vector<Capture>& captures, const ocr::TemplateSet& set, bool level) {
    ValueCounts v;
    for (const Capture& c : captures) {
        const ocr::GrayImage prepared =
            level ? ocr::prepare_level(c.image, 40) : ocr::prepare_exp(c.image, 40);
        const std::int64_t want = shown_value(c);
        ++v.readings;
        auto [value, text] = read_value(prepared, set, level);
        if (!value && !level && c.previous_exp) {
            const auto settled = ocr::settle_exp_reading({value, text}, c.previous_exp);
            if (settled.first) {
                ++v.settled;
                v.settled_wrong += *settled.first != want;
                value = settled.first;
            }
        }
        v.right += value && *value == want;
        v.refused += !value;
        v.wrong += value && *value != want;
        // With the templates of one of its characters left out, a value is never read.
        std::string tried;
        for (char ch : c.text.substr(0, level ? std::string::npos : c.text.find(ocr::_STOP_CHAR))) {
            if (tried.find(ch) == std::string::npos && set.contains(std::string(1, ch))) {
                tried += ch;
                const auto missing = read_value(prepared, without(set, std::string(1, ch)), level);
                v.wrong_missing += missing.first.has_value();
            }
        }
    }
    return v;
}

} // namespace

BoxOutcome program_outcome(const Rendering& r, bool level) {
    BoxOutcome out;
    const BoxSegments box = box_segments(r, level);
    out.misaligned = box.misaligned;
    // The builder run: the player labels every segment of the strip that the looks labelled so far
    // do not read as its character, and each is kept as a look of it.
    const std::string_view alphabet =
        ocr::template_characters(level ? ocr::TemplateKind::Level : ocr::TemplateKind::Exp);
    std::vector<Labelled> cut;
    ocr::TemplateSet set(alphabet);
    for (const Labelled& l : box.builder) {
        if (alphabet.find(l.character[0]) == std::string_view::npos) {
            continue; // ". % ]": no templates are kept of them
        }
        if (ocr::match_segment(l.segment, set).first != l.character) {
            cut.push_back(l);
            set = in_load_order(cut, level);
        }
    }
    for (const Labelled& t : cut) {
        ++out.labelled;
        out.labelled_unread += ocr::match_segment(t.segment, set).first != t.character;
    }
    std::vector<Labelled> refused;
    out.builder = count_characters(box.later, set, &refused);
    out.values = count_values(level ? r.level_later : r.exp_later, set, level);
    // Learning: the first refused segment of each character becomes a further look of it.
    std::vector<Labelled> looks = cut;
    for (const Labelled& l : refused) {
        bool have = false;
        for (std::size_t i = cut.size(); i < looks.size(); ++i) {
            have = have || looks[i].character == l.character;
        }
        if (!have) {
            looks.push_back(l);
        }
    }
    const ocr::TemplateSet learned = in_load_order(looks, level);
    out.learned = count_characters(box.later, learned);
    out.learned_values = count_values(level ? r.level_later : r.exp_later, learned, level);
    return out;
}

ocr::TemplateSet without(const ocr::TemplateSet& set, const std::string& character) {
    ocr::TemplateSet out;
    for (const auto& e : set.entries()) {
        if (e.character != character) {
            out.add(e.character, e.image);
        }
    }
    return out;
}

} // namespace glyphs
