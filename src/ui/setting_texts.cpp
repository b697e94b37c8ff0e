#include "ui/setting_texts.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ui {

std::string level_text(const config::Config& cfg) {
    const auto it = cfg.find("character_level");
    if (it == cfg.end()) {
        return "";
    }
    if (it->is_number_integer()) {
        return std::to_string(it->get<std::int64_t>());
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return it->dump();
}

std::string interval_text(const config::Config& cfg) {
    const auto it = cfg.find("poll_interval_sec");
    if (it == cfg.end()) {
        return "1";
    }
    if (it->is_number_integer()) {
        return std::to_string(it->get<std::int64_t>());
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string text(buffer, result.ptr);
        if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
            text += ".0";
        }
        return text;
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return it->dump();
}

} // namespace ui
