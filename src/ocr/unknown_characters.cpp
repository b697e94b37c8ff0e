/*
 * Keeps segments that reading could not name as numbered PNG files, and lists or counts them. Each
 * call lists the folder afresh; a process-wide cache holds only the decoded shapes, for comparing
 * a new segment with those kept before. Keeping a segment holds the cache's mutex from the listing
 * to the write, so two threads of the program cannot pick the same number or both store one shape.
 */
#include "ocr/unknown_characters.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/logging.h"
#include "config/paths.h"
#include "ocr/image_ops.h"
#include "ocr/png_io.h"

namespace ocr {
namespace {

std::string_view prefix_of(TemplateKind kind) {
    return kind == TemplateKind::Exp ? "exp_" : "level_";
}

// The kind and number of a kept file's name ("exp_3.png"), or nothing for any other file.
std::optional<std::pair<TemplateKind, int>> parse_name(const std::string& name) {
    for (TemplateKind kind : {TemplateKind::Exp, TemplateKind::Level}) {
        const std::string_view prefix = prefix_of(kind);
        // Requires at least one character between prefix and extension, so "exp_.png" is refused.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - 4;
        int n = 0;
        const auto result = std::from_chars(first, last, n);
        // The whole middle part must be a number that fits an int: "exp_3a.png" stops before the
        // "a", and "exp_-3.png" is refused by its sign.
        if (result.ec == std::errc() && result.ptr == last && n >= 0) {
            return std::pair{kind, n};
        }
    }
    return std::nullopt;
}

struct KeptFile {
    TemplateKind kind;
    int number;
    std::filesystem::path path;
};

// A missing folder sets `ec` and gives an empty list. An error partway ends the listing with the
// files found so far.
std::vector<KeptFile> kept_files(const std::filesystem::path& dir) {
    std::vector<KeptFile> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (const auto parsed = parse_name(it->path().filename().string())) {
            files.push_back({parsed->first, parsed->second, it->path()});
        }
    }
    // Sorted by value, so "exp_10.png" follows "exp_2.png". A directory is listed in no fixed
    // order, and refresh() needs a steady one to compare its paths.
    std::sort(files.begin(), files.end(), [](const KeptFile& a, const KeptFile& b) {
        return a.kind != b.kind ? a.kind == TemplateKind::Exp : a.number < b.number;
    });
    return files;
}

// The kept shapes at match size, read again only when the folder's files changed, so that a
// poll meeting the same unknown character every second does not decode every file each time.
struct ShapeCache {
    std::mutex mutex;
    std::filesystem::path dir;
    std::vector<std::filesystem::path> names;
    std::vector<std::pair<TemplateKind, GrayImage>> shapes;
};

ShapeCache& shape_cache() {
    static ShapeCache cache;
    return cache;
}

// The caller must hold cache.mutex. A change is judged by the folder and the sorted paths, without
// opening the files.
void refresh(ShapeCache& cache, const std::filesystem::path& dir, const std::vector<KeptFile>& files) {
    std::vector<std::filesystem::path> names;
    for (const KeptFile& f : files) {
        names.push_back(f.path);
    }
    if (cache.dir == dir && cache.names == names) {
        return;
    }
    cache.dir = dir;
    // Recorded before decoding and including unreadable files, so such a file is not tried again
    // until the list changes.
    cache.names = std::move(names);
    cache.shapes.clear();
    for (const KeptFile& f : files) {
        try {
            cache.shapes.emplace_back(f.kind,
                                      resize_lanczos(read_png_gray(f.path), _MATCH_WIDTH, _MATCH_HEIGHT));
        } catch (const std::exception&) {
            // An unreadable file is left for the builder to skip; it cannot hide a new shape.
        }
    }
}

} // namespace

std::filesystem::path unknown_dir() {
    return config::writable_path({config::TEMPLATE_DIR_NAME, "unknown"});
}

bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment, const std::filesystem::path& dir) {
    if (segment.width < 1 || segment.height < 1) {
        return false;
    }
    try {
        ShapeCache& cache = shape_cache();
        std::lock_guard lock(cache.mutex);
        const std::vector<KeptFile> files = kept_files(dir);
        refresh(cache, dir, files);
        // All entries share the character "?", so they count as looks of one character and only
        // the best score matters. With nothing kept yet the score is infinite and the segment is
        // stored.
        TemplateSet same_kind;
        for (const auto& [shape_kind, shape] : cache.shapes) {
            if (shape_kind == kind) {
                same_kind.entries.emplace_back("?", shape);
            }
        }
        // The limit is inclusive: a score of exactly 20 counts as the same shape.
        if (_closest_template(segment, same_kind).score <= SAME_SHAPE_SCORE) {
            return false; // this shape is kept already
        }
        // Taken from the file list, not the decoded shapes, so an unreadable file keeps its number
        // and is not overwritten. With "exp_1.png" and "exp_4.png" the next is 5: gaps are not
        // filled, and each kind counts separately.
        int next = 1;
        for (const KeptFile& f : files) {
            if (f.kind == kind) {
                next = std::max(next, f.number + 1);
            }
        }
        std::filesystem::create_directories(dir);
        const std::filesystem::path file =
            dir / (std::string(prefix_of(kind)) + std::to_string(next) + ".png");
        // Written at the segment's own size; only the comparison uses the match size.
        write_png_gray(segment, file);
        cache.dir.clear(); // read afresh at the next call, new file included
        return true;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::warn, "Could not keep an unknown character", e);
        return false;
    }
}

bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment) {
    return keep_unknown_segment(kind, segment, unknown_dir());
}

// Decodes the files anew, because the cache holds the shapes resized to match size.
std::vector<UnknownSegment> list_unknown_segments(const std::filesystem::path& dir) {
    std::vector<UnknownSegment> segments;
    for (const KeptFile& f : kept_files(dir)) {
        try {
            segments.push_back({f.kind, f.path, read_png_gray(f.path)});
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::warn, "Could not read " + config::path_to_utf8(f.path), e);
        }
    }
    return segments;
}

std::vector<UnknownSegment> list_unknown_segments() {
    return list_unknown_segments(unknown_dir());
}

// Goes by file names alone, so a file that cannot be decoded is counted here though
// list_unknown_segments() leaves it out.
UnknownCounts count_unknown_segments(const std::filesystem::path& dir) {
    UnknownCounts counts;
    for (const KeptFile& f : kept_files(dir)) {
        ++(f.kind == TemplateKind::Exp ? counts.exp : counts.level);
    }
    return counts;
}

UnknownCounts count_unknown_segments() {
    return count_unknown_segments(unknown_dir());
}

} // namespace ocr
