#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/image.h"

namespace ocr {

// The last capture of one kind and what was read from it. A capture byte-identical to it may
// reuse the reading and skip the debug image while that file is still the one written then (same
// path, size and time stamp) and the templates have not been reloaded since.
class ReadCache {
public:
    struct Reading {
        std::optional<std::int64_t> value;
        std::string text;
    };

    std::optional<Reading> lookup(const RgbImage& capture, std::string_view debug_name) const;
    // `written` is the debug file just written, or nothing (debug images off or not written);
    // `generation` is template_generation() taken before the templates were read.
    void store(const RgbImage& capture, const std::optional<std::filesystem::path>& written, Reading reading,
               std::uint64_t generation);
    void clear();

private:
    struct FileStamp {
        std::filesystem::path path;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stamp(const std::filesystem::path& path);

    bool valid_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> capture_;
    std::uint64_t generation_ = 0;
    bool debug_off_ = false;
    FileStamp file_;
    Reading reading_;
};

} // namespace ocr
