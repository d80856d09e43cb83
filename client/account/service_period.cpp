/*
 * Turns date texts into day numbers counted from 1899-12-30, with the time of day as a fraction,
 * and derives a service period from them: whole days left, total days, a percentage, a bar width,
 * a caption and a tooltip. Scanner is a forward-only cursor over the text; parse_date_time drives
 * it through a date in "年月日" form or one with matching "-", "/" or "." separators, then an
 * optional time. Unparseable dates fall back to day 0.
 */
#include "client/account/service_period.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace account {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March so that February's leap day falls at the end of the counted year.
    y -= m <= 2;
    // Floors the division for negative years, so that each era spans 400 whole years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1; for example, March 1 gives (153*0+2)/5+0 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant shifts the count so that 1970-01-01 gives 0. Traced: yoe 369, doy 306, doe
    // 135080, era 4 gives 584388+135080-719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1899-12-30 is day 0.
const std::int64_t kZeroDateOffset = days_from_civil(1899, 12, 30);

bool is_leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects m in 1..12; parse_date_time checks the month before calling this.
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_pos >= m_text.size(); }
    void skip_blanks()
    {
        while (!at_end() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    bool number(int max_digits, int& out)
    {
        std::size_t start = m_pos;
        long value = 0;
        while (!at_end() && m_pos - start < static_cast<std::size_t>(max_digits) &&
               m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            value = value * 10 + (m_text[m_pos++] - '0');
        // Fails when no digit was read, or when a further digit follows the allowed count. So
        // "20245" with a maximum of 4 is rejected rather than split.
        if (m_pos == start || (!at_end() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'))
            return false;
        out = static_cast<int>(value);
        return true;
    }
    bool literal(std::string_view s)
    {
        // substr clamps at the end of the text, so a check near the end never reads past it.
        if (m_text.substr(m_pos, s.size()) != s)
            return false;
        m_pos += s.size();
        return true;
    }
    bool one_of(std::string_view chars, char& which)
    {
        if (at_end() || chars.find(m_text[m_pos]) == std::string_view::npos)
            return false;
        which = m_text[m_pos++];
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

std::optional<double> parse_date_time(std::string_view text)
{
    Scanner in(text);
    in.skip_blanks();
    int year = 0, month = 0, day = 0;
    if (!in.number(4, year))
        return std::nullopt;
    char sep = 0;
    if (in.literal("年")) {
        if (!in.number(2, month) || !in.literal("月") || !in.number(2, day))
            return std::nullopt;
        in.literal("日");
    } else {
        char second = 0;
        // Both separators must be the same character, so "2024-01/05" is rejected.
        if (!in.one_of("-/.", sep) || !in.number(2, month) || !in.one_of("-/.", second) ||
            second != sep || !in.number(2, day))
            return std::nullopt;
    }
    // Rejects years below 100, so "99-1-1" is refused. Also rejects impossible days such as
    // 2023-02-29.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    in.skip_blanks();
    if (!in.at_end()) {
        if (in.literal("T"))
            in.skip_blanks();
        if (!in.number(2, hour) || !in.literal(":") || !in.number(2, minute))
            return std::nullopt;
        // A second colon must be followed by seconds; "12:30:" fails.
        if (in.literal(":") && !in.number(2, second))
            return std::nullopt;
        in.skip_blanks();
        // Any trailing text after the time makes the whole parse fail.
        if (!in.at_end() || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    const std::int64_t days =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kZeroDateOffset;
    // For example, "2024-01-01 12:00" gives 45292 + 43200/86400 = 45292.5.
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double to_day_number(const text::LocalTime& t)
{
    const std::int64_t days =
        days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kZeroDateOffset;
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
    return static_cast<double>(days) + seconds / 86400.0;
}

std::string day_count_text(double days)
{
    char buffer[64];
    // to_chars gives the shortest round-trip form, so 90.0 prints as "90" and 90.5 as "90.5". It
    // returns empty if formatting fails.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, days);
    if (ec != std::errc())
        return {};
    return std::string(buffer, end);
}

ServicePeriod service_period(std::string_view start, std::string_view end,
                             const text::LocalTime& now)
{
    const double start_day = parse_date_time(start).value_or(0.0);
    const double end_day = parse_date_time(end).value_or(0.0);

    ServicePeriod period;
    // Floored, so 1.5 days left gives 1, and 0.2 days past the end gives -1.
    period.remaining_days = static_cast<long long>(std::floor(end_day - to_day_number(now)));
    period.total_days = end_day - start_day;
    // A period of no length (or a reversed one) would divide by zero; it
    // shows an empty bar instead.
    if (period.total_days > 0) {
        // Clamped before the cast so that a huge ratio never overflows int. With 45 of 90 days
        // left this gives 50; otherwise percent keeps its default.
        const double percent =
            std::trunc(static_cast<double>(period.remaining_days) / period.total_days * 100.0);
        period.percent = static_cast<int>(std::clamp(percent, -1.0e9, 1.0e9));
    }
    // 1.5 units per percent, so 50 percent gives 75. Negative percentages give 0, and the result
    // is capped at kPeriodBarWidth.
    const int width = static_cast<int>(std::trunc(period.percent * 1.5));
    period.bar_width = std::clamp(width, 0, kPeriodBarWidth);

    // The count shown includes the current day: 45 days remaining with a total of 90 reads
    // "46/90".
    const std::string days_left = std::to_string(period.remaining_days + 1);
    period.caption = days_left + "/" + day_count_text(period.total_days);
    period.tooltip = "您还可以使用" + days_left + "天";
    return period;
}

}  // namespace account
