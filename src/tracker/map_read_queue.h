#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace tracker {

// The map reads that the poll worker asks for, run one at a time on a thread of their own so that a
// slow recogniser never holds up the readings. A read handed over while one runs waits; a later one
// takes the waiting one's place, so they never pile up.
class MapReadQueue : public std::enable_shared_from_this<MapReadQueue> {
public:
    using Spawn = std::function<void(std::function<void()>)>;

    explicit MapReadQueue(Spawn spawn) : spawn_(std::move(spawn)) {}

    // Runs `read` on a new thread now, or after the read that runs now, in place of one that waits.
    // False when the read is dropped: once closed, or when no thread can be started (logged). Any
    // thread.
    bool submit(std::function<void()> read);
    // A read runs or waits (for checks and tests). Any thread.
    bool busy() const;
    // No read starts from now on; one that waits is dropped. Any thread.
    void close();

private:
    void _run_from(std::function<void()> read);

    Spawn spawn_;
    mutable std::mutex mutex_;
    bool running_ = false;
    bool closed_ = false;
    std::function<void()> waiting_;
};

} // namespace tracker
