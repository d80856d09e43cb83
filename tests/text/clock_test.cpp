// The millisecond time stamp, with the local clock replaced.

#include "text/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a clock that always reports the given local time, at noon unless an hour is given.
text::LocalClock at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0, int ms = 0)
{
    return [=] { return text::LocalTime{y, mo, d, h, mi, s, ms}; };
}

TEST(MillisecondTimestamp, CountsSecondsFromEightOClockLocalThenMilliseconds)
{
    // The stamp is whole seconds followed by three digits of milliseconds, local time taken as
    // UTC+8: 8:00:01.005 on 1 January 1970 gives 1 and 005, so "1005", and 12:00 on 20 August 2015
    // is 04:00 UTC, 1440043200 seconds, then 042. A second before the epoch gives "-1000".
    const struct {
        text::LocalClock clock;
        std::string expected;
    } cases[] = {
        {at(1970, 1, 1, 8, 0, 1, 5), "1005"},
        {at(1970, 1, 1, 8, 0, 0, 0), "0000"},
        {at(2015, 8, 20, 12, 0, 0, 42), "1440043200042"},
        {at(2000, 2, 29, 8, 0, 0, 999), "951782400999"},
        {at(1970, 1, 1, 7, 59, 59, 0), "-1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text::millisecond_timestamp(c.clock), c.expected);
    }
}

TEST(MillisecondTimestamp, SystemClockGivesThirteenDigits)
{
    const std::string stamp = text::millisecond_timestamp();
    // Millisecond counts have 13 digits from late 2001 to 2286.
    EXPECT_EQ(stamp.size(), 13u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
