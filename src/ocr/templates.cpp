#include "ocr/templates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

#include "base/logging.h"
#include "config/paths.h"
#include "ocr/image_ops.h"
#include "ocr/png_io.h"

namespace ocr {
namespace {

// The mutex guards the three other fields. Both pointers start at empty sets, not null, so readers
// can dereference them before the first load.
struct Sets {
    std::mutex mutex;
    std::shared_ptr<const TemplateSet> digit = std::make_shared<const TemplateSet>();
    std::shared_ptr<const TemplateSet> level = std::make_shared<const TemplateSet>();
    std::uint64_t generation = 0;
};

// A function-local static is built at first use, with thread-safe initialisation, so the order in
// which other globals are constructed does not matter.
Sets& sets() {
    static Sets s;
    return s;
}

// The error_code overload turns a failed lookup into false, so the search can go on to the next
// folder instead of throwing.
bool is_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

template <typename Finder>
std::shared_ptr<const TemplateSet> load_set(TemplateKind kind, Finder find) {
    auto set = std::make_shared<TemplateSet>(template_characters(kind));
    LanczosWork lanczos;
    for (char c : template_characters(kind)) {
        for (int look = 1; look <= TEMPLATE_LOOKS; ++look) {
            const std::optional<std::filesystem::path> file =
                find(std::string(template_subdir(kind)) + "/" + *template_look_file_name(c, look));
            if (!file) {
                continue;
            }
            try {
                const GrayImage gray = read_png_gray(*file);
                GrayImage sized;
                lanczos.resize(gray, _MATCH_WIDTH, _MATCH_HEIGHT, sized);
                set->add(std::string(1, c), std::move(sized));
            } catch (const std::exception& e) {
                logging::log_failure(spdlog::level::warn,
                                     "Could not load template " + config::path_to_utf8(*file), e);
            }
        }
    }
    return set;
}

// One load at a time, reading the files and swapping the sets in as one step: a load that starts
// after a template file was written (on the UI thread after a builder run, or on the learning
// thread) is always the last to swap, so the file is never lost to a load that read the folder
// before it.
std::mutex& load_mutex() {
    static std::mutex mutex;
    return mutex;
}

template <typename Finder>
void load_both(Finder find) {
    std::lock_guard loading(load_mutex());
    auto digit = load_set(TemplateKind::Exp, find);
    auto level = load_set(TemplateKind::Level, find);
    Sets& s = sets();
    std::lock_guard lock(s.mutex);
    s.digit = std::move(digit);
    s.level = std::move(level);
    ++s.generation;
}

// Written so that compilers turn it into sum-of-absolute-differences instructions. The sum of
// 6,000 differences of at most 255 fits an int easily.
std::uint32_t abs_difference_sum(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += std::abs(int{a[i]} - int{b[i]});
    }
    return static_cast<std::uint32_t>(sum);
}

// The ink rule is what keeps a character without a template from being read as another. Once
// every character has one, none can be missing, and what is left to decide is which of them a
// segment is. At the smallest anti-aliased sizes a stroke comes and goes with the glyph's
// sub-pixel place, so the character's own look no longer explains it within CLEAR_TOLERANCE, and
// the area between them (the score) can come near another character's. The mean distance between
// the inks (the chamfer distance) still tells them apart: the nearest character is then clear when
// one of its looks explains the segment within COMPLETE_TOLERANCE and its nearest look by that
// distance is at least CLEAR_NEARER times nearer than any look of another character.
// `across`: complete_tolerance_across of the segment.
bool clear_in_complete_set(const GrayImage& image, const TemplateSet& templates, const std::string& character,
                           int across) {
    const InkShape shape(image, COMPLETE_TOLERANCE, across);
    bool explained = false;
    for (const TemplateSet::Entry& entry : templates.entries()) {
        if (entry.character == character && !explained) {
            explained = across == COMPLETE_TOLERANCE
                            ? explains(entry.complete_shape, shape)
                            : explains(InkShape(entry.image, COMPLETE_TOLERANCE, across), shape);
        }
    }
    if (!explained) {
        return false;
    }
    const InkDistances distances(image);
    double own = std::numeric_limits<double>::infinity();
    double other = std::numeric_limits<double>::infinity();
    for (const TemplateSet::Entry& entry : templates.entries()) {
        double& nearest = entry.character == character ? own : other;
        nearest = std::min(nearest, chamfer_distance(distances, entry.distances));
    }
    return other > 0 && own * CLEAR_NEARER <= other;
}

} // namespace

