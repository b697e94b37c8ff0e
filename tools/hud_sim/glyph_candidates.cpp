#include "glyph_candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "ocr/prepare_steps.h"
#include "ocr/readers.h"
#include "ocr/run_steps.h"
#include "ocr/segment_spans.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"

namespace glyphs {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::vector<ocr::GrayImage> segments_of(const ocr::RgbImage& rgb, bool level) {
    if (level) {
        return ocr::segment_exp_image(ocr::prepare_level(rgb, 40), ocr::LEVEL_MIN_WIDTH);
    }
    return ocr::segment_exp_image(ocr::prepare_exp(rgb, 40), ocr::_SEG_MIN_WIDTH);
}

// The index of the nearest template by the matcher's score (the earlier on a tie), leaving out the
// templates of `left_out`; -1 when none is left.
int nearest(const std::vector<double>& mad, const std::vector<std::string>& chars,
            const std::string& left_out) {
    int best = -1;
    for (std::size_t i = 0; i < mad.size(); ++i) {
        if (chars[i] != left_out && (best < 0 || mad[i] < mad[static_cast<std::size_t>(best)])) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The character a rule reads, "?" when it is not clear.
std::string decide(const std::vector<double>& mad, const std::vector<double>& d,
                   const std::vector<double>& ld, const std::vector<std::string>& chars,
                   const std::string& left_out, const Rule& rule) {
    const int best = nearest(mad, chars, left_out);
    if (best < 0) {
        return "?";
    }
    std::string c = chars[static_cast<std::size_t>(best)];
    if (rule.ratio < 0 && rule.only_explaining) {
        std::string only;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (chars[i] != left_out && d[i] <= rule.limit) {
                if (!only.empty() && only != chars[i]) {
                    return "?";
                }
                only = chars[i];
            }
        }
        return only.empty() ? "?" : only;
    }
    double own = INF;
    double other = INF;
    double limited = INF;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (chars[i] == left_out) {
            continue;
        }
        (chars[i] == c ? own : other) = std::min(chars[i] == c ? own : other, d[i]);
        if (chars[i] == c) {
            limited = std::min(limited, ld[i]);
        }
    }
    if (rule.ratio < 0) {
        // Tolerance: the character's look explains the segment within `limit`, and no other does
        // unless the character's is clearly nearer by the matcher's score.
        if (own > rule.limit) {
            return "?";
        }
        double own_mad = INF;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (chars[i] == c && d[i] <= rule.limit) {
                own_mad = std::min(own_mad, mad[i]);
            }
        }
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (chars[i] != left_out && chars[i] != c && d[i] <= rule.limit &&
                !(own_mad <= rule.tie_ratio * mad[i] && mad[i] > 0)) {
                return "?";
            }
        }
        return c;
    }
    return limited <= rule.limit && own <= rule.ratio * other && other > 0 ? c : "?";
}

} // namespace

