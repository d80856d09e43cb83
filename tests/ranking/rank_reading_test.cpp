// Rank texts read as a state and a comparable position.
#include "client/ranking/rank_reading.h"

#include <gtest/gtest.h>

namespace {

using ranking::Engine;
using ranking::RankState;

TEST(RankReading, StateAndPositionOfEveryText)
{
    struct Case {
        Engine engine;
        const char* text;
        RankState state;
        std::optional<int> position;
    } const cases[] = {
        {Engine::Baidu, "第7个", RankState::Ranked, 7},
        {Engine::Sogou, "第100个", RankState::Ranked, 100},
        {Engine::Sogou, "第1个", RankState::Ranked, 1},
        // 360 counts within a page of ten.
        {Engine::So360, "第1页第4个", RankState::Ranked, 4},
        {Engine::So360, "第3页第4个", RankState::Ranked, 24},
        {Engine::So360, "第10页第10个", RankState::Ranked, 100},
        // A value no page of ten holds is taken as counted overall.
        {Engine::So360, "第3页第27个", RankState::Ranked, 27},
        // Whatever the page gave as an id or position, without a number.
        {Engine::Baidu, "第个", RankState::Ranked, std::nullopt},
        {Engine::Baidu, "第abc个", RankState::Ranked, std::nullopt},
        {Engine::Baidu, "第0个", RankState::Ranked, std::nullopt},
        {Engine::Baidu, "第99999999999个", RankState::Ranked, std::nullopt},
        {Engine::So360, "第2页第个", RankState::Ranked, std::nullopt},
        {Engine::So360, "第2页第-1个", RankState::Ranked, std::nullopt},
        {Engine::Baidu, "100名以外", RankState::NotInTop100, std::nullopt},
        {Engine::So360, "查询失败", RankState::Failed, std::nullopt},
        {Engine::Sogou, "-", RankState::NotQueried, std::nullopt},
        {Engine::Sogou, "", RankState::NotQueried, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ranking::RankReading reading = ranking::read_rank(c.engine, c.text);
        EXPECT_EQ(reading.state, c.state);
        EXPECT_EQ(reading.position, c.position);
    }
}

TEST(RankReading, EngineNamesRoundTrip)
{
    for (const Engine engine : ranking::kEngines)
        EXPECT_EQ(ranking::engine_from_key(ranking::engine_key(engine)), engine);
    EXPECT_EQ(ranking::engine_key(Engine::So360), "360");
    EXPECT_EQ(ranking::engine_caption(Engine::Sogou), "搜狗");
    EXPECT_FALSE(ranking::engine_from_key("google"));
}

}  // namespace
