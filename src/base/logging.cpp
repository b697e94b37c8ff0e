/*
 * Keeps the process's logger in one slot, which starts with standard error alone until setup_log
 * puts in a logger that also writes to a file. Rotation and the adding or removing of sinks act on
 * whichever logger is in the slot at that moment. Sinks added before setup_log stay with the
 * replaced logger and get no lines from the new one.
 */
#include "base/logging.h"
#include "base/log_file_sink.h"
#include "base/system_files.h"

#include <mutex>
#include <system_error>
#include <typeinfo>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace logging {
namespace {

// Level names as the log shows them: DEBUG, INFO, WARNING, ERROR.
class LevelNameFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = level_name(msg.level);
        dest.append(name.data(), name.data() + name.size());
    }
    // A logger's set_formatter clones the formatter for its sinks, and its custom flags with it,
    // so each copy needs a flag object of its own.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }

private:
    static std::string_view level_name(spdlog::level::level_enum level) {
        switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return "DEBUG";
        case spdlog::level::info:
            return "INFO";
        case spdlog::level::warn:
            return "WARNING";
        // Takes in critical as well as err.
        default:
            return "ERROR";
        }
    }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
    auto f = std::make_unique<spdlog::pattern_formatter>();
    // The flag has to be known before set_pattern, which compiles the pattern and looks up %*
    // there.
    f->add_flag<LevelNameFlag>('*');
    f->set_pattern("%Y-%m-%d %H:%M:%S,%e [%*] %v");
    return f;
}

std::mutex& logger_mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<spdlog::logger>& logger_slot() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l =
            std::make_shared<spdlog::logger>(LOGGER_NAME, std::make_shared<spdlog::sinks::stderr_sink_mt>());
        l->set_formatter(make_formatter());
        l->set_level(spdlog::level::info);
        // Trace is the lowest level, so every line is flushed as soon as it is written and is not
        // left in a buffer if the process dies.
        l->flush_on(spdlog::level::trace);
        return l;
    }();
    return logger;
}

} // namespace

void setup_log(const std::filesystem::path& file) {
    {
        // An earlier log's file is closed first: Windows cannot move a file that is open.
        std::lock_guard lock(logger_mutex());
        if (logger_slot()) {
            std::erase_if(logger_slot()->sinks(), [](const spdlog::sink_ptr& sink) {
                return dynamic_cast<LogFileSink*>(sink.get()) != nullptr;
            });
        }
    }
    // If opening throws, the slot still holds the earlier logger, now without its file.
    auto file_sink = std::make_shared<LogFileSink>(file);
    auto err_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto l = std::make_shared<spdlog::logger>(LOGGER_NAME, spdlog::sinks_init_list{file_sink, err_sink});
    l->set_formatter(make_formatter());
    l->set_level(spdlog::level::info);
    l->flush_on(spdlog::level::trace);
    std::lock_guard lock(logger_mutex());
    logger_slot() = l;
    spdlog::set_default_logger(l);
}

void rotate_log_if_large() {
    std::lock_guard lock(logger_mutex());
    for (const spdlog::sink_ptr& sink : logger_slot()->sinks()) {
        if (auto* file_sink = dynamic_cast<LogFileSink*>(sink.get())) {
            file_sink->rotate_if_large(LOG_ROTATE_BYTES);
        }
    }
}

spdlog::logger& log() {
    return *logger_slot();
}

void add_sink(const spdlog::sink_ptr& sink) {
    // Set before the sink joins the logger, so its first line already has the common format.
    sink->set_formatter(make_formatter());
    std::lock_guard lock(logger_mutex());
    logger_slot()->sinks().push_back(sink);
}

void remove_sink(const spdlog::sink_ptr& sink) {
    std::lock_guard lock(logger_mutex());
    auto& sinks = logger_slot()->sinks();
    std::erase(sinks, sink);
}

std::string describe_failure(const std::exception& e) {
    // typeid on the reference gives the thrown object's own type. GCC and Clang return it mangled:
    // St13runtime_error becomes std::runtime_error below.
    std::string kind = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    char* readable = abi::__cxa_demangle(kind.c_str(), nullptr, nullptr, &status);
    if (status == 0 && readable != nullptr) {
        kind = readable;
    }
    // The demangled text is allocated with malloc and was copied into kind; after a failure the
    // pointer is null, which free accepts.
    std::free(readable);
#endif
    return kind + ": " + e.what();
}

void log_failure(spdlog::level::level_enum level, std::string_view message, const std::exception& e) {
    // The description's lines end like every other line of the log file.
    log().log(level, "{}{}{}", message, base::native_line_break(), describe_failure(e));
}

} // namespace logging