std::optional<std::vector<Labelled>> labelled_segments(const Capture& c, bool level, bool whole_strip) {
    if (c.ink.empty()) {
        const std::vector<ocr::GrayImage> segs = segments_of(c.image, level);
        std::string text = c.text;
        if (!level && segs.size() != text.size()) {
            // A "." narrower than the minimum width is dropped by the segmentation.
            std::erase(text, '.');
        }
        if (segs.size() != text.size()) {
            return std::nullopt;
        }
        std::vector<Labelled> out;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            out.push_back({std::string(1, text[i]), segs[i]});
            if (!level && !whole_strip && text[i] == ocr::_STOP_CHAR) {
                break;
            }
        }
        return out;
    }
    // Each segment is labelled with the character whose ink is centred nearest its middle column,
    // which must lie on that ink where the drawing is known exactly; they must come one to a
    // character, in order (a dropped "." aside). A rasteriser that draws the glyphs a little
    // narrower or wider than the metrics say (Wine's) is met by stretching the metrics about the
    // first character by up to 8 %.
    ocr::PrepareWork work;
    ocr::RunImage prepared;
    (level ? ocr::prepare_level_runs : ocr::prepare_exp_runs)(c.image, 40, work, prepared);
    const int left = level ? 0 : ocr::exp_crop_box(work.binary).left;
    ocr::SegmentWork seg_work;
    const std::vector<ocr::Span> spans =
        ocr::segment_spans(prepared, level ? ocr::LEVEL_MIN_WIDTH : ocr::_SEG_MIN_WIDTH, seg_work);
    if (spans.empty()) {
        return std::nullopt;
    }
    std::vector<double> middles;
    for (const ocr::Span& span : spans) {
        const double middle = (span.begin + span.end) / 2.0 * prepared.height() / ocr::_SEG_HEIGHT;
        middles.push_back((middle - 40 + left) / 40.0);
    }
    const double origin = (c.ink.front().first + c.ink.front().second) / 2;
    const auto centre = [&](std::size_t i, double stretch) {
        return origin + ((c.ink[i].first + c.ink[i].second) / 2 - origin) * stretch;
    };
    const auto column = [&](int x) {
        return (x * prepared.height() / static_cast<double>(ocr::_SEG_HEIGHT) - 40 + left) / 40.0;
    };
    const std::vector<double> stretches =
        c.ink_exact ? std::vector<double>{1.0}
                    : std::vector<double>{1.0,  0.99, 1.01, 0.98, 1.02, 0.97, 1.03, 0.96, 1.04,
                                          0.95, 1.05, 0.94, 1.06, 0.93, 1.07, 0.92, 1.08};
    for (double stretch : stretches) {
        std::vector<std::size_t> labels;
        std::size_t next = 0;
        bool stopped = false;
        bool past_stop = false; // the whole strip: labels after the "[" are kept up to a piece
        for (std::size_t s = 0; s < spans.size() && !stopped; ++s) {
            std::size_t best = c.ink.size();
            double nearest = 1e9;
            for (std::size_t i = 0; i < c.ink.size(); ++i) {
                if (std::abs(middles[s] - centre(i, stretch)) < nearest) {
                    nearest = std::abs(middles[s] - centre(i, stretch));
                    best = i;
                }
            }
            while (next < best && c.text[next] == '.') {
                ++next;
            }
            const bool on_ink =
                middles[s] >= c.ink[best].first - 0.5 && middles[s] < c.ink[best].second + 0.5;
            if (best != next || (c.ink_exact && !on_ink)) {
                // After the "[", the last label was a piece of its character when this segment
                // lies on that character too.
                if (past_stop && !labels.empty() && best == labels.back() &&
                    c.text[labels.back()] != ocr::_STOP_CHAR) {
                    labels.pop_back();
                }
                break;
            }
            if (past_stop) {
                // Two characters in one segment (a "1." or a touching "34" at small sizes) are not
                // one, and a player does not label it as the one it is centred on: the builder
                // proposes it as no character.
                const double ink = c.ink[best].second - c.ink[best].first;
                const double width =
                    (spans[s].end - spans[s].begin) * prepared.height() / ocr::_SEG_HEIGHT / 40.0;
                const bool over_neighbour =
                    (best > 0 && column(spans[s].begin) < centre(best - 1, stretch)) ||
                    (best + 1 < c.ink.size() && column(spans[s].end) > centre(best + 1, stretch));
                if (width > 1.3 * ink + 1 || over_neighbour) {
                    break;
                }
            }
            labels.push_back(best);
            ++next;
            const bool stop = !level && c.text[best] == ocr::_STOP_CHAR;
            past_stop = past_stop || (stop && whole_strip);
            stopped = stop && !whole_strip;
        }
        stopped = stopped || past_stop;
        // Every character up to the "[" (every digit of the level) has its segment.
        if (labels.size() < spans.size() && !stopped) {
            continue;
        }
        if (!stopped && next != c.text.size() &&
            (level || c.text.find(ocr::_STOP_CHAR) != std::string::npos)) {
            continue;
        }
        std::vector<Labelled> out;
        for (std::size_t s = 0; s < labels.size(); ++s) {
            ocr::GrayImage seg(spans[s].end - spans[s].begin, seg_work.normalized.height);
            for (int y = 0; y < seg.height; ++y) {
                std::copy_n(seg_work.normalized.row(y) + spans[s].begin, seg.width, seg.row(y));
            }
            out.push_back({std::string(1, c.text[labels[s]]), std::move(seg)});
        }
        return out;
    }
    return std::nullopt;
}

