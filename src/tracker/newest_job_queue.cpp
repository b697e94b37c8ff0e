/*
 * Runs jobs in one loop per busy spell, holding only the latest job that arrives meanwhile.
 * submit() claims running_ under the lock before spawning, so two callers cannot both start a
 * loop, and _run_from() gives it back when nothing waits.
 */
#include "tracker/newest_job_queue.h"

#include <cctype>
#include <exception>

#include "base/logging.h"

namespace tracker {

bool NewestJobQueue::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        if (running_) {
            waiting_ = std::move(job);
            return true;
        }
        running_ = true;
    }
    try {
        // The captured shared pointer keeps the queue alive until the loop ends, so the queue must
        // itself be owned by one.
        spawn_(
            [self = shared_from_this(), job = std::move(job)]() mutable { self->_run_from(std::move(job)); });
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "Could not start the " + job_name_, e);
        std::lock_guard lock(mutex_);
        running_ = false;
        waiting_ = nullptr;
        return false;
    }
    return true;
}

bool NewestJobQueue::busy() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void NewestJobQueue::close() {
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped = std::move(waiting_);
    waiting_ = nullptr;
}

void NewestJobQueue::_run_from(std::function<void()> job) {
    std::string failed = job_name_ + " failed";
    failed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(failed[0])));
    for (;;) {
        try {
            job();
        } catch (const std::exception& e) {
            logging::log_failure(spdlog::level::err, failed, e);
        } catch (...) {
            logging::log().error("{}\nunknown error", failed);
        }
        // Looking for a waiting job and clearing running_ share one lock; otherwise a job parked
        // in between would never run.
        std::lock_guard lock(mutex_);
        if (closed_ || !waiting_) {
            running_ = false;
            return;
        }
        job = std::move(waiting_);
        waiting_ = nullptr;
    }
}

} // namespace tracker
