#include "client/ranking/history/schema.h"

namespace history {

namespace {

// One row per check, kept in the order of its key: a keyword's checks lie
// side by side in the file, oldest first, so reading one keyword's history
// (or its latest check before a time) touches only its own pages, however
// many other keywords the file holds.
//
// checked_at: UTC milliseconds since 1970. engine: 1 Baidu, 2 360 Search,
// 3 Sogou (the results list's order). state: "ranked", "not_in_top_100" or
// "failed". position: NULL unless ranked with a number.
//
// Step 2: an account's settings, keyed by its site: its competitors (one
// site a line, in their order) and its alert rules (move_places 0: off; no
// row: the defaults, every rule on); the competitors' checks beside the
// site's (same key and time, the competitor's site last; state may also be
// "not_seen"); and the alerts each search raised (kind as alert_kind_key
// names it; competitor empty for the site's own).
constexpr SchemaStep kSteps[] = {
    {1, R"sql(
CREATE TABLE checks (
    user_name TEXT NOT NULL,
    site TEXT NOT NULL,
    keyword TEXT NOT NULL,
    checked_at INTEGER NOT NULL,
    engine INTEGER NOT NULL,
    rank_text TEXT NOT NULL,
    position INTEGER,
    state TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (user_name, site, keyword, checked_at, engine)
) WITHOUT ROWID;
)sql"},
    {2, R"sql(
CREATE TABLE account_settings (
    site TEXT NOT NULL PRIMARY KEY,
    competitors TEXT NOT NULL DEFAULT '',
    alerts_on INTEGER NOT NULL DEFAULT 1,
    top_ten INTEGER NOT NULL DEFAULT 1,
    move_places INTEGER NOT NULL DEFAULT 5,
    top_hundred INTEGER NOT NULL DEFAULT 1,
    failed_twice INTEGER NOT NULL DEFAULT 1,
    competitor_ahead INTEGER NOT NULL DEFAULT 1
) WITHOUT ROWID;
CREATE TABLE competitor_checks (
    user_name TEXT NOT NULL,
    site TEXT NOT NULL,
    keyword TEXT NOT NULL,
    checked_at INTEGER NOT NULL,
    engine INTEGER NOT NULL,
    competitor TEXT NOT NULL,
    rank_text TEXT NOT NULL,
    position INTEGER,
    state TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (user_name, site, keyword, checked_at, engine, competitor)
) WITHOUT ROWID;
CREATE TABLE alert_events (
    user_name TEXT NOT NULL,
    site TEXT NOT NULL,
    keyword TEXT NOT NULL,
    checked_at INTEGER NOT NULL,
    engine INTEGER NOT NULL,
    kind TEXT NOT NULL,
    competitor TEXT NOT NULL,
    from_text TEXT NOT NULL,
    to_text TEXT NOT NULL,
    PRIMARY KEY (user_name, site, keyword, checked_at, engine, kind, competitor)
) WITHOUT ROWID;
)sql"},
};

}  // namespace

std::span<const SchemaStep> schema_steps()
{
    return kSteps;
}

int latest_schema_version()
{
    return kSteps[std::size(kSteps) - 1].version;
}

}  // namespace history
