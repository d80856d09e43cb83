// Set-Cookie lines read into the pairs of a cookie string, expiry included.

#include "client/web/set_cookie.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2026-06-01 00:00:00 UTC.
constexpr std::time_t kNow = 1780272000;

// The pair is the text before the first ";", trimmed, and any "=" inside the value is kept. A
// Max-Age of zero or less, "00" included, turns it into "name=". So does an Expires earlier than
// kNow, when no numeric Max-Age is given. Max-Age=3600 or an Expires after kNow keeps the value,
// as does a Max-Age like "1x" with no Expires. A pair without "=" is kept as it stands, even with
// Max-Age=0, and an empty pair stays empty.
TEST(SetCookiePair, KeepsThePairAndTurnsAnEndedCookieIntoADeletion)
{
    const struct {
        const char* line;
        const char* pair;
    } cases[] = {
        {"Set-Cookie: a=1; path=/", "a=1"},
        {"Set-Cookie: sid=abc", "sid=abc"},
        {"Set-Cookie:   sid=abc  ", "sid=abc"},
        {"set-cookie: k=a=b; HttpOnly", "k=a=b"},
        {"Set-Cookie: PHPSESSID=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT", "PHPSESSID="},
        {"Set-Cookie: z=; path=/", "z="},
        {"Set-Cookie: a=1; Max-Age=0", "a="},
        {"Set-Cookie: a=1; max-age=-5; path=/", "a="},
        {"Set-Cookie: a=1; Max-Age=3600", "a=1"},
        {"Set-Cookie: a=1; Max-Age=00", "a="},
        // Max-Age wins over Expires, either way round.
        {"Set-Cookie: a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60", "a=1"},
        {"Set-Cookie: a=1; Max-Age=0; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "a="},
        // A Max-Age that is no number is ignored; Expires then decides.
        {"Set-Cookie: a=1; Max-Age=soon; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "a="},
        {"Set-Cookie: a=1; Max-Age=1x", "a=1"},
        {"Set-Cookie: a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "a=1"},
        {"Set-Cookie: a=1; Expires=Sun, 31 May 2026 23:59:59 GMT", "a="},
        {"Set-Cookie: a=1; Expires=Mon, 01 Jun 2026 00:00:01 GMT", "a=1"},
        {"Set-Cookie: a=1; Expires=never", "a=1"},
        {"Set-Cookie: flag; path=/", "flag"},
        {"Set-Cookie: flag; Max-Age=0", "flag"},
        {"Set-Cookie:", ""},
        {"Set-Cookie: ; Max-Age=0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // kNow is passed in as the clock, so the expiry rows give the same result whenever the
        // test runs.
        EXPECT_EQ(web::set_cookie_pair(c.line, kNow), c.pair);
    }
}

// Accepted forms: commas with dashes or blanks, full weekday names, the form with the year at the
// end, and a lowercase month with no weekday or zone. The two-digit years 70 and 26 land on the
// same instants as the four-digit forms above them. Rejected: a 29 February outside a leap year,
// day 32, hour 24, year 1600, and text with no time or no month.
TEST(CookieDate, ReadsTheFormsServersSend)
{
    const struct {
        const char* text;
        std::time_t when;  // -1: not a date
    } cases[] = {
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Thu, 01-Jan-1970 00:00:01 GMT", 1},
        {"Thursday, 01-Jan-70 00:00:01 GMT", 1},
        {"Thu Jan  1 00:00:02 1970", 2},
        {"Mon, 01 Jun 2026 00:00:00 GMT", kNow},
        {"01 jun 26 00:00:00", kNow},
        {"Tue, 29 Feb 2028 12:00:00 GMT", 1835438400},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"Wed, 29 Feb 2027 00:00:00 GMT", -1},  // no such day
        {"Thu, 32 Jan 1970 00:00:00 GMT", -1},
        {"Thu, 01 Jan 1970 24:00:00 GMT", -1},
        {"Thu, 01 Jan 1600 00:00:00 GMT", -1},
        {"Thu, 01 Jan 1970", -1},           // no time
        {"Thu, 01 1970 00:00:00 GMT", -1},  // no month
        {"", -1},
        {"0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = web::parse_cookie_date(c.text);
        if (c.when < 0) {
            EXPECT_FALSE(parsed.has_value()) << *parsed;
        } else {
            // ASSERT ends the row when nothing came back, so *parsed is read only when a value is
            // present.
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, c.when);
        }
    }
}

}  // namespace
