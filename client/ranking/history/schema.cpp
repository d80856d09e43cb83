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