void TemplateSet::add(std::string character, GrayImage sized) {
    InkShape shape(sized, CLEAR_TOLERANCE);
    InkShape complete_shape(sized, COMPLETE_TOLERANCE);
    InkDistances distances(sized);
    // Ink is dark: the minimum grows it, the maximum shrinks it.
    std::array<GrayImage, 2> variants{min_filter_3x3(sized), max_filter_3x3(sized)};
    entries_.push_back({std::move(character), std::move(sized), std::move(shape), std::move(complete_shape),
                        std::move(distances), std::move(variants)});
    complete_ = !alphabet_.empty() && std::all_of(alphabet_.begin(), alphabet_.end(), [this](char c) {
        return contains(std::string_view(&c, 1));
    });
}

bool TemplateSet::contains(std::string_view character) const {
    for (const auto& entry : entries_) {
        if (entry.character == character) {
            return true;
        }
    }
    return false;
}

std::size_t TemplateSet::characters() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Looks of a character are loaded together, so a new character starts a new run.
        n += i == 0 || entries_[i].character != entries_[i - 1].character;
    }
    return n;
}

std::string_view template_characters(TemplateKind kind) {
    return kind == TemplateKind::Exp ? "0123456789[" : "0123456789";
}

std::string_view template_subdir(TemplateKind kind) {
    return kind == TemplateKind::Exp ? "exp" : "level";
}

