/*
 * Hands calls from any thread to the one that drains the queue, and runs timers on simulated time.
 * The posted calls are guarded by a mutex, and a test can wait for them to arrive before draining
 * them. Timers, lines and labels have no lock, so they belong to one thread.
 */
#include "fake_view.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

void FakeView::post_to_ui(std::function<void()> fn) {
    std::lock_guard lock(post_mutex_);
    posted_.push_back(std::move(fn));
    posted_cv_.notify_all();
}

int FakeView::run_posted() {
    int count = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(post_mutex_);
            if (posted_.empty()) {
                return count;
            }
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        // Runs with the mutex free, since the call may itself post and would otherwise lock it
        // twice.
        fn();
        ++count;
    }
}

void FakeView::wait_for_posts(std::size_t count) {
    std::unique_lock lock(post_mutex_);
    // The limit only keeps a broken test from hanging; nothing depends on its length.
    if (!posted_cv_.wait_for(lock, std::chrono::seconds(20), [&] { return posted_.size() >= count; })) {
        throw std::runtime_error("posted calls did not arrive");
    }
}

std::size_t FakeView::posted_count() {
    std::lock_guard lock(post_mutex_);
    return posted_.size();
}

void FakeView::schedule(int ms, std::function<void()> fn) {
    // The running number breaks ties: timers due at the same millisecond fire in the order
    // scheduled.
    timers_.push_back({now_ms_ + ms, timer_order_++, std::move(fn)});
}

void FakeView::advance_ms(std::int64_t ms) {
    std::int64_t end = now_ms_ + ms;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == timers_.end() || next->due > end) {
            break;
        }
        // Taken out before it runs, because its function may schedule another timer and so
        // invalidate `next`.
        Timer timer = std::move(*next);
        timers_.erase(next);
        // A timer set from within counts from here: advancing 100 from 0, one due at 30 that
        // schedules 50 more also fires, at 80.
        now_ms_ = timer.due;
        timer.fn();
    }
    now_ms_ = end;
}

std::vector<std::string> FakeView::texts() const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        out.push_back(line.text);
    }
    return out;
}

std::vector<std::string> FakeView::texts_starting_with(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (line.text.starts_with(prefix)) {
            out.push_back(line.text);
        }
    }
    return out;
}

std::string FakeView::label(const std::string& name) const {
    auto it = labels.find(name);
    return it == labels.end() ? "" : it->second;
}
