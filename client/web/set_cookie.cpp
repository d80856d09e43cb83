/*
 * Reads Set-Cookie lines. set_cookie_pair reduces a line to the "name=value" text the merged
 * cookie strings use, and parse_set_cookie splits it into the fields the jar applies. Both let
 * read_attributes decide from Max-Age and Expires whether the line ends the cookie.
 * parse_cookie_date turns an Expires value into UTC seconds: it tokenizes on delimiter characters
 * and tries each token as time, day, month and year using the digit and month helpers. The current
 * time is passed in, not read here.
 */
#include "client/web/set_cookie.h"

#include "text/cut.h"
#include "text/fold.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace web {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_date_delimiter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) ||
           (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Leading run of `min`..`max` digits that is not followed by another digit;
// its value, or -1.
int leading_number(std::string_view token, std::size_t min, std::size_t max,
                   std::size_t* used = nullptr)
{
    // All leading digits are counted, so a run longer than `max` fails rather than being cut:
    // "2024" with max 2 gives -1, while "12th" gives 12. With `max` at most 4 the value cannot
    // overflow, and `used` is written only on success.
    std::size_t n = 0;
    while (n < token.size() && is_digit(token[n]))
        ++n;
    if (n < min || n > max)
        return -1;
    if (used)
        *used = n;
    return std::atoi(std::string(token.substr(0, n)).c_str());
}

// "hh:mm:ss" at the start of the token (one or two digits each).
bool read_time(std::string_view token, int& hour, int& minute, int& second)
{
    int* parts[3] = {&hour, &minute, &second};
    // Each part is one or two digits, so "8:05:09" gives 8, 5 and 9, while "10:00" fails for lack
    // of seconds. Text after the seconds is ignored, and earlier parts may already be written when
    // the read fails.
    for (int i = 0; i < 3; ++i) {
        std::size_t used = 0;
        const int value = leading_number(token, 1, 2, &used);
        if (value < 0)
            return false;
        *parts[i] = value;
        token.remove_prefix(used);
        if (i < 2) {
            if (token.empty() || token.front() != ':')
                return false;
            token.remove_prefix(1);
        }
    }
    return true;
}

int month_of(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> names = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, in any case: "September" and "SEP" both give 9.
    if (token.size() < 3)
        return -1;
    const std::string prefix = text::to_lower_ascii(token.substr(0, 3));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (prefix == names[i])
            return static_cast<int>(i) + 1;
    return -1;
}

bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12. parse_cookie_date calls this only after month_of has found one.
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Max-Age is an optional "-" and digits: whether it ends the cookie (zero
// or less), or nothing for any other text.
std::optional<bool> max_age_ends(std::string_view value)
{
    const bool negative = !value.empty() && value.front() == '-';
    const std::string_view digits = negative ? value.substr(1) : value;
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (!is_digit(c))
            return std::nullopt;
    // "-5" and "000" end the cookie and "30" does not. "", "-" and "+3" give nothing, and the
    // caller then ignores the attribute.
    return negative || digits.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

std::optional<std::time_t> parse_cookie_date(std::string_view text)
{
    int hour = -1, minute = -1, second = -1, day = -1, month = -1, year = -1;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_date_delimiter(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !is_date_delimiter(text[end]))
            ++end;
        const std::string_view token = text.substr(at, end - at);
        at = end;
        if (token.empty())
            continue;
        int h = 0, m = 0, s = 0;
        // Each part comes from the first token that fits, tried as time, then day, then month,
        // then year. Temporaries keep a failed time read from touching the result. A one- or
        // two-digit token becomes the day while no day is set, so a year only fits after the day,
        // or as four digits, which are too long for a day.
        if (hour < 0 && read_time(token, h, m, s)) {
            hour = h;
            minute = m;
            second = s;
        } else if (day < 0 && leading_number(token, 1, 2) >= 0) {
            day = leading_number(token, 1, 2);
        } else if (month < 0 && month_of(token) > 0) {
            month = month_of(token);
        } else if (year < 0 && leading_number(token, 2, 4) >= 0) {
            year = leading_number(token, 2, 4);
        }
    }
    // Two-digit years are widened: 94 becomes 1994 and 05 becomes 2005. A three-digit year stays
    // below 1601 and is refused.
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (hour < 0 || day < 0 || month < 0 || year < 1601)
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59 || day < 1 || day > days_in_month(year, month))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would use local time.
    return ::timegm(&tm);
}

namespace {

// An empty `expires` means no end date was found; `ended` means the cookie is already over.
struct Attributes {
    std::optional<std::time_t> expires;
    bool ended = false;
    bool secure = false;
    bool http_only = false;
};

// The last Max-Age wins over any Expires; the last Expires otherwise.
Attributes read_attributes(std::string_view rest, std::time_t now)
{
    Attributes out;
    std::optional<std::string> max_age;
    std::optional<std::time_t> expires;
    for (const std::string& attribute : text::split(rest, ";")) {
        const std::size_t eq = attribute.find('=');
        const std::string name =
            text::to_lower_ascii(text::trim(std::string_view(attribute).substr(0, eq)));
        const std::string value = eq == std::string::npos
                                      ? std::string()
                                      : text::trim(std::string_view(attribute).substr(eq + 1));
        if (name == "max-age") {
            // A malformed Max-Age or Expires is dropped, so an earlier valid one of the same kind
            // stays in force.
            if (max_age_ends(value))
                max_age = value;
        } else if (name == "expires") {
            if (const auto when = parse_cookie_date(value))
                expires = when;
        } else if (name == "secure") {
            out.secure = true;
        } else if (name == "httponly") {
            out.http_only = true;
        }
    }
    if (max_age) {
        out.ended = *max_age_ends(*max_age);
        if (!out.ended) {
            // Ten thousand years is beyond any date the clock can reach.
            const long long seconds = max_age->size() > 12 ? 315360000000LL : std::stoll(*max_age);
            out.expires = now + static_cast<std::time_t>(seconds);
        }
    } else if (expires) {
        // An Expires exactly at `now` does not yet end the cookie.
        out.ended = *expires < now;
        out.expires = expires;
    }
    return out;
}

}  // namespace

std::string set_cookie_pair(std::string_view line, std::time_t now)
{
    const std::size_t colon = line.find(':');
    std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    const std::size_t semicolon = rest.find(';');
    std::string pair = text::trim(rest.substr(0, semicolon));
    // Without ";" there are no attributes, and the trimmed rest is the pair. A line with no ":"
    // gives an empty pair.
    if (semicolon == std::string_view::npos)
        return pair;
    const bool ended = read_attributes(rest.substr(semicolon + 1), now).ended;
    const std::size_t eq = pair.find('=');
    // "a=1; Max-Age=0" gives "a=". A pair with no "=" stays whole even when ended.
    if (ended && eq != std::string::npos)
        pair.erase(eq + 1);
    return pair;
}

std::optional<SetCookie> parse_set_cookie(std::string_view line, std::time_t now)
{
    const std::size_t colon = line.find(':');
    std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    const std::size_t semicolon = rest.find(';');
    const std::string pair = text::trim(rest.substr(0, semicolon));
    const std::size_t eq = pair.find('=');
    // A bare "flag" pair is not a cookie, and file_hop_cookies skips such lines.
    if (eq == std::string::npos)
        return std::nullopt;
    SetCookie cookie;
    cookie.name = text::trim(std::string_view(pair).substr(0, eq));
    if (cookie.name.empty())
        return std::nullopt;
    // The value as the request routine's texts carry it (the pair is trimmed, not its parts).
    cookie.value = pair.substr(eq + 1);
    Attributes attributes;
    if (semicolon != std::string_view::npos)
        attributes = read_attributes(rest.substr(semicolon + 1), now);
    cookie.secure = attributes.secure;
    cookie.http_only = attributes.http_only;
    cookie.expires = attributes.expires;
    // An ended line, an empty value or the literal value "deleted" all count as deletion, and
    // `expires` is still carried over.
    cookie.deletes = attributes.ended || cookie.value.empty() || cookie.value == "deleted";
    if (cookie.deletes)
        cookie.value.clear();
    return cookie;
}

}  // namespace web
