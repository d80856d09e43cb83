// Which moves of a search raise an alert, rule by rule, and the words of the
// notification.
#include "client/ranking/history/alerts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using history::AlertEvent;
using history::AlertKind;
using history::AlertRules;
using history::Check;
using history::EngineOutcome;
using ranking::Engine;

// One fixed time for every check, so the cases differ only in their rank text.
constexpr std::int64_t kNow = 1715480100000;

// "第7个", "100名以外", "查询失败", "-" (not seen) as checks on Baidu.
Check check(const std::string& rank, const std::string& competitor = {})
{
    // Builds a check the way the product reads one: the text is parsed into state and position,
    // with competitor texts going through their own reader, so a case need only give the text.
    Check c;
    c.time_ms = kNow;
    c.keyword = "园林绿化";
    c.engine = Engine::Baidu;
    c.rank_text = rank;
    c.competitor = competitor;
    const ranking::RankReading reading = competitor.empty()
                                             ? ranking::read_rank(Engine::Baidu, rank)
                                             : ranking::read_competitor_rank(Engine::Baidu, rank);
    c.state = reading.state;
    c.position = reading.position;
    return c;
}

// A null text stands for no earlier result.
std::optional<Check> maybe(const char* rank)
{
    return rank ? std::optional<Check>(check(rank)) : std::nullopt;
}

// Renders each event as its key, the competitor if any, then from→to; an EnteredTopTen event from
// 第12个 to 第5个 becomes "entered_top_10 第12个→第5个", so whole event lists compare as strings.
std::vector<std::string> kinds_of(const std::vector<AlertEvent>& events)
{
    std::vector<std::string> kinds;
    for (const AlertEvent& e : events)
        kinds.push_back(std::string(history::alert_kind_key(e.kind)) +
                        (e.competitor.empty() ? "" : " " + e.competitor) + " " + e.from + "→" +
                        e.to);
    return kinds;
}

// Default rules throughout. The move rule needs at least five places with a position on both
// sides: 第30个→第25个 fires, while 第30个→第26个 and 第96个→第100个, four places each, do not, and
// 100名以外→第50个 has no earlier position to count from. Crossing the top ten wins over the move it
// also is, so 第12个→第5个 gives one event.
TEST(SiteAlerts, EachRuleFiresExactlyOnItsPairs)
{
    struct Case {
        const char* before;  // the latest earlier result; nullptr: none
        const char* now;
        std::vector<std::string> events;
    } const cases[] = {
        // Across the top ten, either way; the strongest event only.
        {"第12个", "第5个", {"entered_top_10 第12个→第5个"}},
        {"第11个", "第10个", {"entered_top_10 第11个→第10个"}},
        {"第10个", "第11个", {"left_top_10 第10个→第11个"}},
        {"100名以外", "第3个", {"entered_top_10 100名以外→第3个"}},
        {"第9个", "第3个", {"moved 第9个→第3个"}},
        // Moves of at least five places within the top 100.
        {"第30个", "第25个", {"moved 第30个→第25个"}},
        {"第30个", "第35个", {"moved 第30个→第35个"}},
        {"第30个", "第26个", {}},
        {"第96个", "第100个", {}},
        {"100名以外", "第50个", {}},
        // Out of the top 100.
        {"第95个", "100名以外", {"left_top_100 第95个→100名以外"}},
        {"第4个", "100名以外", {"left_top_100 第4个→100名以外"}},
        {"100名以外", "100名以外", {}},
        // Nothing to compare with.
        {nullptr, "第3个", {}},
        {"第7个", "第7个", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before ? c.before : "none") + " → " + c.now);
        EngineOutcome outcome;
        outcome.now = check(c.now);
        outcome.before = maybe(c.before);
        // The empty braces are default-constructed AlertRules.
        EXPECT_EQ(kinds_of(history::evaluate_alerts(outcome, {})), c.events);
    }
}

TEST(SiteAlerts, TheSecondFailureInARowFiresOnce)
{
    struct Case {
        // Failures before the current one, newest first; the current check is a failure in every
        // case here.
        std::vector<std::string> recent;  // newest first
        bool fires;
    } const cases[] = {
        {{"查询失败", "第3个"}, true},     {{"查询失败"}, true},
        {{"查询失败", "查询失败"}, false},  // the third: told already
        {{"第3个", "查询失败"}, false},    {{}, false},
    };
    // It fires only when exactly one failure in a row came before this one: {查询失败, 第3个} and {查询失败}
    // do; two failures make this the third; a success first, or no history, makes this the first
    // failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recent.empty() ? "first check" : c.recent[0]);
        EngineOutcome outcome;
        outcome.now = check("查询失败");
        // The earlier result is a success in every case, and the expected lists show that a
        // failure after it raises no place event of its own.
        outcome.before = check("第3个");
        for (const std::string& rank : c.recent)
            outcome.recent.push_back(check(rank));
        const auto events = history::evaluate_alerts(outcome, {});
        EXPECT_EQ(kinds_of(events), c.fires
                                        ? std::vector<std::string>{"failed_twice 查询失败→查询失败"}
                                        : std::vector<std::string>{});
    }
}

