/*
 * Turns a JSON object of levels and EXP amounts into a lookup table and answers queries from it.
 * The shared table is loaded on first use and kept for the rest of the run; a failed load is
 * logged and replaced by a table holding only level 1 with 0 EXP. Parsing is all or nothing: one
 * bad entry throws and the whole file is refused. Lookups do not throw for an odd level but fall
 * back to another entry or to 0.
 */
#include "config/exp_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/logging.h"
#include "base/system_files.h"
#include "base/utf8.h"
#include "config/json_text.h"
#include "config/paths.h"

namespace exp_table {
namespace {

constexpr long long LOWEST_LEVEL = 1;
constexpr long long HIGHEST_LOOKUP_LEVEL = 199;

// Whether the last _load_exp_table() read the file.
bool table_loaded = false;

// Decimal digits, nothing else, as a 64-bit number.
bool parse_whole_number(std::string_view text, long long& out) {
    // The digit test comes first because from_chars would accept a leading minus. "12a" and "" are
    // refused here, while a number too big for 64 bits, such as 9223372036854775808, is refused by
    // the conversion below.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// The EXP of one level: a whole number of zero or more. A negative amount would make every reading
// look too large, so it counts as a bad entry like any other non-amount.
std::int64_t to_exp(const std::string& key, const nlohmann::ordered_json& value) {
    // Declared to return a number, though it only throws, so that it can stand as a branch of the
    // conditional expressions below.
    auto refuse = [&]() -> std::int64_t {
        throw std::runtime_error("the EXP of level " + key +
                                 " is not a whole number of zero or more: " + config::dump_json_text(value));
    };
    // is_number_integer is also true for unsigned values, so these are taken first and compared
    // with INT64_MAX before the cast could turn them negative.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(v) : refuse();
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        return v >= 0 ? v : refuse();
    }
    if (value.is_number_float()) {
        // The fraction is dropped before the range test: 12.9 gives 12 and -0.5 gives 0, while
        // -1.5 becomes -1 and is refused.
        double v = std::trunc(value.get<double>());
        // 2^63 itself does not fit; every double below it does.
        if (!std::isfinite(v) || v < 0 || v >= 9223372036854775808.0) {
            return refuse();
        }
        return static_cast<std::int64_t>(v);
    }
    if (value.is_string()) {
        long long v = 0;
        return parse_whole_number(value.get_ref<const std::string&>(), v) ? v : refuse();
    }
    return refuse();
}

} // namespace

Table parse_exp_table(std::string_view text) {
    base::check_utf8(text);
    auto root = config::parse_json_text(text);
    if (!root.is_object()) {
        throw std::runtime_error("the top-level value is " + config::json_type_name(root) +
                                 ", not an object");
    }
    Table table;
    for (const auto& [key, value] : root.items()) {
        // Keys with a leading underscore are skipped with their values unchecked, so they can hold
        // notes.
        if (key.starts_with('_')) {
            continue;
        }
        long long level = 0;
        if (!parse_whole_number(key, level)) {
            throw std::runtime_error("the key \"" + key + "\" is not a level in decimal digits");
        }
        // Keys that differ only in leading zeros, such as "7" and "07", name the same level, and
        // the one visited later wins.
        table[level] = to_exp(key, value);
    }
    return table;
}

Table read_exp_table_file(const std::filesystem::path& file) {
    return parse_exp_table(base::read_file_bytes(file, EXP_TABLE_MAX_BYTES));
}

Table _load_exp_table() {
    auto file = config::resource_path({config::EXP_TABLE_FILE_NAME});
    table_loaded = false;
    try {
        Table table = read_exp_table_file(file);
        table_loaded = true;
        return table;
    } catch (const std::exception& e) {
        auto path = file.u8string();
        logging::log().error("Could not load EXP table from {}: {}",
                             std::string_view(reinterpret_cast<const char*>(path.data()), path.size()),
                             e.what());
    }
    return Table{{1, 0}};
}

const Table& EXP_TABLE() {
    static const Table table = _load_exp_table();
    return table;
}

bool EXP_TABLE_LOADED() {
    // Forces the first load, since the flag is still false before it.
    EXP_TABLE();
    return table_loaded;
}

std::int64_t exp_for_level(const Table& table, long long level) {
    // Level 0 is looked up as 1 and level 250 as 199. A level missing from the table takes the
    // entry of 199, and 0 if that is missing too.
    level = std::clamp(level, LOWEST_LEVEL, HIGHEST_LOOKUP_LEVEL);
    if (auto it = table.find(level); it != table.end()) {
        return it->second;
    }
    if (auto it = table.find(HIGHEST_LOOKUP_LEVEL); it != table.end()) {
        return it->second;
    }
    return 0;
}

std::int64_t exp_for_level(long long level) {
    return exp_for_level(EXP_TABLE(), level);
}

} // namespace exp_table
