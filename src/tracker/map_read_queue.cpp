/*
 * Runs reads one after another in a single loop and keeps no more than one waiting. submit() parks
 * a read while the loop is busy, or else spawns a loop, and _run_from() takes the parked read
 * until none is left or the queue is closed. The flags and the parked read are guarded by mutex_,
 * but reads run outside it.
 */
#include "tracker/map_read_queue.h"

#include <exception>

#include "base/logging.h"

namespace tracker {

bool MapReadQueue::submit(std::function<void()> read) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        if (running_) {
            waiting_ = std::move(read);
            return true;
        }
        running_ = true;
    }
    try {
        spawn_([self = shared_from_this(), read = std::move(read)]() mutable {
            self->_run_from(std::move(read));
        });
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Could not start the map read", e);
        std::lock_guard lock(mutex_);
        running_ = false;
        waiting_ = nullptr;
        return false;
    }
    return true;
}

bool MapReadQueue::busy() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void MapReadQueue::close() {
    // Declared before the lock, so the dropped read and its captures are destroyed after the mutex
    // is released.
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped = std::move(waiting_);
    waiting_ = nullptr;
}

void MapReadQueue::_run_from(std::function<void()> read) {
    for (;;) {
        try {
            read();
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::err, "Automatic map read failed", e);
        } catch (...) {
            logging::log().error("Automatic map read failed\nunknown error");
        }
        std::lock_guard lock(mutex_);
        if (closed_ || !waiting_) {
            running_ = false;
            return;
        }
        read = std::move(waiting_);
        waiting_ = nullptr;
    }
}

} // namespace tracker
