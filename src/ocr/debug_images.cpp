#include "ocr/debug_images.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "config/logging.h"
#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/png_runs.h"
#include "ocr/preprocess.h"

namespace ocr {
namespace {

enum class Mode { Default, Custom, Off };

struct DebugDirSetting {
    std::mutex mutex;
    Mode mode = Mode::Default;
    std::filesystem::path custom;
};

DebugDirSetting& setting() {
    static DebugDirSetting s;
    return s;
}

} // namespace

std::optional<std::filesystem::path> debug_dir() {
    DebugDirSetting& s = setting();
    std::lock_guard lock(s.mutex);
    switch (s.mode) {
    case Mode::Default:
        return config::writable_path({config::DEBUG_DIR_NAME});
    case Mode::Custom:
        return s.custom;
    case Mode::Off:
        break;
    }
    return std::nullopt;
}

void set_debug_dir(const std::filesystem::path& dir) {
    DebugDirSetting& s = setting();
    std::lock_guard lock(s.mutex);
    s.mode = Mode::Custom;
    s.custom = dir;
}

void reset_debug_dir() {
    DebugDirSetting& s = setting();
    std::lock_guard lock(s.mutex);
    s.mode = Mode::Default;
    s.custom.clear();
}

void disable_debug_images() {
    DebugDirSetting& s = setting();
    std::lock_guard lock(s.mutex);
    s.mode = Mode::Off;
}

std::optional<std::filesystem::path> save_debug_image(const GrayImage& img, std::string_view name,
                                                      const std::vector<std::uint8_t>* facts) {
    const std::optional<std::filesystem::path> dir = debug_dir();
    if (!dir) {
        return std::nullopt;
    }
    try {
        std::error_code ec;
        std::filesystem::create_directory(*dir, ec);
        if (!std::filesystem::is_directory(*dir)) {
            throw std::runtime_error("Cannot create the folder '" + dir->string() + "'" +
                                     (ec ? ": " + ec.message() : std::string()));
        }
        std::filesystem::path file = *dir / (std::string(name) + ".png");
        thread_local std::vector<std::uint8_t> bytes;
        encode_png_gray_runs(img, bytes, facts);
        write_file_atomically(bytes, file);
        return file;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, "Could not save debug image " + std::string(name), e);
        return std::nullopt;
    }
}

void _save_debug(const GrayImage& img, std::string_view name) {
    save_debug_image(img, name);
}

} // namespace ocr
