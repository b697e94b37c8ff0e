#include "ocr/reference/reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ocr/ink_distances.h"
#include "ocr/plausible_reading.h"
#include "ocr/png_io.h"
#include "ocr/reference/image_steps.h"
#include "ocr/reference/lanczos.h"
#include "ocr/reference/segmentation.h"
#include "ocr/segmentation.h"

namespace ocr::reference {
namespace {

bool all_digits(const std::string& text) {
    // Searching an empty text also gives npos, so without the first test it would count as digits.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ink_at(const GrayImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.width && y < img.height && img.at(x, y) < 128;
}

bool has_ink(const GrayImage& img) {
    for (std::uint8_t v : img.pixels) {
        if (v < 128) {
            return true;
        }
    }
    return false;
}

// True when ink of `img`, moved right by `dx`, lies within `limit` rows and `across` columns of
// (x, y).
bool ink_near(const GrayImage& img, int dx, int x, int y, int limit, int across) {
    for (int v = y - limit; v <= y + limit; ++v) {
        for (int u = x - across; u <= x + across; ++u) {
            if (ink_at(img, u - dx, v)) {
                return true;
            }
        }
    }
    return false;
}

// Every ink pixel of `a` has ink of `b` within `limit` rows and `across` columns, with `b` moved
// right by `dx`.
bool all_ink_near(const GrayImage& a, const GrayImage& b, int dx, int limit, int across) {
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (ink_at(a, x, y) && !ink_near(b, dx, x, y, limit, across)) {
                return false;
            }
        }
    }
    return true;
}

// The chessboard distance from (x, y) to the nearest ink of `img` moved right by `dx`, at most
// InkDistances::CAP.
int distance_to_ink(const GrayImage& img, int dx, int x, int y) {
    for (int r = 0; r < InkDistances::CAP; ++r) {
        if (ink_near(img, dx, x, y, r, r)) {
            return r;
        }
    }
    return InkDistances::CAP;
}

// The sum of the distances from each ink pixel of `a` to the ink of `b` moved right by `dx`, and
// the number of those pixels.
std::pair<long, long> distances_to(const GrayImage& a, const GrayImage& b, int dx) {
    long sum = 0;
    long count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (ink_at(a, x, y)) {
                sum += distance_to_ink(b, dx, x, y);
                ++count;
            }
        }
    }
    return {sum, count};
}

// The characters read from every segment, stopping before `stop` (0: none), and whether there
// was any segment.
// A run the segmentation dropped as too narrow reads "?" where it lies, before the stop.
std::pair<std::string, bool> read_characters(const GrayImage& prepared, int min_width,
                                             const TemplateSet& templates, char stop) {
    const Segmentation s = reference::segment(prepared, min_width);
    // Segments and dropped runs in the order of their first columns.
    std::vector<std::pair<Span, bool>> pieces; // (columns, dropped)
    for (const Span& span : s.spans) {
        pieces.emplace_back(span, false);
    }
    for (const Span& span : s.dropped) {
        pieces.emplace_back(span, true);
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
    std::string text;
    for (const auto& [span, dropped] : pieces) {
        if (dropped) {
            text += '?';
            continue;
        }
        const GrayImage seg = reference::crop(s.normalized, span.begin, 0, span.end, s.normalized.height);
        const std::string character = reference::match_segment(seg, templates).first;
        if (stop != 0 && character == std::string(1, stop)) {
            break;
        }
        text += character;
    }
    return {text, !s.spans.empty()};
}

// The look with every pixel the darkest (bolder) or lightest (thinner) of its 3 x 3
// neighbourhood inside the image.
GrayImage stroke_variant(const GrayImage& look, bool bolder) {
    GrayImage out = look;
    for (int y = 0; y < look.height; ++y) {
        for (int x = 0; x < look.width; ++x) {
            int v = look.at(x, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy;
                    const int xx = x + dx;
                    if (yy >= 0 && yy < look.height && xx >= 0 && xx < look.width) {
                        v = bolder ? std::min(v, int{look.at(xx, yy)}) : std::max(v, int{look.at(xx, yy)});
                    }
                }
            }
            out.at(x, y) = static_cast<std::uint8_t>(v);
        }
    }
    return out;
}

} // namespace

TemplateSet load_template_set(TemplateKind kind, const std::optional<std::filesystem::path>& dir) {
    TemplateSet set(template_characters(kind));
    for (char c : template_characters(kind)) {
        // The character's first template, then its further looks.
        for (int look = 1; look <= TEMPLATE_LOOKS; ++look) {
            const std::string subpath =
                std::string(template_subdir(kind)) + "/" + *template_look_file_name(c, look);
            const std::optional<std::filesystem::path> file =
                dir ? std::optional(*dir / std::filesystem::path(subpath)) : _find_template(subpath);
            std::error_code ec;
            if (!file || !std::filesystem::is_regular_file(*file, ec)) {
                continue;
            }
            try {
                const GrayImage gray = read_png_gray(*file);
                set.add(std::string(1, c), reference::resize_lanczos(gray, _MATCH_WIDTH, _MATCH_HEIGHT));
            } catch (const std::exception&) {
                // Left out, as the program leaves it out.
            }
        }
    }
    return set;
}

bool explains(const GrayImage& look, const GrayImage& segment, double tolerance) {
    const int limit = static_cast<int>(std::floor(tolerance));
    return explains(look, segment, limit, limit);
}

bool explains(const GrayImage& look, const GrayImage& segment, int tolerance, int across) {
    if (!has_ink(look) || !has_ink(segment)) {
        return false;
    }
    for (int dx = -CLEAR_SHIFT; dx <= CLEAR_SHIFT; ++dx) {
        // The segment's ink near the moved look's, and the moved look's near the segment's.
        if (all_ink_near(segment, look, dx, tolerance, across) &&
            all_ink_near(look, segment, -dx, tolerance, across)) {
            return true;
        }
    }
    return false;
}

