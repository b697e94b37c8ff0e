/*
 * Turns the JSON text of an EXP table into a map from level to amount and answers lookups in it.
 * The loader reads the bytes and leaves the rest to the parser, which converts keys and values one
 * member at a time and gives up at the first fault. Parsing limits neither levels to 1..199 nor
 * amounts to positive ones; that is left to the lookup.
 */
#include "exp_table_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "report_error.h"
#include "session_log.h"
#include "text_format.h"

namespace report {
namespace {

constexpr int LOWEST_LEVEL = 1;
constexpr int HIGHEST_LEVEL = 199;

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int level_from_key(const std::string& key) {
    // Anything longer than 9 digits is no level, and would overflow.
    std::string_view digits = key;
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    // The whole key must be digits, which rules out "" and "-5", but only digits after the leading
    // zeros count toward the length: "007" is 7 and "000" is 0.
    if (!all_digits(key) || digits.size() > 9) {
        throw ReportError("key " + nlohmann::json(key).dump() + " is not a level");
    }
    return std::stoi(std::string(digits));
}

std::int64_t exp_from_value(const std::string& key, const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Without this test an unsigned number above the int64 maximum would turn into a different
        // value in the conversion below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw ReportError("value of \"" + key + "\" is too large");
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double whole = std::trunc(value.get<double>());
        // The limits lie just inside the int64 range, about 9.22e18, so the cast is defined. The
        // negated form also catches NaN.
        if (!(whole > -9.2e18 && whole < 9.2e18)) {
            throw ReportError("value of \"" + key + "\" is out of range");
        }
        return static_cast<std::int64_t>(whole);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::string_view digits = text;
        while (digits.size() > 1 && digits.front() == '0') {
            digits.remove_prefix(1);
        }
        // Eighteen digits always fit an int64, so stoll cannot overflow. Texts such as "-5" or
        // "1.5" fall through to the error.
        if (all_digits(text) && digits.size() <= 18) {
            return std::stoll(std::string(digits));
        }
    }
    throw ReportError("value of \"" + key + "\" is not an integer: " + shorten(value.dump(), 40));
}

} // namespace

ExpTable parse_exp_table(std::string_view text) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw ReportError(e.what());
    }
    if (!document.is_object()) {
        throw ReportError("the file does not hold a JSON object");
    }
    ExpTable table;
    for (const auto& [key, value] : document.items()) {
        if (key.starts_with("_")) {
            continue;
        }
        // "07" and "7" are separate members but the same level; the one visited later replaces the
        // other.
        table[level_from_key(key)] = exp_from_value(key, value);
    }
    return table;
}

ExpTable load_exp_table_file(const std::filesystem::path& file) {
    try {
        return parse_exp_table(read_file_bytes(file));
    } catch (const ReportError& e) {
        throw ReportError("Could not load EXP table from " + path_text(file) + ": " + e.what());
    }
}

std::optional<std::int64_t> exp_needed(const ExpTable& table, int level) {
    // Level 0 is looked up as 1 and level 250 as 199. Only a missing entry falls back to 199's; an
    // entry of 0 gives nothing.
    level = std::clamp(level, LOWEST_LEVEL, HIGHEST_LEVEL);
    auto entry = table.find(level);
    if (entry == table.end()) {
        entry = table.find(HIGHEST_LEVEL);
    }
    if (entry == table.end() || entry->second <= 0) {
        return std::nullopt;
    }
    return entry->second;
}

} // namespace report
