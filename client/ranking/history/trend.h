#pragma once
// What a keyword's history says: per engine its checks, the best position
// and when it was first reached, the last change, and the words for a
// change ("上升3位，上次：第11个").

#include "client/ranking/history/check.h"

#include <optional>
#include <string>
#include <vector>

namespace history {

struct Change {
    Check before;
    Check after;
};

struct EngineTrend {
    ranking::Engine engine = ranking::Engine::Baidu;
    std::vector<Check> checks;          // oldest first
    std::optional<Check> best;          // the lowest position, the first check that reached it
    std::optional<Change> last_change;  // the latest result that differed from the one before
};

// One entry per engine that has checks, in the order Baidu, 360, Sogou.
std::vector<EngineTrend> engine_trends(const std::vector<Check>& history);

// How `after` stands against `before`: "上升3位", "下降2位", "排名不变",
// "进入前100名", "跌出前100名"; empty when either has no comparable result.
std::string change_words(const Check& before, const Check& after);

// The tooltip of a rank cell: the change since `previous` (the latest
// earlier check with a result), then "，上次：" and its rank text.
// "首次记录" without a previous check; empty for "-".
std::string change_since(const std::optional<Check>& previous, const Check& current);

// Runs of checks with a position, oldest first: a check without one (a
// failure, not in the top 100) ends a run, so a chart shows a gap there.
std::vector<std::vector<Check>> position_runs(const std::vector<Check>& checks);

// The position axis, zoomed to the positions seen, one place of room on
// either side and never above 1; empty when nothing was ranked.
struct PositionRange {
    int top = 1;
    int bottom = 1;
};
std::optional<PositionRange> position_range(const std::vector<Check>& history);

}  // namespace history
