#pragma once
// Alerts: which moves of a search are worth telling the user about. A pure
// function of what the history held before the search and what the search
// found, under the account's rules.

#include "client/ranking/history/check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace history {

// The account's rules; every one is on unless switched off.
struct AlertRules {
    bool enabled = true;           // false: no alert at all
    bool top_ten = true;           // a keyword enters or leaves the top 10
    int move_places = 5;           // it moves by at least this many places within
                                   // the top 100; 0: never
    bool top_hundred = true;       // it drops out of the top 100
    bool failed_twice = true;      // its look-up failed twice in a row
    bool competitor_ahead = true;  // a competitor moves ahead of the site

    bool operator==(const AlertRules&) const = default;
};

enum class AlertKind {
    EnteredTopTen,
    LeftTopTen,
    Moved,
    LeftTopHundred,
    FailedTwice,
    CompetitorAhead,
};

// "entered_top_10", "left_top_10", "moved", "left_top_100", "failed_twice",
// "competitor_ahead": the names stored and given out.
std::string_view alert_kind_key(AlertKind kind);
std::optional<AlertKind> alert_kind_from_key(std::string_view key);

struct AlertEvent {
    std::int64_t time_ms = 0;  // the search's check that raised it
    std::string keyword;
    ranking::Engine engine = ranking::Engine::Baidu;
    AlertKind kind = AlertKind::Moved;
    std::string competitor;  // the competitor's site for CompetitorAhead
    std::string from;        // rank texts: the one before, the new one
    std::string to;

    bool operator==(const AlertEvent&) const = default;
};

// One keyword on one engine in one search, and what the history held
// before it.
struct EngineOutcome {
    Check now;                    // the site's check of this search
    std::optional<Check> before;  // the latest earlier check with a result
    std::vector<Check> recent;    // the latest earlier checks of any state, newest first
    struct Competitor {
        Check now;
        std::optional<Check> before;  // its latest earlier check with a result
    };
    std::vector<Competitor> competitors;
};

// At most one event for the site (the strongest that applies: out of the top
// 100, across the top 10, a move; or two failures in a row) and one per
// competitor that moved ahead of it. Nothing is compared with a failure or a
// place that was not seen.
std::vector<AlertEvent> evaluate_alerts(const EngineOutcome& outcome, const AlertRules& rules);

// "园林绿化 · 百度 第12个 → 第5个"; a competitor's event names it after the
// engine.
std::string alert_line(const AlertEvent& event);
// The body of one notification for a search: up to `shown` lines, then
// "+N 条" for the rest. Empty when there are no events.
std::string alert_summary(const std::vector<AlertEvent>& events, std::size_t shown = 5);

inline constexpr std::string_view kAlertTitle = "Varnel 排名提醒";

}  // namespace history