std::optional<std::string> template_stem(char character) {
    if (character >= '0' && character <= '9') {
        return std::string(1, character);
    }
    switch (character) {
    case '[':
        return "bracket_open";
    case ']':
        return "bracket_close";
    case '.':
        return "period";
    case '%':
        return "percent";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> template_file_name(char character) {
    std::optional<std::string> stem = template_stem(character);
    if (!stem) {
        return std::nullopt;
    }
    return *stem + ".png";
}

std::optional<std::string> template_look_file_name(char character, int n) {
    std::optional<std::string> stem = template_stem(character);
    if (!stem || n < 1 || n > TEMPLATE_LOOKS) {
        return std::nullopt;
    }
    return n == 1 ? *stem + ".png" : *stem + "-" + std::to_string(n) + ".png";
}

// Each file is resolved by itself, so a writable "exp/4.png" replaces just that resource file, and
// a writable "exp/4-2.png" joins a resource "exp/4.png".
std::optional<std::filesystem::path> _find_template(std::string_view subpath) {
    const std::filesystem::path relative{std::string(subpath)};
    for (const std::filesystem::path& base : {config::writable_path({config::TEMPLATE_DIR_NAME}),
                                              config::resource_path({config::TEMPLATE_DIR_NAME})}) {
        std::filesystem::path candidate = base / relative;
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

void load_templates() {
    load_both([](const std::string& subpath) { return _find_template(subpath); });
}

void load_templates_from(const std::filesystem::path& dir) {
    load_both([&dir](const std::string& subpath) -> std::optional<std::filesystem::path> {
        std::filesystem::path candidate = dir / std::filesystem::path(subpath);
        if (is_file(candidate)) {
            return candidate;
        }
        return std::nullopt;
    });
}

std::shared_ptr<const TemplateSet> _digit_templates() {
    Sets& s = sets();
    std::lock_guard lock(s.mutex);
    return s.digit;
}

std::shared_ptr<const TemplateSet> _level_templates() {
    Sets& s = sets();
    std::lock_guard lock(s.mutex);
    return s.level;
}

std::shared_ptr<const TemplateSet> current_templates(TemplateKind kind) {
    return kind == TemplateKind::Exp ? _digit_templates() : _level_templates();
}

// The sets and the counter are read under separate locks. A caller that stores a result with its
// generation should read the counter before the set: a load in between then makes the result look
// outdated, not current.
std::uint64_t template_generation() {
    Sets& s = sets();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

std::string missing_templates(TemplateKind kind) {
    const auto set = current_templates(kind);
    std::string missing;
    for (char c : template_characters(kind)) {
        if (!set->contains(std::string_view(&c, 1))) {
            missing += c;
        }
    }
    return missing;
}

std::vector<std::string> missing_template_files(TemplateKind kind) {
    std::vector<std::string> files;
    for (char c : missing_templates(kind)) {
        // Names the first look's file. A character loaded only from a further look, such as
        // "4-2.png", does not count as missing.
        files.push_back(*template_file_name(c));
    }
    return files;
}

Closest _closest_template(const GrayImage& seg, const TemplateSet& templates) {
    MatchWork work;
    return _closest_template(seg, templates, work);
}

Closest _closest_template(const GrayImage& seg, const TemplateSet& templates, MatchWork& work,
                          double tolerance) {
    Closest closest;
    if (seg.width < 1 || seg.height < 1 || templates.empty()) {
        return closest;
    }
    // Resizing to the size it already has gives the segment back unchanged.
    const bool sized = seg.width == _MATCH_WIDTH && seg.height == _MATCH_HEIGHT;
    if (!sized) {
        work.lanczos.resize(seg, _MATCH_WIDTH, _MATCH_HEIGHT, work.resized);
    }
    const GrayImage& image = sized ? seg : work.resized;
    constexpr std::size_t n = static_cast<std::size_t>(_MATCH_WIDTH) * _MATCH_HEIGHT;
    // A look's sum counts twice and a variant's twice plus one, so that on a tie the look wins, and
    // otherwise the earlier template. A template stops being compared once its key reaches the
    // best so far: it can no longer be the nearest.
    constexpr std::size_t CHUNK = 1200;
    std::uint32_t best_key = std::numeric_limits<std::uint32_t>::max();
    const TemplateSet::Entry* best = nullptr;
    const auto compare = [&](const TemplateSet::Entry& entry, const GrayImage& tmpl, std::uint32_t variant) {
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < n && 2 * sum + variant < best_key; at += CHUNK) {
            sum += abs_difference_sum(image.pixels.data() + at, tmpl.pixels.data() + at,
                                      std::min(CHUNK, n - at));
        }
        if (2 * sum + variant < best_key) {
            best_key = 2 * sum + variant;
            best = &entry;
        }
    };
    for (const TemplateSet::Entry& entry : templates.entries()) {
        compare(entry, entry.image, 0);
        for (const GrayImage& variant : entry.stroke_variants) {
            compare(entry, variant, 1);
        }
    }
    const std::uint32_t best_sum = best_key / 2;
    closest.character = best->character;
    closest.score = best_sum / static_cast<double>(n);

    // Clear: a look of the nearest character explains the segment, and a look of another character
    // that explains it too lies at least CLEAR_NEARER times as far by the score.
    const int within = static_cast<int>(std::floor(tolerance));
    const InkShape shape(image, within);
    constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t own = NONE;   // the nearest look of the character that explains the segment
    std::uint32_t other = NONE; // the nearest look of another character that does
    for (const TemplateSet::Entry& entry : templates.entries()) {
        const bool explained = within == entry.shape.tolerance()
                                   ? explains(entry.shape, shape)
                                   : explains(InkShape(entry.image, within), shape);
        if (explained) {
            if (entry.character.size() == 1 &&
                closest.explaining.find(entry.character[0]) == std::string::npos) {
                closest.explaining += entry.character[0];
            }
            const std::uint32_t sum = abs_difference_sum(image.pixels.data(), entry.image.pixels.data(), n);
            std::uint32_t& nearest = entry.character == closest.character ? own : other;
            nearest = std::min(nearest, sum);
        }
    }
    closest.clear =
        own != NONE && (other == NONE || (other > 0 && std::uint64_t{own} * CLEAR_NEARER <= other));
    // Or, with every character labelled, by the chamfer distance.
    closest.clear =
        closest.clear ||
        (templates.complete() && clear_in_complete_set(image, templates, closest.character,
                                                       complete_tolerance_across(seg.width, seg.height)));
    return closest;
}

int complete_tolerance_across(int width, int height) {
    if (width < 1 || height < 1) {
        return COMPLETE_TOLERANCE;
    }
    const double columns_per_row =
        (static_cast<double>(_MATCH_WIDTH) / width) / (static_cast<double>(_MATCH_HEIGHT) / height);
    const long across = std::lround(COMPLETE_TOLERANCE * columns_per_row);
    return static_cast<int>(std::clamp<long>(across, COMPLETE_TOLERANCE, COMPLETE_ACROSS_MOST));
}

double unknown_score(TemplateKind) {
    return CLEAR_TOLERANCE;
}

std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance) {
    MatchWork work;
    return match_segment(seg, templates, tolerance, work);
}

std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance, MatchWork& work) {
    Closest closest = _closest_template(seg, templates, work, tolerance);
    if (!closest.clear) {
        return {"?", closest.score};
    }
    return {std::move(closest.character), closest.score};
}

std::pair<std::string, double> match_segment(const GrayImage& seg) {
    // The temporary shared pointer lives until the full expression ends, so a reload cannot free
    // the set during the match.
    return match_segment(seg, *_digit_templates());
}

} // namespace ocr
