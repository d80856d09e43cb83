/*
 * Decides which rank changes of one search raise alerts, and turns them into text. place_of
 * reduces each check to a comparable place. site_move picks the single strongest site event, and
 * ahead tests each competitor. alert_line and alert_summary render the events, and the kind keys
 * convert both ways for storage.
 */
#include "client/ranking/history/alerts.h"

#include <cstdlib>

namespace history {

namespace {

constexpr int kOutside = 101;  // any place past the top 100

// A place to compare: the position, or past the top 100; none for a
// failure, a place not seen or a rank without a number.
std::optional<int> place_of(const Check& check)
{
    // NotInTop100 becomes 101, so leaving the top 100 compares as worse than any position.
    if (check.state == ranking::RankState::NotInTop100)
        return kOutside;
    if (check.state == ranking::RankState::Ranked && check.position)
        return *check.position;
    return std::nullopt;
}

std::optional<int> place_of(const std::optional<Check>& check)
{
    return check ? place_of(*check) : std::nullopt;
}

// Ahead means inside the top 100 and strictly better: competitor 8 against site 12 is ahead, while
// 12 against 12 and 101 against 101 are not.
bool ahead(int competitor, int site)
{
    return competitor < kOutside && competitor < site;
}

std::optional<AlertKind> site_move(int before, int after, const AlertRules& rules)
{
    // The tests run from strongest to weakest and the first match wins: 3 to 101 gives
    // LeftTopHundred, not LeftTopTen.
    if (rules.top_hundred && before < kOutside && after >= kOutside)
        return AlertKind::LeftTopHundred;
    // Entering the top 10 counts even from outside the top 100: 101 to 7 gives EnteredTopTen.
    if (rules.top_ten && before > 10 && after <= 10)
        return AlertKind::EnteredTopTen;
    if (rules.top_ten && before <= 10 && after > 10)
        return AlertKind::LeftTopTen;
    // Both places must be inside the top 100. With move_places 5, 40 to 35 gives Moved and 40 to
    // 36 gives nothing.
    if (rules.move_places > 0 && before < kOutside && after < kOutside &&
        std::abs(after - before) >= rules.move_places)
        return AlertKind::Moved;
    return std::nullopt;
}

}  // namespace

std::string_view alert_kind_key(AlertKind kind)
{
    switch (kind) {
    case AlertKind::EnteredTopTen: return "entered_top_10";
    case AlertKind::LeftTopTen: return "left_top_10";
    case AlertKind::Moved: return "moved";
    case AlertKind::LeftTopHundred: return "left_top_100";
    case AlertKind::FailedTwice: return "failed_twice";
    case AlertKind::CompetitorAhead: return "competitor_ahead";
    }
    return "";
}

std::optional<AlertKind> alert_kind_from_key(std::string_view key)
{
    for (const AlertKind kind :
         {AlertKind::EnteredTopTen, AlertKind::LeftTopTen, AlertKind::Moved,
          AlertKind::LeftTopHundred, AlertKind::FailedTwice, AlertKind::CompetitorAhead})
        if (alert_kind_key(kind) == key)
            return kind;
    return std::nullopt;
}

std::vector<AlertEvent> evaluate_alerts(const EngineOutcome& outcome, const AlertRules& rules)
{
    std::vector<AlertEvent> events;
    if (!rules.enabled)
        return events;
    const Check& now = outcome.now;
    // Every event, a competitor's too, carries the time, keyword and engine of the site's current
    // check.
    auto event = [&](AlertKind kind, std::string competitor, std::string from, std::string to) {
        events.push_back(
            {now.time_ms, now.keyword, now.engine, kind, std::move(competitor), from, to});
    };
    using ranking::RankState;
    if (now.state == RankState::Failed) {
        // The second failure in a row, not every one after it.
        const auto failed = [&](std::size_t i) {
            return i < outcome.recent.size() && outcome.recent[i].state == RankState::Failed;
        };
        // recent is newest first, so failed(0) is the check just before this one and failed(1) the
        // one before that. An ok check, then two failures raises the alert once; a third failure
        // sees failed(1) and stays silent.
        if (rules.failed_twice && failed(0) && !failed(1))
            event(AlertKind::FailedTwice, {}, outcome.recent[0].rank_text, now.rank_text);
        return events;
    }
    const std::optional<int> before = place_of(outcome.before);
    const std::optional<int> after = place_of(now);
    if (before && after) {
        if (const std::optional<AlertKind> kind = site_move(*before, *after, rules))
            event(*kind, {}, outcome.before->rank_text, now.rank_text);
    }
    // Competitor events are measured against the site's own places, so both must exist.
    if (!rules.competitor_ahead || !before || !after)
        return events;
    for (const EngineOutcome::Competitor& competitor : outcome.competitors) {
        const std::optional<int> was = place_of(competitor.before);
        const std::optional<int> is = place_of(competitor.now);
        // Only a change raises it: a competitor going from 15 to 9 while the site stays at 12 was
        // not ahead and now is.
        if (was && is && !ahead(*was, *before) && ahead(*is, *after))
            event(AlertKind::CompetitorAhead, competitor.now.competitor,
                  competitor.before->rank_text, competitor.now.rank_text);
    }
    return events;
}

std::string alert_line(const AlertEvent& event)
{
    std::string line = event.keyword + " · " + std::string(ranking::engine_caption(event.engine));
    if (!event.competitor.empty())
        line += " " + event.competitor;
    return line + " " + event.from + " → " + event.to;
}

std::string alert_summary(const std::vector<AlertEvent>& events, std::size_t shown)
{
    std::string body;
    for (std::size_t i = 0; i < events.size() && i < shown; ++i) {
        if (!body.empty())
            body += "\n";
        body += alert_line(events[i]);
    }
    if (events.size() > shown)
        body += "\n+" + std::to_string(events.size() - shown) + " 条";
    return body;
}

}  // namespace history
