/*
 * Tests for how a scan position from 0 to 400 and beyond becomes the percent text and the result
 * group to reveal. Positions past 400 act as finished.
 */
#include "client/checkup/scan_progress.h"

#include <gtest/gtest.h>

namespace checkup {
namespace {

TEST(ScanProgress, PercentIsPositionOverFourRoundedDown)
{
    // Percent is the position divided by four, rounded down and capped at 100. For example, 199
    // gives 49% and 403 gives 100%.
    const struct {
        int position;
        const char* text;
    } cases[] = {{0, "0%"},    {3, "0%"},     {4, "1%"},    {199, "49%"},
                 {399, "99%"}, {400, "100%"}, {403, "100%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(percent_text(c.position), c.text);
    }
}

TEST(ScanProgress, EachStretchOfPositionsRevealsItsGroup)
{
    // The boundary pairs pin each stretch: 1–9, 10–49, 100–149, 200–209, 300–329, and 400 on. The
    // gaps between stretches reveal nothing.
    const struct {
        int position;
        RevealGroup group;
    } cases[] = {
        {1, RevealGroup::SeoHeading},    {9, RevealGroup::SeoHeading},
        {10, RevealGroup::Links},        {49, RevealGroup::Links},
        {50, RevealGroup::None},         {99, RevealGroup::None},
        {100, RevealGroup::IndexCounts}, {149, RevealGroup::IndexCounts},
        {150, RevealGroup::None},        {199, RevealGroup::None},
        {200, RevealGroup::DomainInfo},  {209, RevealGroup::DomainInfo},
        {210, RevealGroup::None},        {299, RevealGroup::None},
        {300, RevealGroup::DomainDates}, {329, RevealGroup::DomainDates},
        {330, RevealGroup::None},        {399, RevealGroup::None},
        {400, RevealGroup::Finished},    {403, RevealGroup::Finished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(reveal_group(c.position), c.group);
    }
}

}  // namespace
}  // namespace checkup
