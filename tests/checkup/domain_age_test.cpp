// A domain's age, with the local clock replaced.

#include "client/checkup/domain_age.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a clock that always returns the given time, at noon by default, so each case fixes only
// the date.
text::LocalClock at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0, int ms = 0)
{
    return [=] { return text::LocalTime{y, mo, d, h, mi, s, ms}; };
}

TEST(DomainAge, CountsYearsMonthsAndDays)
{
    // The cases pin that the end day is counted: 10 May to 20 August gives 11 days, where the day
    // numbers differ by 10. Equal day numbers give 2 months and 31 days, not 3 months. Any
    // separator other than "-", or a field count other than three, gives an empty age.
    const struct {
        text::LocalClock today;
        std::string date;
        std::string expected;
    } cases[] = {
        {at(2015, 8, 20), "2010-05-10", "5年3个月11天"},
        {at(2015, 8, 10), "2010-05-10", "5年2个月31天"},
        {at(2015, 3, 20), "2010-11-05", "4年4个月16天"},
        {at(2015, 8, 20), "2010/05/10", ""},
        {at(2015, 8, 20), "2010-05", ""},
        {at(2015, 8, 20), "2010-05-10-", ""},
        {at(2015, 8, 20), "", ""},
        {at(2015, 8, 20), "x-y-z", "2015年8个月21天"},
        {at(2015, 8, 20), "99999999999999999999-1-1", "-999999997984年7个月20天"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(checkup::domain_age(c.date, c.today), c.expected);
    }
}

}  // namespace
