#include "ocr/look_learning.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "ocr/plausible_reading.h"
#include "ocr/reader_agreement.h"
#include "ocr/readers.h"
#include "ocr/segment_spans.h"
#include "ocr/segmentation.h"
#include "ocr/template_folder.h"
#include "ocr/unknown_characters.h"

namespace ocr {
namespace {

int min_width_of(TemplateKind kind) {
    return kind == TemplateKind::Exp ? _SEG_MIN_WIDTH : LEVEL_MIN_WIDTH;
}

template <class Image>
MatchedStrip match_any(const Image& prepared, TemplateKind kind, const TemplateSet& set) {
    SegmentWork work;
    MatchedStrip strip;
    strip.line.spans = segment_spans(prepared, min_width_of(kind), work);
    strip.line.image = std::move(work.normalized);
    MatchWork match;
    for (const Span& span : strip.line.spans) {
        GrayImage segment(span.end - span.begin, strip.line.image.height);
        for (int y = 0; y < segment.height; ++y) {
            std::copy_n(strip.line.image.row(y) + span.begin, segment.width, segment.row(y));
        }
        strip.matches.push_back(_closest_template(segment, set, match));
        strip.segments.push_back(std::move(segment));
    }
    std::size_t next = 0;
    for (const Span& dropped : work.dropped) {
        while (next < strip.line.spans.size() && strip.line.spans[next].begin < dropped.begin) {
            ++next;
        }
        strip.dropped_before.push_back(next);
    }
    return strip;
}

// The character segment `i` reads as: its template's when clear, else its fill, else "?".
char character_of(const MatchedStrip& strip, std::size_t i, const std::vector<char>& fills) {
    const Closest& match = strip.matches[i];
    if (match.clear && match.character.size() == 1) {
        return match.character[0];
    }
    return fills[i];
}

// The text a read gives with `fills` in place of the unclear segments ('?' where there is none),
// as the readers make it: a run too narrow to be a segment reads "?", and the EXP ends before its
// first "[". `used` gets the segments before the end.
std::string reading_text(const MatchedStrip& strip, TemplateKind kind, const std::vector<char>& fills,
                         std::size_t* used = nullptr) {
    std::string text;
    std::size_t dropped = 0;
    std::size_t i = 0;
    for (; i < strip.segments.size(); ++i) {
        for (; dropped < strip.dropped_before.size() && strip.dropped_before[dropped] <= i; ++dropped) {
            text += '?';
        }
        const char c = character_of(strip, i, fills);
        if (kind == TemplateKind::Exp && c == _STOP_CHAR) {
            break;
        }
        text += c;
    }
    if (i == strip.segments.size()) {
        text.append(strip.dropped_before.size() - dropped, '?');
    }
    if (used != nullptr) {
        *used = i;
    }
    return text;
}

} // namespace

MatchedStrip match_strip(const RunImage& prepared, TemplateKind kind, const TemplateSet& set) {
    return match_any(prepared, kind, set);
}

MatchedStrip match_strip(const GrayImage& prepared, TemplateKind kind, const TemplateSet& set) {
    return match_any(prepared, kind, set);
}

std::vector<std::size_t> unclear_segments(const MatchedStrip& strip, TemplateKind kind) {
    std::size_t used = 0;
    reading_text(strip, kind, std::vector<char>(strip.segments.size(), '?'), &used);
    std::vector<std::size_t> unclear;
    for (std::size_t i = 0; i < used; ++i) {
        if (!strip.matches[i].clear) {
            unclear.push_back(i);
        }
    }
    return unclear;
}

std::vector<LookToLearn> looks_to_learn(const MatchedStrip& strip, TemplateKind kind, const TemplateSet& set,
                                        const HudReads& reads, std::int64_t previous) {
    const std::size_t n = strip.segments.size();
    const std::vector<SegmentProposal> agreed = agreed_proposals(reads, n);
    if (agreed.size() != n || n == 0) {
        return {};
    }
    // What both witnesses say of each unclear segment, where they agree.
    const std::string_view characters = template_characters(kind);
    std::vector<char> fills(n, '?');
    for (std::size_t i = 0; i < n; ++i) {
        const char c = agreed[i].character;
        if (strip.matches[i].clear || agreed[i].kind != SegmentProposal::Character ||
            characters.find(c) == std::string_view::npos || !could_be_character(kind, strip.segments[i]) ||
            (set.contains(std::string_view(&c, 1)) && templates_witness(strip.matches[i]) != c) ||
            !alike_segments_agree(reads, strip.segments, i, c)) {
            continue;
        }
        fills[i] = c;
    }
    std::size_t used = 0;
    const std::string filled = reading_text(strip, kind, fills, &used);
    const std::function<bool(std::int64_t)> plausible = [kind, previous](std::int64_t v) {
        return kind == TemplateKind::Exp ? plausible_exp(v, previous)
                                         : plausible_level(v, static_cast<int>(previous));
    };
    const std::optional<std::int64_t> value = digits_value(filled);
    if (!value || !plausible(*value)) {
        return {};
    }
    // Where the set lacks a character, the templates may name the wrong one for
    // it (a "0" without a template lies nearest the "8"), and the reader can take it so too: the
    // reading before must then settle the reading to the same text on its own. So must it for a
    // character the set has no template of, which the templates cannot name.
    bool needs_settling = false;
    for (char c : characters) {
        needs_settling = needs_settling || !set.contains(std::string_view(&c, 1));
    }
    std::vector<LookToLearn> looks;
    TemplateSet learned;
    const std::size_t last = std::min(n, used + 1); // the EXP's "[" may be learned too
    for (std::size_t i = 0; i < last; ++i) {
        if (strip.matches[i].clear || fills[i] == '?') {
            continue;
        }
        const std::string character(1, fills[i]);
        if (match_segment(strip.segments[i], learned).first == character) {
            continue; // the same look once more
        }
        add_template(learned, character, strip.segments[i]);
        looks.push_back({i, fills[i]});
    }
    if (needs_settling) {
        const std::string unknown = reading_text(strip, kind, std::vector<char>(n, '?'));
        if (settle_unknown_digits(unknown, plausible) != filled) {
            return {};
        }
    }
    // A look that lies as near another character as its own would make that character unclear
    // from then on (an "8" over the bar's fill beside a "0"): every segment the templates read
    // clearly must still read so with the looks added.
    TemplateSet with_looks = set;
    for (const LookToLearn& look : looks) {
        add_template(with_looks, std::string(1, look.character), strip.segments[look.segment]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (strip.matches[i].clear &&
            match_segment(strip.segments[i], with_looks).first != strip.matches[i].character) {
            return {};
        }
    }
    return looks;
}

} // namespace ocr
