// The row a look-up gives, and the times it is shown with.
#include "client/ranking/history/check.h"

#include <gtest/gtest.h>

namespace {

using ranking::Engine;
using ranking::RankState;

// A scheme is added only when the kept text has none, and an empty address stays empty rather than
// becoming a bare scheme.
TEST(Check, AddressesAreShownWithTheirSchemeWhicheverEngineGaveThem)
{
    const struct {
        const char* kept;
        const char* shown;
    } cases[] = {
        {"www.qinghe.cn/product/", "http://www.qinghe.cn/product/"},
        {"qinghe.cn", "http://qinghe.cn"},
        {"http://www.qinghe.cn/", "http://www.qinghe.cn/"},
        {"https://www.qinghe.cn/a", "https://www.qinghe.cn/a"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::shown_address(c.kept), c.shown) << c.kept;
}

// A So360 text of page and place becomes one overall position, consistent with ten a page: 第2页第4个
// gives (2−1)×10+4 = 14.
TEST(Check, ALookupGivesARowUnlessTheEngineWasNotAsked)
{
    struct Case {
        Engine engine;
        const char* rank;
        const char* address;
        bool recorded;
        RankState state;
        std::optional<int> position;
        const char* kept_address;
    } const cases[] = {
        {Engine::Baidu, "第7个", "qinghe.cn/a", true, RankState::Ranked, 7, "qinghe.cn/a"},
        {Engine::So360, "第2页第4个", "http://qinghe.cn/", true, RankState::Ranked, 14,
         "http://qinghe.cn/"},
        {Engine::Sogou, "100名以外", "stale", true, RankState::NotInTop100, std::nullopt, ""},
        {Engine::Sogou, "查询失败", "", true, RankState::Failed, std::nullopt, ""},
        {Engine::Baidu, "-", "", false, RankState::NotQueried, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        // The user name is passed with spaces and a tab around it; the row is expected to hold it
        // trimmed, with site, keyword and time passed through as given.
        const auto check = history::check_of({"园林", c.engine, {c.rank, c.address}}, "  qinghe\t",
                                             "http://qinghe.cn", 42);
        // Only the "-" reading, an engine not asked, gives no row; a failure or a miss outside the
        // top 100 is still recorded, but without the stale address.
        ASSERT_EQ(check.has_value(), c.recorded);
        if (!check)
            continue;
        EXPECT_EQ(check->user, "qinghe");
        EXPECT_EQ(check->site, "http://qinghe.cn");
        EXPECT_EQ(check->keyword, "园林");
        EXPECT_EQ(check->time_ms, 42);
        EXPECT_EQ(check->rank_text, c.rank);
        EXPECT_EQ(check->state, c.state);
        EXPECT_EQ(check->position, c.position);
        EXPECT_EQ(check->address, c.kept_address);
    }
}

TEST(Check, TimesInUtc)
{
    EXPECT_EQ(history::utc_time_text(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(history::utc_time_text(1715480100999), "2024-05-12T02:15:00Z");
    // Milliseconds are dropped by rounding down, so 999 ms stays in its second and -1 ms falls in
    // the last second before the epoch rather than at it.
    EXPECT_EQ(history::utc_time_text(-1), "1969-12-31T23:59:59Z");
}

}  // namespace
