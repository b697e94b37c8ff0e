#include "ocr/unknown_characters.h"

#include "ocr/not_characters.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/logging.h"
#include "config/paths.h"
#include "ocr/image_ops.h"
#include "ocr/ink_shape.h"
#include "ocr/not_characters.h"
#include "ocr/png_io.h"
#include "ocr/readers.h"
#include "ocr/segmentation.h"

namespace ocr {
namespace {

std::string_view prefix_of(TemplateKind kind) {
    return kind == TemplateKind::Exp ? "exp_" : "level_";
}

// The kind and number of a kept file's name ("exp_3.png"), or nothing for any other file. Any
// name may be found in the folder: a number too large for 64 bits is not a kept file's.
std::optional<std::pair<TemplateKind, std::uint64_t>> parse_name(const std::string& name) {
    for (TemplateKind kind : {TemplateKind::Exp, TemplateKind::Level}) {
        const std::string_view prefix = prefix_of(kind);
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - 4;
        std::uint64_t n = 0;
        const auto result = std::from_chars(first, last, n);
        if (result.ec == std::errc() && result.ptr == last) {
            return std::pair{kind, n};
        }
    }
    return std::nullopt;
}

struct KeptFile {
    TemplateKind kind;
    std::uint64_t number;
    std::filesystem::path path;
};

std::vector<KeptFile> kept_files(const std::filesystem::path& dir) {
    std::vector<KeptFile> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (const auto parsed = parse_name(config::path_to_utf8(it->path().filename()))) {
            files.push_back({parsed->first, parsed->second, it->path()});
        }
    }
    std::sort(files.begin(), files.end(), [](const KeptFile& a, const KeptFile& b) {
        return a.kind != b.kind ? a.kind == TemplateKind::Exp : a.number < b.number;
    });
    return files;
}

std::optional<std::filesystem::file_time_type> folder_time(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(dir, ec);
    if (ec) {
        return std::nullopt;
    }
    return time;
}

std::filesystem::file_time_type written_at(const std::filesystem::path& file) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type::min() : time;
}

// A kept shape, when its file was written (and in which order this program first saw the files,
// for time stamps too coarse to tell) and how often it was met again since the program started.
struct Kept {
    KeptFile file;
    InkShape shape;
    std::filesystem::file_time_type written;
    std::uint64_t sequence = 0;
    long seen = 0;
};

// The one to drop for a new shape: met again least often, then the oldest.
bool goes_before(const Kept& a, const Kept& b) {
    if (a.seen != b.seen) {
        return a.seen < b.seen;
    }
    return a.written != b.written ? a.written < b.written : a.sequence < b.sequence;
}

// The kept shapes, read from the folder once and again only when its files may have changed: the
// folder is another one, its time stamp moved (the builder removed a labelled file), or the
// templates were reloaded (after every builder run). A poll meeting the same unknown character
// every second thus neither lists the folder nor decodes a file.
struct ShapeCache {
    std::mutex mutex;
    bool valid = false;
    std::filesystem::path dir;
    std::optional<std::filesystem::file_time_type> time;
    std::uint64_t generation = 0;
    std::uint64_t next_sequence = 0;
    std::vector<Kept> kept;
};

ShapeCache& shape_cache() {
    static ShapeCache cache;
    return cache;
}

InkShape shape_of(const GrayImage& segment) {
    return InkShape(resize_lanczos(segment, _MATCH_WIDTH, _MATCH_HEIGHT), CLEAR_TOLERANCE);
}

void refresh(ShapeCache& cache, const std::filesystem::path& dir) {
    const auto time = folder_time(dir);
    const std::uint64_t generation = template_generation();
    if (cache.valid && cache.dir == dir && cache.time == time && cache.generation == generation) {
        return;
    }
    std::vector<Kept> kept;
    for (KeptFile& f : kept_files(dir)) {
        long seen = 0;
        std::optional<std::uint64_t> sequence;
        for (const Kept& k : cache.kept) {
            if (cache.dir == dir && k.file.path == f.path) {
                seen = k.seen;
                sequence = k.sequence;
            }
        }
        try {
            InkShape shape = shape_of(read_png_gray(f.path));
            const auto written = written_at(f.path);
            kept.push_back({std::move(f), std::move(shape), written,
                            sequence ? *sequence : cache.next_sequence++, seen});
        } catch (const std::exception&) {
            // An unreadable file is left for the builder to skip; it takes no place in the cap.
        }
    }
    cache.kept = std::move(kept);
    cache.dir = dir;
    cache.time = time;
    cache.generation = generation;
    cache.valid = true;
}

