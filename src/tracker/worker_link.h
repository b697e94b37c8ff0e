#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tracker/newest_job_queue.h"

namespace tracker {

class TrackerEngine;
class TrackerView;

// An optional EXP that one thread writes and another reads as a whole value.
class SharedOptionalExp {
public:
    std::optional<std::int64_t> load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(std::optional<std::int64_t> value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    SharedOptionalExp& operator=(std::optional<std::int64_t> value) {
        store(value);
        return *this;
    }
    operator std::optional<std::int64_t>() const { return load(); }

private:
    mutable std::mutex mutex_;
    std::optional<std::int64_t> value_;
};

// State shared by the engine and its worker threads. Workers hold it by shared_ptr, so it outlives
// the engine when a worker is still reading or sleeping after the window is gone.
struct WorkerLink : std::enable_shared_from_this<WorkerLink> {
    std::atomic<bool> running{false};
    // Raised by every START and by closing: a worker of an older generation is retired.
    std::atomic<std::uint64_t> generation{0};
    SharedOptionalExp last_committed_exp;
    // Poll workers whose loop has not ended yet (retired ones included).
    std::atomic<int> poll_workers{0};
    // The map-name recogniser turned out to be missing: the map region is no longer watched.
    std::atomic<bool> auto_map_missing{false};
    // The automatic map reads, one at a time; closed with the link.
    std::shared_ptr<NewestJobQueue> map_reads;
    // Learning looks met while tracking, one at a time; closed with the link.
    std::shared_ptr<NewestJobQueue> look_learning;
    // There is no independent reader to learn looks with: none is learned from now on.
    std::atomic<bool> look_reader_missing{false};
    // A READ MAP read has not ended yet; its worker clears it, also after the close.
    std::atomic<bool> map_read_running{false};

    // Hands `call` to the UI thread unless the engine is gone. When the posted call runs, it runs
    // `call` with the engine only if the engine is still alive then. Any thread.
    void post(std::function<void(TrackerEngine&)> call);
    // Engine side, UI thread: after this no post reaches the view, no posted call runs and no
    // automatic map read or learning starts.
    void close();
    // UI thread: whether the engine is still alive.
    bool alive() const;

    std::mutex gate;
    bool is_alive = true;
    TrackerEngine* engine = nullptr;
    TrackerView* view = nullptr;
};

} // namespace tracker
