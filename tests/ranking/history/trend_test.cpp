// What a keyword's history says: changes in words, best positions, the last
// change, the runs a chart draws and the range of its axis.
#include "client/ranking/history/trend.h"

#include <gtest/gtest.h>

namespace {

using history::Check;
using ranking::Engine;
using ranking::RankState;

// Builds a Check the way a stored one is filled in: state and position come from read_rank on the
// same engine and text, so each case only needs a time and the raw rank text.
Check at(std::int64_t time, Engine engine, const char* rank)
{
    Check c;
    c.time_ms = time;
    c.engine = engine;
    c.rank_text = rank;
    const ranking::RankReading reading = ranking::read_rank(engine, rank);
    c.state = reading.state;
    c.position = reading.position;
    return c;
}

TEST(Trend, ChangeSinceThePreviousCheckInWords)
{
    // Each case gives an earlier rank text, the current one and the expected tooltip; an earlier
    // text that yields no position leaves only the "上次" part, and a current text of "-" expects an
    // empty tooltip.
    struct Case {
        const char* previous;  // nullptr: no earlier check
        Engine engine;
        const char* current;
        const char* tooltip;
    } const cases[] = {
        {"第11个", Engine::Baidu, "第8个", "上升3位，上次：第11个"},
        {"第8个", Engine::Baidu, "第11个", "下降3位，上次：第8个"},
        {"第8个", Engine::Sogou, "第8个", "排名不变，上次：第8个"},
        {"第1页第4个", Engine::So360, "第2页第1个", "下降7位，上次：第1页第4个"},
        {"第3页第4个", Engine::So360, "第1页第2个", "上升22位，上次：第3页第4个"},
        {"100名以外", Engine::Baidu, "第9个", "进入前100名，上次：100名以外"},
        {"第9个", Engine::Baidu, "100名以外", "跌出前100名，上次：第9个"},
        {"100名以外", Engine::Sogou, "100名以外", "排名不变，上次：100名以外"},
        {"第9个", Engine::Baidu, "查询失败", "本次查询失败，上次：第9个"},
        {"第x个", Engine::Baidu, "第9个", "上次：第x个"},
        {nullptr, Engine::Baidu, "第9个", "首次记录"},
        {nullptr, Engine::Baidu, "查询失败", "首次记录"},
        {"第9个", Engine::Baidu, "-", ""},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the transition, using "(none)" when there is no earlier
        // check.
        SCOPED_TRACE(std::string(c.previous ? c.previous : "(none)") + " -> " + c.current);
        std::optional<Check> previous;
        if (c.previous)
            previous = at(0, c.engine, c.previous);
        // Time 0 is the earlier check and time 1 the current one. The So360 cases expect ten
        // places per page: page 1 item 4 is place 4 and page 2 item 1 is place 11, a drop of 7.
        EXPECT_EQ(history::change_since(previous, at(1, c.engine, c.current)), c.tooltip);
    }
}

TEST(Trend, EachEngineHasItsBestPositionFirstReachedAndItsLastChange)
{
    // The two engines' checks are interleaved by time; 360 appears in none of them.
    const std::vector<Check> history = {
        at(1, Engine::Baidu, "第9个"), at(1, Engine::Sogou, "100名以外"),
        at(2, Engine::Baidu, "第5个"), at(2, Engine::Sogou, "查询失败"),
        at(3, Engine::Baidu, "第7个"), at(3, Engine::Sogou, "100名以外"),
        at(4, Engine::Baidu, "第5个"), at(5, Engine::Baidu, "查询失败"),
        at(6, Engine::Baidu, "第5个"),
    };
    const auto trends = history::engine_trends(history);
    ASSERT_EQ(trends.size(), 2u);  // 360 has no checks and no entry

    // The expectations require Baidu's entry before Sogou's.
    const history::EngineTrend& baidu = trends[0];
    EXPECT_EQ(baidu.engine, Engine::Baidu);
    EXPECT_EQ(baidu.checks.size(), 6u);
    ASSERT_TRUE(baidu.best);
    EXPECT_EQ(baidu.best->position, 5);
    EXPECT_EQ(baidu.best->time_ms, 2);  // reached again later, first reached at 2
    // 7 -> 5 at time 4; the failure at 5 and the same place at 6 change nothing.
    ASSERT_TRUE(baidu.last_change);
    // The change found runs from place 7 at time 3 to place 5 at time 4, so change_words reports a
    // rise of 2.
    EXPECT_EQ(baidu.last_change->before.time_ms, 3);
    EXPECT_EQ(baidu.last_change->after.time_ms, 4);
    EXPECT_EQ(history::change_words(baidu.last_change->before, baidu.last_change->after),
              "上升2位");

    const history::EngineTrend& sogou = trends[1];
    EXPECT_EQ(sogou.engine, Engine::Sogou);
    // Sogou only ever has "100名以外" or failed checks, so it has no position for a best place and no
    // change between positions.
    EXPECT_FALSE(sogou.best);
    EXPECT_FALSE(sogou.last_change);
}

TEST(Trend, ChecksWithoutAPositionBreakTheLine)
{
    // Places 9 and 5, then a failure, then 7, then two checks without a place, then 4: three runs
    // of sizes 2, 1 and 1.
    const std::vector<Check> checks = {
        at(1, Engine::Baidu, "第9个"),     at(2, Engine::Baidu, "第5个"),
        at(3, Engine::Baidu, "查询失败"),  at(4, Engine::Baidu, "第7个"),
        at(5, Engine::Baidu, "100名以外"), at(6, Engine::Baidu, "查询失败"),
        at(7, Engine::Baidu, "第4个"),
    };
    const auto runs = history::position_runs(checks);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[1].size(), 1u);
    EXPECT_EQ(runs[1][0].time_ms, 4);
    EXPECT_EQ(runs[2][0].time_ms, 7);
    // A single failed check gives no runs, not one empty run.
    EXPECT_TRUE(history::position_runs({at(1, Engine::Baidu, "查询失败")}).empty());
}

TEST(Trend, TheAxisIsZoomedToThePositionsSeen)
{
    struct Case {
        std::vector<const char*> ranks;
        // The pair is (top, bottom) of the axis, or nullopt when no check has a position.
        std::optional<std::pair<int, int>> range;
    } const cases[] = {
        {{"第7个", "第12个", "100名以外"}, std::pair{6, 13}},
        {{"第1个", "第3个"}, std::pair{1, 4}},
        {{"第40个"}, std::pair{39, 41}},
        {{"100名以外", "查询失败"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Check> checks;
        for (const char* rank : c.ranks)
            checks.push_back(at(1, Engine::Baidu, rank));
        const auto range = history::position_range(checks);
        // Only the third case has a single position, and the last has none, so both the empty and
        // the one-point range are covered.
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_EQ(range->top, c.range->first);
            EXPECT_EQ(range->bottom, c.range->second);
        }
    }
}

}  // namespace