// A rival fires when it is ahead of the site now but was not before: 第8个→第3个 passes a site at 第5个;
// a site falling from 第5个 to 第9个 behind a rival steady at 第6个 fires too; a rival entering the top
// 100 while the site stays outside it fires. A rival already ahead, not seen, without an earlier
// result, or a failed search raises nothing.
TEST(CompetitorAlerts, FireWhenACompetitorMovesAheadOfTheSite)
{
    struct Case {
        const char* site_before;
        const char* site_now;
        const char* rival_before;  // nullptr: no earlier result
        const char* rival_now;
        bool fires;
    } const cases[] = {
        {"第5个", "第5个", "第8个", "第3个", true},
        {"第5个", "第9个", "第6个", "第6个", true},   // the site fell behind it
        {"第5个", "第5个", "第3个", "第2个", false},  // ahead already
        {"第5个", "第5个", "100名以外", "第4个", true},
        {"100名以外", "100名以外", "100名以外", "第60个", true},
        {"第5个", "第5个", "第8个", "第7个", false},
        {"第5个", "第5个", "第8个", "-", false},  // not seen: unknown
        {"第5个", "第5个", nullptr, "第1个", false},
        {"第5个", "查询失败", "第8个", "查询失败", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site_before) + "→" + c.site_now + ", rival " +
                     (c.rival_before ? c.rival_before : "none") + "→" + c.rival_now);
        EngineOutcome outcome;
        outcome.now = check(c.site_now);
        outcome.before = check(c.site_before);
        outcome.competitors.push_back(
            {check(c.rival_now, "http://www.rival.cn"),
             c.rival_before ? std::optional<Check>(check(c.rival_before, "http://www.rival.cn"))
                            : std::nullopt});
        // Every site rule is switched off, so at most one competitor event can appear and the
        // count alone tells whether the rule fired.
        AlertRules rules;
        rules.top_ten = rules.top_hundred = false;
        rules.move_places = 0;
        rules.failed_twice = false;
        const auto events = history::evaluate_alerts(outcome, rules);
        ASSERT_EQ(events.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(events[0].kind, AlertKind::CompetitorAhead);
            EXPECT_EQ(events[0].competitor, "http://www.rival.cn");
            EXPECT_EQ(events[0].to, c.rival_now);
        }
    }
}

TEST(AlertRules, ARuleSwitchedOffStaysQuiet)
{
    struct Case {
        const char* name;
        // The captureless lambdas in the table convert to this plain function pointer.
        void (*change)(AlertRules&);
        const char* before;
        const char* now;
        std::vector<std::string> events;
    } const cases[] = {
        {"all off", [](AlertRules& r) { r.enabled = false; }, "第12个", "第5个", {}},
        {"top ten off: the move is left",
         [](AlertRules& r) { r.top_ten = false; },
         "第12个",
         "第5个",
         {"moved 第12个→第5个"}},
        {"moves off", [](AlertRules& r) { r.move_places = 0; }, "第30个", "第20个", {}},
        {"moves of three",
         [](AlertRules& r) { r.move_places = 3; },
         "第30个",
         "第27个",
         {"moved 第30个→第27个"}},
        {"top 100 off: leaving the top ten is left",
         [](AlertRules& r) { r.top_hundred = false; },
         "第4个",
         "100名以外",
         {"left_top_10 第4个→100名以外"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default rules and changes one: with the top-ten rule off,
        // 第12个→第5个 falls back to a move of seven places, and a threshold of three lets 第30个→第27个
        // fire.
        AlertRules rules;
        c.change(rules);
        EngineOutcome outcome;
        outcome.now = check(c.now);
        outcome.before = check(c.before);
        EXPECT_EQ(kinds_of(history::evaluate_alerts(outcome, rules)), c.events);
    }
}

TEST(AlertSummary, FiveLinesThenTheCountOfTheRest)
{
    std::vector<AlertEvent> events;
    // Seven events with from texts 第12个 to 第18个; the summary shows the first five lines and counts
    // the last two.
    for (int i = 0; i < 7; ++i)
        events.push_back({kNow, "园林绿化", Engine::Baidu, AlertKind::EnteredTopTen, "",
                          "第" + std::to_string(12 + i) + "个", "第5个"});
    events[1].engine = Engine::Sogou;
    // A competitor appears between the engine name and the from text, as the third expected line
    // shows.
    events[2].competitor = "www.rival.cn";
    const std::string body = history::alert_summary(events);
    EXPECT_EQ(body, "园林绿化 · 百度 第12个 → 第5个\n"
                    "园林绿化 · 搜狗 第13个 → 第5个\n"
                    "园林绿化 · 百度 www.rival.cn 第14个 → 第5个\n"
                    "园林绿化 · 百度 第15个 → 第5个\n"
                    "园林绿化 · 百度 第16个 → 第5个\n"
                    "+2 条");
    // With exactly five events nothing is left to count, so no counting word appears.
    events.resize(5);
    EXPECT_EQ(history::alert_summary(events).find("条"), std::string::npos);
    EXPECT_EQ(history::alert_summary({}), "");
}

}  // namespace