BoxSegments box_segments(const Rendering& r, bool level) {
    BoxSegments box;
    const std::string_view alphabet =
        ocr::template_characters(level ? ocr::TemplateKind::Level : ocr::TemplateKind::Exp);
    std::vector<std::optional<ocr::GrayImage>> first(alphabet.size());
    for (const Capture& c : level ? r.level_builder : r.exp_builder) {
        const auto segs = labelled_segments(c, level, true);
        if (!segs) {
            ++box.misaligned;
            continue;
        }
        box.builder.insert(box.builder.end(), segs->begin(), segs->end());
        for (const Labelled& l : *segs) {
            const std::size_t at = alphabet.find(l.character[0]);
            if (at != std::string_view::npos && !first[at]) {
                first[at] = l.segment;
            }
            if (!level && l.character[0] == ocr::_STOP_CHAR) {
                break;
            }
        }
    }
    // In load order, as the program loads them.
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        if (first[i]) {
            box.templates.push_back({std::string(1, alphabet[i]), *first[i]});
        }
    }
    for (const Capture& c : level ? r.level_later : r.exp_later) {
        if (auto segs = labelled_segments(c, level)) {
            box.later.insert(box.later.end(), segs->begin(), segs->end());
        } else {
            ++box.misaligned;
        }
    }
    return box;
}

void CandidateTable::add(const BoxSegments& box, bool level) {
    std::vector<Look> templates;
    std::vector<std::string> chars;
    for (const Labelled& t : box.templates) {
        templates.emplace_back(t.segment);
        chars.push_back(t.character);
    }
    for (const Labelled& l : box.later) {
        const Look look(l.segment);
        Scored s{l.character, chars, {}};
        for (Measure m : ALL_MEASURES) {
            std::vector<double> d;
            for (const Look& t : templates) {
                d.push_back(distance(m, look, t));
            }
            s.by_measure.push_back(std::move(d));
        }
        (level ? level_ : exp_).push_back(std::move(s));
    }
}

std::vector<std::pair<double, double>> CandidateTable::own_and_other(Measure m, bool level) const {
    std::vector<std::pair<double, double>> out;
    for (const Scored& s : level ? level_ : exp_) {
        double own = INF;
        double other = INF;
        const std::vector<double>& d = s.by_measure[static_cast<std::size_t>(m)];
        for (std::size_t i = 0; i < d.size(); ++i) {
            (s.templates[i] == s.character ? own : other) =
                std::min(s.templates[i] == s.character ? own : other, d[i]);
        }
        if (own < INF) {
            out.emplace_back(own, other);
        }
    }
    return out;
}

Tally CandidateTable::tally(const Rule& rule, bool level) const {
    Tally t;
    const auto m = static_cast<std::size_t>(rule.measure);
    for (const Scored& s : level ? level_ : exp_) {
        const std::vector<double>& mad = s.by_measure[0];
        const std::vector<double>& d = s.by_measure[m];
        const std::vector<double>& ld = s.by_measure[static_cast<std::size_t>(rule.limit_measure)];
        const bool known =
            std::find(s.templates.begin(), s.templates.end(), s.character) != s.templates.end();
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (s.templates[i] == s.character) {
                t.same_max = std::max(t.same_max, d[i]);
            } else {
                t.other_min = std::min(t.other_min, d[i]);
            }
        }
        if (known) {
            ++t.known;
            const std::string read = decide(mad, d, ld, s.templates, "", rule);
            t.refused += read == "?";
            t.wrong += read != "?" && read != s.character;
        }
        t.wrong_missing += decide(mad, d, ld, s.templates, s.character, rule) != "?";
    }
    return t;
}

} // namespace glyphs
