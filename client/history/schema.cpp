#include "client/history/schema.h"

namespace history {

namespace {

// engine: "baidu", "360" or "sogou"; state: "ranked", "not_in_top_100" or
// "failed"; position: NULL unless ranked with a number; checked_at: UTC
// milliseconds since 1970. The index serves both reads the client makes:
// one keyword's history in time order, and its latest check before a time.
constexpr SchemaStep kSteps[] = {
    {1, R"sql(
CREATE TABLE checks (
    id INTEGER PRIMARY KEY,
    checked_at INTEGER NOT NULL,
    user_name TEXT NOT NULL,
    site TEXT NOT NULL,
    keyword TEXT NOT NULL,
    engine TEXT NOT NULL,
    rank_text TEXT NOT NULL,
    position INTEGER,
    state TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT ''
);
CREATE INDEX checks_by_keyword ON checks (user_name, site, keyword, checked_at);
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