int min_width_of(TemplateKind kind) {
    return kind == TemplateKind::Exp ? _SEG_MIN_WIDTH : LEVEL_MIN_WIDTH;
}

} // namespace

std::filesystem::path unknown_dir() {
    return config::writable_path({config::TEMPLATE_DIR_NAME, "unknown"});
}

bool could_be_character(TemplateKind kind, const GrayImage& segment) {
    if (segment.width < min_width_of(kind) || segment.height < 1 || segment.width > segment.height) {
        return false;
    }
    std::size_t dark = 0;
    for (std::uint8_t v : segment.pixels) {
        dark += v < 128;
    }
    return static_cast<double>(dark) <= UNKNOWN_MAX_DARK * static_cast<double>(segment.pixels.size());
}

bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment, const std::filesystem::path& dir) {
    if (!could_be_character(kind, segment)) {
        return false;
    }
    try {
        ShapeCache& cache = shape_cache();
        std::lock_guard lock(cache.mutex);
        refresh(cache, dir);
        const InkShape shape = shape_of(segment);
        std::vector<std::uint64_t> numbers;
        Kept* least_seen = nullptr;
        for (Kept& k : cache.kept) {
            if (k.file.kind != kind) {
                continue;
            }
            if (explains(k.shape, shape)) {
                ++k.seen;
                return false; // this shape is kept already
            }
            numbers.push_back(k.file.number);
            if (least_seen == nullptr || goes_before(k, *least_seen)) {
                least_seen = &k;
            }
        }
        if (static_cast<int>(numbers.size()) >= UNKNOWN_CAP && least_seen != nullptr) {
            std::error_code ec;
            std::filesystem::remove(least_seen->file.path, ec);
            if (ec && std::filesystem::exists(least_seen->file.path)) {
                return false; // the cap holds: nothing new while the old file stays
            }
            std::erase(numbers, least_seen->file.number);
            cache.kept.erase(cache.kept.begin() + (least_seen - cache.kept.data()));
        }
        std::uint64_t next = 1;
        std::sort(numbers.begin(), numbers.end());
        for (std::uint64_t n : numbers) {
            if (n == next) {
                ++next;
            }
        }
        std::filesystem::create_directories(dir);
        KeptFile file{kind, next, dir / (std::string(prefix_of(kind)) + std::to_string(next) + ".png")};
        write_png_gray(segment, file.path);
        const auto written = written_at(file.path);
        const auto at = std::find_if(cache.kept.begin(), cache.kept.end(), [&](const Kept& k) {
            return k.file.kind == kind ? k.file.number > next : k.file.kind != TemplateKind::Exp;
        });
        cache.kept.insert(at, Kept{std::move(file), shape, written, cache.next_sequence++, 0});
        // The folder changed by this write only.
        cache.time = folder_time(dir);
        return true;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::warn, "Could not keep an unknown character", e);
        return false;
    }
}

bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment) {
    // A piece the player marked as no character in the builder is not offered again.
    if (is_remembered_not_character(kind, segment)) {
        return false;
    }
    return keep_unknown_segment(kind, segment, unknown_dir());
}

int forget_unknown_segments_read_by(TemplateKind kind, const TemplateSet& set,
                                    const std::filesystem::path& dir) {
    int forgotten = 0;
    try {
        ShapeCache& cache = shape_cache();
        std::lock_guard lock(cache.mutex);
        refresh(cache, dir);
        for (auto it = cache.kept.begin(); it != cache.kept.end();) {
            bool read = false;
            if (it->file.kind == kind) {
                try {
                    read = match_segment(read_png_gray(it->file.path), set).first != "?";
                } catch (const std::exception&) {
                    // Unreadable: left for the builder to skip.
                }
            }
            std::error_code ec;
            if (read && std::filesystem::remove(it->file.path, ec)) {
                ++forgotten;
                it = cache.kept.erase(it);
            } else {
                ++it;
            }
        }
        cache.time = folder_time(dir);
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::warn, "Could not clear the unknown characters read now", e);
    }
    return forgotten;
}

int forget_unknown_segments_read_by(TemplateKind kind, const TemplateSet& set) {
    return forget_unknown_segments_read_by(kind, set, unknown_dir());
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
