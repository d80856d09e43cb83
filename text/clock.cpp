#include "text/clock.h"

#include <chrono>
#include <ctime>

namespace text {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian); any
// month or day value is accepted and carried arithmetically.
long long days_from_civil(long long y, long long m, long long d)
{
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    if (m <= 0) {
        m += 12;
        y -= 1;
    }
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

LocalTime system_local_time()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>((ms.count() + 1000) % 1000);
    return t;
}

std::string millisecond_timestamp(const LocalClock& clock)
{
    const LocalTime t = clock ? clock() : system_local_time();
    // Both ends are local times, so on a UTC+8 clock this is Unix time.
    const long long seconds = days_from_civil(t.year, t.month, t.day) * 86400LL +
                              (t.hour - 8) * 3600LL + t.minute * 60LL + t.second;
    const int ms = ((t.millisecond % 1000) + 1000) % 1000;
    std::string out = std::to_string(seconds);
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    return out;
}

}  // namespace text
