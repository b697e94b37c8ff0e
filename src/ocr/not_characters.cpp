/*
 * Keeps segments marked as no character as numbered PNG files, and tells whether a new segment
 * looks like one of them. The numbers stand for age: the listing sorts by them, so the writer can
 * drop the lowest and go on above the highest. For matching, the pieces join a copy of the current
 * templates under one shared label, so a piece has to win against the real characters to count.
 */
#include "ocr/not_characters.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/template_folder.h"

namespace ocr {
namespace {

std::string_view prefix_of(TemplateKind kind) {
    return kind == TemplateKind::Exp ? "exp_" : "level_";
}

struct Piece {
    int number;
    std::filesystem::path file;
};

// The pieces of `kind` in `dir`, by number.
std::vector<Piece> pieces(TemplateKind kind, const std::filesystem::path& dir) {
    const std::string_view prefix = prefix_of(kind);
    std::vector<Piece> found;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec, which ends the loop; the callers then
    // see no pieces rather than an exception.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test comes first: it leaves at least one character for the number and keeps
        // size() - 4 from wrapping below zero.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - 4;
        int n = 0;
        const auto result = std::from_chars(first, last, n);
        // The number must fill the whole gap between prefix and extension: "exp_12.png" gives 12,
        // while "exp_12a.png" and "exp_0.png" are passed over.
        if (result.ec == std::errc() && result.ptr == last && n > 0) {
            found.push_back({n, it->path()});
        }
    }
    // Directory order is unspecified, and by name "exp_10.png" would come before "exp_9.png"; the
    // oldest must be first for remember_not_character.
    std::sort(found.begin(), found.end(), [](const Piece& a, const Piece& b) { return a.number < b.number; });
    return found;
}

// The current templates with the kept pieces, made again only when either changed: a poll that
// meets a piece every second does not read the folder's files each time.
struct PieceCache {
    std::mutex mutex;
    bool valid = false;
    std::filesystem::path dir;
    std::vector<std::filesystem::path> files;
    std::uint64_t generation = 0;
    TemplateSet set;
    bool any = false;
};

// One cache per kind, so that alternating EXP and level segments do not push out each other's set.
PieceCache& cache_of(TemplateKind kind) {
    static PieceCache exp_cache;
    static PieceCache level_cache;
    return kind == TemplateKind::Exp ? exp_cache : level_cache;
}

} // namespace

std::filesystem::path not_characters_dir() {
    return config::writable_path({config::TEMPLATE_DIR_NAME, "not_characters"});
}

void add_not_characters(TemplateSet& set, TemplateKind kind, const std::filesystem::path& dir) {
    for (const Piece& piece : pieces(kind, dir)) {
        try {
            add_template(set, std::string(NOT_A_CHARACTER), read_png_gray(piece.file));
        } catch (const std::exception&) {
            // An unreadable piece is one the builder offers again; nothing is lost.
        }
    }
}

std::filesystem::path remember_not_character(TemplateKind kind, const GrayImage& segment,
                                             const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::vector<Piece> kept = pieces(kind, dir);
    // Makes room for the new piece: with 24 kept only the first goes, with 26 the first three.
    for (std::size_t i = 0; i + NOT_CHARACTERS_CAP <= kept.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(kept[i].file, ec);
    }
    // Taken from the listing made before the removal, so the new piece sorts as the newest.
    const int next = kept.empty() ? 1 : kept.back().number + 1;
    const std::filesystem::path file = dir / (std::string(prefix_of(kind)) + std::to_string(next) + ".png");
    write_png_gray(segment, file);
    return file;
}

int forget_not_characters(TemplateKind kind, const std::filesystem::path& dir) {
    int removed = 0;
    for (const Piece& piece : pieces(kind, dir)) {
        std::error_code ec;
        removed += std::filesystem::remove(piece.file, ec) ? 1 : 0;
    }
    return removed;
}

bool is_remembered_not_character(TemplateKind kind, const GrayImage& segment) {
    try {
        PieceCache& cache = cache_of(kind);
        const std::filesystem::path dir = not_characters_dir();
        std::vector<std::filesystem::path> files;
        for (const Piece& piece : pieces(kind, dir)) {
            files.push_back(piece.file);
        }
        // Read before the templates are copied: if the generation moves on in between, the older
        // number is stored and the next call builds again.
        const std::uint64_t generation = template_generation();
        std::lock_guard lock(cache.mutex);
        if (!cache.valid || cache.dir != dir || cache.files != files || cache.generation != generation) {
            // A copy, so the pieces added below never reach the template set that other readers
            // use.
            cache.set = *current_templates(kind);
            const std::size_t before = cache.set.size();
            add_not_characters(cache.set, kind, dir);
            cache.any = cache.set.size() > before;
            // The key is stored only once the set is built; a throw before this leaves the old
            // key, which the changed state does not match.
            cache.dir = dir;
            cache.files = std::move(files);
            cache.generation = generation;
            cache.valid = true;
        }
        // Without a loaded piece nothing could match the label, so the matching is skipped.
        return cache.any &&
               match_segment(segment, cache.set, unknown_score(kind)).first == std::string(NOT_A_CHARACTER);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ocr
