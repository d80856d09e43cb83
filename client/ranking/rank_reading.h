#pragma once
// What a rank text says, as a state and a number that can be compared and
// drawn.
//
// Baidu and Sogou: the number in 第N个. 360 Search: the overall position
// (page − 1) × 10 + the position value, since 360 lists ten results a page
// and its "pos" counts within the page (1 to 10). A position value above 10
// cannot be a place on such a page and is taken as counted overall already.

#include "client/ranking/engine_id.h"

#include <optional>
#include <string_view>

namespace ranking {

enum class RankState {
    NotQueried,   // "-": the engine was not asked
    Ranked,       // 第…个 or 第…页第…个
    NotInTop100,  // "100名以外"
    Failed,       // "查询失败"
    NotSeen,      // a competitor the look-up's pages did not reach, shown "-"
};

struct RankReading {
    RankState state = RankState::NotQueried;
    std::optional<int> position;  // only when ranked and the text holds a number
};

inline constexpr int kSo360ResultsPerPage = 10;

RankReading read_rank(Engine engine, std::string_view rank_text);
// A competitor's rank text: the same, but "-" is a place not seen (a
// competitor's rank exists only for an engine that was asked).
RankReading read_competitor_rank(Engine engine, std::string_view rank_text);

}  // namespace ranking
