/*
 * Splits a command's arguments into positional ones and options, and refuses options the command
 * does not list. The constructor does the sorting once; the other methods only look up and check
 * the result, with integer_option building on option.
 */
#include <charconv>

#include "command.h"

namespace exp_ocr {

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string_view>& allowed_options) {
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // A single dash does not make an option: "-5" is positional.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional_.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Splits at the first '=', so "--names=a=b" has the value "a=b", and "--names=" has an
        // empty value instead of taking the next argument.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        bool known = false;
        for (std::string_view allowed : allowed_options) {
            known = known || allowed == name;
        }
        if (!known) {
            throw UsageError("unknown option " + name);
        }
        if (!value) {
            if (i + 1 >= argv.size()) {
                throw UsageError("option " + name + " needs a value");
            }
            // Takes the next argument even if it starts with "--", and moves past it.
            value = argv[++i];
        }
        // A repeated option keeps its last value.
        options_[name] = *value;
    }
}

void Args::expect_positional(std::size_t count) const {
    if (positional_.size() != count) {
        throw UsageError("expected " + std::to_string(count) + " arguments, got " +
                         std::to_string(positional_.size()));
    }
}

std::optional<std::string> Args::option(std::string_view name) const {
    const auto it = options_.find(name);
    if (it == options_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<long long> Args::integer_option(std::string_view name, long long min, long long max) const {
    const std::optional<std::string> text = option(name);
    if (!text) {
        return std::nullopt;
    }
    long long value = 0;
    const char* end = text->data() + text->size();
    const auto result = std::from_chars(text->data(), end, value);
    // from_chars stops at the first character that does not fit, so "12x" yields 12 but leaves the
    // pointer short of the end. Empty or overflowing text sets ec.
    if (result.ec != std::errc() || result.ptr != end || value < min || value > max) {
        throw UsageError(std::string(name) + " needs an integer from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got '" + *text + "'");
    }
    return value;
}

} // namespace exp_ocr
