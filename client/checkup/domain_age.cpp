/*
 * Turns a year-month-day text into the "Y年M个月D天" age the check-up shows, measured against a clock
 * that can be swapped. part_number reads each of the three parts leniently, so "2018abc" counts as
 * 2018 and text with no digits as 0.
 */
#include "client/checkup/domain_age.h"

namespace checkup {

namespace {

// Leading decimal number of a date part; 0 when there is none. Saturates
// rather than overflowing on absurdly long digit runs.
long long part_number(std::string_view part)
{
    std::size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+'))
        negative = part[i++] == '-';
    long long value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        // Once the value reaches 10^11, further digits are read but ignored, so the result stays
        // near 10^12 at most.
        if (value < 100000000000LL)
            value = value * 10 + (part[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string domain_age(std::string_view date, const text::LocalClock& clock)
{
    const std::size_t first = date.find('-');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = date.find('-', first + 1);
    // The date must have exactly two dashes: "2018-03" and "2018-03-10-1" both give an empty age,
    // and so does an empty date.
    if (second == std::string_view::npos || date.find('-', second + 1) != std::string_view::npos)
        return {};
    const long long Y = part_number(date.substr(0, first));
    const long long M = part_number(date.substr(first + 1, second - first - 1));
    const long long D = part_number(date.substr(second + 1));

    // An empty clock falls back to the system's local time.
    const text::LocalTime now = clock ? clock() : text::system_local_time();
    const long long y = now.year;
    const long long m = now.month;
    const long long d = now.day;

    // Months count as 30 days and the day of the date itself is counted.
    long long years = 0;
    long long months = 0;
    long long days = 0;
    // Example: 2018-03-10 against 2023-05-27 gives d > D, so days = 18; m > M, so months = 2 and
    // years = 5: "5年2个月18天". Against 2023-02-05 instead, days = 30 - 10 + 5 + 1 = 26, months = 12
    // - 3 + 2 - 1 = 10 and years = 4.
    if (d > D) {
        days = d - D + 1;
        if (m > M) {
            months = m - M;
            years = y - Y;
        } else {
            months = 12 - M + m;
            years = y - Y - 1;
        }
    } else {
        days = 30 - D + d + 1;
        if (m > M) {
            months = m - M - 1;
            years = y - Y;
        } else {
            months = 12 - M + m - 1;
            years = y - Y - 1;
        }
    }
    return std::to_string(years) + "年" + std::to_string(months) + "个月" + std::to_string(days) +
           "天";
}

}  // namespace checkup
