/*
 * Records log output in memory by registering a sink with the logger for as long as the LogCapture
 * lives. Logging threads append to the sink while the test reads copies, both under the sink's
 * mutex, so neither sees a half-written list.
 */
#include "log_capture.h"

#include "base/logging.h"

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> copy() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    // base_sink already holds mutex_ when it calls this; locking it again here would deadlock.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        std::string line(formatted.data(), formatted.size());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        // Lines inside a message (a failure's description) end as on the platform; the tests
        // compare them in one form.
        for (auto at = line.find("\r\n"); at != std::string::npos; at = line.find("\r\n", at)) {
            // Only the '\r' goes, so `at` now points to the '\n' and the search resumes from
            // there.
            line.erase(at, 1);
        }
        lines_.push_back(line);
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    logging::add_sink(sink_);
    // DEBUG lines are dropped by the threshold, as in the program.
}

LogCapture::~LogCapture() {
    logging::remove_sink(sink_);
}

std::vector<std::string> LogCapture::lines() const {
    return sink_->copy();
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> out;
    for (const auto& line : lines()) {
        // The first " [" ends the time stamp; pos + 1 skips the blank but keeps the bracket.
        auto pos = line.find(" [");
        out.push_back(pos == std::string::npos ? line : line.substr(pos + 1));
    }
    return out;
}

bool LogCapture::contains(const std::string& text) const {
    for (const auto& line : lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}