double chamfer_distance(const GrayImage& segment, const GrayImage& look) {
    double best = std::numeric_limits<double>::infinity();
    if (!has_ink(segment) || !has_ink(look)) {
        return best;
    }
    for (int dx = -CLEAR_SHIFT; dx <= CLEAR_SHIFT; ++dx) {
        const auto [to_look, segment_ink] = distances_to(segment, look, dx);
        const auto [to_segment, look_ink] = distances_to(look, segment, -dx);
        best = std::min(best, static_cast<double>(to_look) / static_cast<double>(segment_ink) +
                                  static_cast<double>(to_segment) / static_cast<double>(look_ink));
    }
    return best;
}

std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (seg.width < 1 || seg.height < 1 || templates.empty()) {
        return {"?", infinity};
    }
    const GrayImage sized = reference::resize_lanczos(seg, _MATCH_WIDTH, _MATCH_HEIGHT);
    const auto score_of = [&sized](const GrayImage& tmpl) {
        long sum = 0;
        for (std::size_t i = 0; i < sized.pixels.size(); ++i) {
            sum += std::abs(int{sized.pixels[i]} - int{tmpl.pixels[i]});
        }
        return static_cast<double>(sum) / static_cast<double>(sized.pixels.size());
    };
    std::string best_character;
    double best = infinity;
    bool best_is_variant = false;
    std::vector<double> scores;
    for (const TemplateSet::Entry& entry : templates.entries()) {
        const double score = score_of(entry.image);
        scores.push_back(score);
        // Strictly smaller: on a tie the template loaded earlier stays the nearest, except that a
        // look wins a tie with a stroke variant.
        if (score < best || (score == best && best_is_variant)) {
            best = score;
            best_character = entry.character;
            best_is_variant = false;
        }
        for (const bool bolder : {true, false}) {
            const double variant = score_of(stroke_variant(entry.image, bolder));
            if (variant < best) {
                best = variant;
                best_character = entry.character;
                best_is_variant = true;
            }
        }
    }
    // Clear: some look of that character explains the segment, and every look of another character
    // that explains it too is at least CLEAR_NEARER times as far as the nearest such look of it.
    double own = infinity;
    double other = infinity;
    for (std::size_t i = 0; i < templates.entries().size(); ++i) {
        const TemplateSet::Entry& entry = templates.entries()[i];
        if (explains(entry.image, sized, tolerance)) {
            double& nearest = entry.character == best_character ? own : other;
            nearest = std::min(nearest, scores[i]);
        }
    }
    bool clear = own < infinity && (other == infinity || (other > 0 && own * CLEAR_NEARER <= other));
    // With every character labelled none can be missing: then the nearest is also clear when one of
    // its looks explains the segment within COMPLETE_TOLERANCE (complete_tolerance_across sideways)
    // and every look of another character lies CLEAR_NEARER times as far by the chamfer distance as
    // its nearest look.
    if (!clear && templates.complete()) {
        const int across = complete_tolerance_across(seg.width, seg.height);
        bool explained = false;
        for (const TemplateSet::Entry& entry : templates.entries()) {
            explained = explained || (entry.character == best_character &&
                                      explains(entry.image, sized, COMPLETE_TOLERANCE, across));
        }
        if (explained) {
            double own_chamfer = infinity;
            double other_chamfer = infinity;
            for (const TemplateSet::Entry& entry : templates.entries()) {
                double& nearest = entry.character == best_character ? own_chamfer : other_chamfer;
                nearest = std::min(nearest, chamfer_distance(sized, entry.image));
            }
            clear = other_chamfer > 0 && own_chamfer * CLEAR_NEARER <= other_chamfer;
        }
    }
    if (!clear) {
        return {"?", best};
    }
    return {best_character, best};
}

ExpReading read_exp(const GrayImage& prepared, const TemplateSet& digits,
                    std::optional<std::int64_t> prev_exp) {
    auto [text, any] = read_characters(prepared, _SEG_MIN_WIDTH, digits, _STOP_CHAR);
    if (!any) {
        return {std::nullopt, "no segments"};
    }
    if (prev_exp && !all_digits(text)) {
        const std::int64_t previous = *prev_exp;
        if (auto settled = settle_unknown_digits(
                text, [previous](std::int64_t v) { return plausible_exp(v, previous); })) {
            text = *settled;
        }
    }
    std::int64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!all_digits(text) || parsed.ec != std::errc()) {
        return {std::nullopt, text};
    }
    if (prev_exp) {
        // The larger minus the window never overflows: the value is at least 0.
        const bool close = value >= *prev_exp ? value - EXP_REFERENCE_WINDOW < *prev_exp
                                              : *prev_exp - EXP_REFERENCE_WINDOW < value;
        if (!close) {
            return {std::nullopt, text};
        }
    }
    return {value, text};
}

std::pair<std::optional<int>, std::string> read_level(const GrayImage& prepared, const TemplateSet& levels,
                                                      std::optional<int> prev_level) {
    std::string digits = read_characters(prepared, LEVEL_MIN_WIDTH, levels, 0).first;
    if (prev_level && !all_digits(digits)) {
        const int previous = *prev_level;
        if (auto settled = settle_unknown_digits(
                digits, [previous](std::int64_t v) { return plausible_level(v, previous); })) {
            digits = *settled;
        }
    }
    int value = 0;
    if (!all_digits(digits) ||
        std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc() ||
        value < LEVEL_MIN || value > LEVEL_MAX) {
        return {std::nullopt, digits};
    }
    return {value, digits};
}

} // namespace ocr::reference
