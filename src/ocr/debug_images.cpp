/*
 * Encodes prepared images as PNG files in a debug folder that can be switched or turned off while
 * the program runs. Both the direct and the queued saves end in one routine, which looks up the
 * folder, creates it if needed, encodes, and writes the file. Queued saves hold their own copy of
 * the image and run one after another on a single background thread, with the result handed back
 * through a future. The folder setting and the job queue are each shared between threads under
 * their own mutex.
 */
#include "ocr/debug_images.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/logging.h"
#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/png_runs.h"
#include "ocr/preprocess.h"

namespace ocr {
namespace {

enum class Mode { Default, Custom, Off };

struct DebugDirSetting {
    // Guards mode and custom together, so a reader cannot pair a new mode with an old folder.
    std::mutex mutex;
    Mode mode = Mode::Default;
    std::filesystem::path custom;
};

DebugDirSetting& setting() {
    static DebugDirSetting s;
    return s;
}

// One thread that writes debug images in the order they are asked for. It keeps its encoding
// buffer from one image to the next, and is stopped and joined when the program ends.
class DebugImageWriter {
public:
    using Job = std::packaged_task<std::optional<std::filesystem::path>()>;

    ~DebugImageWriter() {
        {
            // Set under the lock so the thread cannot miss it between testing its condition and
            // going to sleep. Jobs still queued are finished before the join returns.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // The encoding buffer, used by the jobs only, one at a time on the writer thread.
    std::vector<std::uint8_t> bytes;

    std::future<std::optional<std::filesystem::path>> submit(Job job) {
        // The future has to be taken before the job is moved into the queue.
        std::future<std::optional<std::filesystem::path>> result = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            // Tested under the lock, so callers arriving together start just one thread.
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { run(); });
            }
        }
        wake_.notify_one();
        return result;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            // The condition also covers jobs queued before the thread first waits, and spurious
            // wake-ups.
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return; // stopping, nothing left to write
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // Unlocked while the job runs, so submit does not have to wait for an image to be
            // encoded and written.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

DebugImageWriter& writer() {
    static DebugImageWriter w;
    return w;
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
    // The custom folder stays stored but is not read in this mode.
    s.mode = Mode::Off;
}

namespace {

// Writes the bytes `encode` puts into a buffer as "{name}.png" in the debug folder.
template <class Encode>
std::optional<std::filesystem::path> save_encoded(std::string_view name, Encode&& encode) {
    // Looked up when the image is written, not when it was queued, so a queued save follows a
    // later change of folder. When images are off, nothing is encoded.
    const std::optional<std::filesystem::path> dir = debug_dir();
    if (!dir) {
        return std::nullopt;
    }
    try {
        std::error_code ec;
        std::filesystem::create_directory(*dir, ec);
        // The folder's presence decides, not the result of creating it: an existing folder is
        // fine, while a missing parent leads to the exception, with the reason from ec.
        if (!std::filesystem::is_directory(*dir)) {
            throw std::runtime_error("Cannot create the folder '" + config::path_to_utf8(*dir) + "'" +
                                     (ec ? ": " + ec.message() : std::string()));
        }
        std::filesystem::path file = *dir / (std::string(name) + ".png");
        // Encoding happens inside the try block, so its exceptions are also logged and turned into
        // an empty result.
        write_file_atomically(encode(), file);
        return file;
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, "Could not save debug image " + std::string(name), e);
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> save_run_image(const RunImage& img, std::string_view name,
                                                    std::vector<std::uint8_t>& bytes) {
    // The explicit reference return type hands over the caller's buffer without copying it.
    return save_encoded(name, [&]() -> const std::vector<std::uint8_t>& {
        encode_png_runs(img, bytes);
        return bytes;
    });
}

} // namespace

std::optional<std::filesystem::path> save_debug_image(const RunImage& img, std::string_view name) {
    // A buffer of its own, since the writer's may be in use on its thread at this moment.
    std::vector<std::uint8_t> bytes;
    return save_run_image(img, name, bytes);
}

std::optional<std::filesystem::path> save_debug_image(const GrayImage& img, std::string_view name) {
    // Zlib's fastest level with run-length matching suits these two-valued images.
    return save_encoded(name, [&] { return encode_png_gray(img, 1); });
}

std::future<std::optional<std::filesystem::path>> save_debug_image_async(const RunImage& img,
                                                                         std::string_view name) {
    return writer().submit(DebugImageWriter::Job(
        [copy = img, name = std::string(name)] { return save_run_image(copy, name, writer().bytes); }));
}

void _save_debug(const GrayImage& img, std::string_view name) {
    save_debug_image(img, name);
}

} // namespace ocr
