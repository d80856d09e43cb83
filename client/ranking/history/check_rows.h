#pragma once
// How checks and alerts lie in the history's tables: the columns, the codes
// of engines and states, reading a row and inserting rows.

#include "client/ranking/history/alerts.h"
#include "client/ranking/history/check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

class SqliteDb;
class Statement;

int engine_code(ranking::Engine engine);
std::optional<ranking::Engine> engine_of_code(std::int64_t code);

// The site's checks: these columns of `checks`. A competitor's: the same
// and `competitor`, of `competitor_checks`.
inline constexpr const char* kColumns =
    "checked_at, user_name, site, keyword, engine, rank_text, position, state, address";
inline constexpr const char* kCompetitorColumns =
    "checked_at, user_name, site, keyword, engine, rank_text, position, state, address, "
    "competitor";
inline constexpr const char* kEventColumns =
    "checked_at, keyword, engine, kind, competitor, from_text, to_text";

// A row of the columns above; false for a row no client of ours wrote.
bool read_check(const Statement& row, Check* check, bool competitor = false);
bool read_event(const Statement& row, AlertEvent* event);

// SQLITE_DONE when every check went in, each into its own table.
int insert_checks(SqliteDb& db, const std::vector<Check>& checks);
// SQLITE_DONE when every event is stored; one stored already stays as it is.
int insert_events(SqliteDb& db, const std::string& user, const std::string& site,
                  const std::vector<AlertEvent>& events);

}  // namespace history
