/*
 * Turns a keyword's checks into what the history views show. `engine_trends` splits them per
 * engine and finds the best position and the latest change. `change_words` and `change_since` put
 * a change into Chinese words. `position_runs` and `position_range` give a chart its line segments
 * and its axis.
 */
#include "client/ranking/history/trend.h"

#include <algorithm>

namespace history {

namespace {

using ranking::RankState;

bool same_result(const Check& a, const Check& b)
{
    // Results match when state and position both agree: ranked 5 and ranked 5 are the same, ranked
    // 5 and ranked 6 differ.
    return a.state == b.state && a.position == b.position;
}

}  // namespace

std::vector<EngineTrend> engine_trends(const std::vector<Check>& history)
{
    std::vector<EngineTrend> trends;
    for (const ranking::Engine engine : ranking::kEngines) {
        EngineTrend trend;
        trend.engine = engine;
        const Check* last_result = nullptr;
        for (const Check& check : history) {
            if (check.engine != engine)
                continue;
            trend.checks.push_back(check);
        }
        for (const Check& check : trend.checks) {
            // Strict `<` keeps the first check that reached the best position; `best` is only ever
            // set from a check with a position, so dereferencing it is sound.
            if (check.position && (!trend.best || *check.position < *trend.best->position))
                trend.best = check;
            // Checks without a result neither start nor end a change; the previous result carries
            // over them.
            if (!check.has_result())
                continue;
            if (last_result && !same_result(*last_result, check))
                trend.last_change = Change{*last_result, check};
            // Points into `trend.checks`, which is not resized during this loop, so the pointer
            // stays valid.
            last_result = &check;
        }
        if (!trend.checks.empty())
            trends.push_back(std::move(trend));
    }
    return trends;
}

std::string change_words(const Check& before, const Check& after)
{
    const bool ranked_before = before.state == RankState::Ranked && before.position;
    const bool ranked_after = after.state == RankState::Ranked && after.position;
    if (ranked_before && ranked_after) {
        // A smaller position number is higher up, so 11 to 8 gives `up` = 3, "上升3位".
        const int up = *before.position - *after.position;
        if (up > 0)
            return "上升" + std::to_string(up) + "位";
        if (up < 0)
            return "下降" + std::to_string(-up) + "位";
        return "排名不变";
    }
    if (ranked_after && before.state == RankState::NotInTop100)
        return "进入前100名";
    if (ranked_before && after.state == RankState::NotInTop100)
        return "跌出前100名";
    if (before.state == RankState::NotInTop100 && after.state == RankState::NotInTop100)
        return "排名不变";
    return {};
}

std::string change_since(const std::optional<Check>& previous, const Check& current)
{
    if (current.state == RankState::NotQueried)
        return {};
    if (!previous)
        return "首次记录";
    std::string words =
        current.state == RankState::Failed ? "本次查询失败" : change_words(*previous, current);
    if (!words.empty())
        words += "，";
    return words + "上次：" + previous->rank_text;
}

std::vector<std::vector<Check>> position_runs(const std::vector<Check>& checks)
{
    std::vector<std::vector<Check>> runs;
    bool open = false;
    for (const Check& check : checks) {
        // Any check without a position closes the current run, and the next check with one opens a
        // new run.
        if (!check.position) {
            open = false;
            continue;
        }
        if (!open)
            runs.emplace_back();
        runs.back().push_back(check);
        open = true;
    }
    return runs;
}

std::optional<PositionRange> position_range(const std::vector<Check>& history)
{
    std::optional<PositionRange> range;
    for (const Check& check : history) {
        if (!check.position)
            continue;
        if (!range)
            range = PositionRange{*check.position, *check.position};
        range->top = std::min(range->top, *check.position);
        range->bottom = std::max(range->bottom, *check.position);
    }
    if (range) {
        // For example, positions 3 to 7 give top 2 and bottom 8; positions all 1 give top 1
        // (clamped) and bottom 2.
        range->top = std::max(1, range->top - 1);
        range->bottom += 1;
    }
    return range;
}

}  // namespace history
