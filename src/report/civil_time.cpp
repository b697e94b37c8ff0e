/*
 * Converts between calendar text, dates and day numbers with integer arithmetic alone, so neither
 * a time zone nor a locale plays a part. Each parser checks the length and separators first, then
 * the digits, then the ranges, and gives nothing as soon as one fails. The two day-number
 * functions undo each other by the same shift of the calendar, and the formatters write the
 * layouts that the parsers read.
 */
#include "report/civil_time.h"

#include <cstdio>

namespace report {
namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table unchecked; parse_date tests it first.
int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

// Digits only, exactly `text.size()` of them.
std::optional<int> fixed_digits(std::string_view text) {
    // There is no overflow check: the callers pass at most four digits.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<Date> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    auto year = fixed_digits(text.substr(0, 4));
    auto month = fixed_digits(text.substr(5, 2));
    auto day = fixed_digits(text.substr(8, 2));
    // The order matters: the month's range is tested before days_in_month uses it.
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        *day > days_in_month(*year, *month)) {
        return std::nullopt;
    }
    return Date{*year, *month, *day};
}

std::optional<int> parse_time_of_day(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    auto hours = fixed_digits(text.substr(0, 2));
    auto minutes = fixed_digits(text.substr(3, 2));
    auto seconds = fixed_digits(text.substr(6, 2));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return *hours * 3600 + *minutes * 60 + *seconds;
}

// The usual era-based conversion: exact for every year the parser accepts.
std::int64_t days_since_epoch(const Date& date) {
    // Years are counted from March, which puts the leap day last: 2024-02-29 becomes year 2023,
    // day 365 from 0, and day number 19782.
    std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t year_of_era = y - era * 400;
    std::int64_t m = date.month;
    std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

Date date_from_days(std::int64_t days) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t day_of_era = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term acts only on day 146096, the
    // era's last, which would otherwise give year 400 instead of 399.
    std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0: day 365 gives 11, thus February, and day 29.
    std::int64_t mp = (5 * day_of_year + 2) / 153;
    int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    return Date{year, month, day};
}

std::string format_date(const Date& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string format_time_of_day(int seconds_of_day) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds_of_day / 3600, seconds_of_day / 60 % 60,
                  seconds_of_day % 60);
    return text;
}

std::string format_date_time(const Date& date, std::optional<int> seconds_of_day) {
    std::string text = format_date(date);
    if (seconds_of_day) {
        text += ' ';
        text += format_time_of_day(*seconds_of_day);
    }
    return text;
}

} // namespace report
