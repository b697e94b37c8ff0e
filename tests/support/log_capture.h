#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

// Collects the log's lines (formatted as in the log file, without the line break) while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // The message parts ("[LEVEL] message") without the time stamp.
    std::vector<std::string> messages() const;
    bool contains(const std::string& text) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};
