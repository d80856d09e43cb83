/*
 * Maps Check and AlertEvent to and from rows of the checks, competitor_checks and alert_events
 * tables. Engines are stored as codes 1 to 3 and states as text keys. The readers take a Statement
 * whose columns follow kColumns, kCompetitorColumns or kEventColumns. The inserters prepare once,
 * step per value and return the first SQLite code other than SQLITE_DONE.
 */
#include "client/ranking/history/check_rows.h"

#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

namespace history {

namespace {

// NotQueried has no key and gives an empty text, which state_of reads back as NotQueried.
const char* state_key(ranking::RankState state)
{
    switch (state) {
    case ranking::RankState::Ranked: return "ranked";
    case ranking::RankState::NotInTop100: return "not_in_top_100";
    case ranking::RankState::Failed: return "failed";
    case ranking::RankState::NotSeen: return "not_seen";
    case ranking::RankState::NotQueried: break;
    }
    return "";
}

// Any unknown text, empty included, reads as NotQueried, which read_check takes as a row to
// reject.
ranking::RankState state_of(const std::string& key)
{
    if (key == "ranked")
        return ranking::RankState::Ranked;
    if (key == "not_in_top_100")
        return ranking::RankState::NotInTop100;
    if (key == "failed")
        return ranking::RankState::Failed;
    if (key == "not_seen")
        return ranking::RankState::NotSeen;
    return ranking::RankState::NotQueried;
}

}  // namespace

// These codes are what the engine column holds, so changing one would misread stored rows; 0 is
// reached only outside the enumerators, and engine_of_code rejects it.
int engine_code(ranking::Engine engine)
{
    switch (engine) {
    case ranking::Engine::Baidu: return 1;
    case ranking::Engine::So360: return 2;
    case ranking::Engine::Sogou: return 3;
    }
    return 0;
}

std::optional<ranking::Engine> engine_of_code(std::int64_t code)
{
    switch (code) {
    case 1: return ranking::Engine::Baidu;
    case 2: return ranking::Engine::So360;
    case 3: return ranking::Engine::Sogou;
    default: return std::nullopt;
    }
}

// Every field is read before deciding, so a rejected row still fills the check except its engine.
// Column 9 is read only for competitor rows, whose statement has that extra column.
bool read_check(const Statement& row, Check* check, bool competitor)
{
    check->time_ms = row.column_integer(0);
    check->user = row.column_text(1);
    check->site = row.column_text(2);
    check->keyword = row.column_text(3);
    const std::optional<ranking::Engine> engine = engine_of_code(row.column_integer(4));
    check->rank_text = row.column_text(5);
    check->position = row.column_optional_int(6);
    check->state = state_of(row.column_text(7));
    check->address = row.column_text(8);
    check->competitor = competitor ? row.column_text(9) : std::string();
    if (!engine || check->state == ranking::RankState::NotQueried)
        return false;
    check->engine = *engine;
    return true;
}

int insert_checks(SqliteDb& db, const std::vector<Check>& checks)
{
    // Both statements are prepared up front; if either fails to prepare, the call returns before
    // any row is written.
    Statement insert(db, std::string("INSERT INTO checks (") + kColumns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement insert_competitor(db, std::string("INSERT INTO competitor_checks (") +
                                        kCompetitorColumns +
                                        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok())
        return insert.prepared();
    if (!insert_competitor.ok())
        return insert_competitor.prepared();
    for (const Check& check : checks) {
        // A non-empty competitor sends the check to competitor_checks, which binds a tenth
        // parameter.
        Statement& row = check.competitor.empty() ? insert : insert_competitor;
        // Two checks of a keyword on an engine in the same millisecond (two
        // programs at once) are both kept, the second a millisecond later.
        int code = SQLITE_CONSTRAINT_PRIMARYKEY;
        // Retries only on a primary-key clash, raising the time by one millisecond each try: a
        // clash at t is tried at t+1, then t+2, and so on. After 100 clashes the constraint code
        // is returned.
        for (int later = 0; code == SQLITE_CONSTRAINT_PRIMARYKEY && later < 100; ++later) {
            row.reset();
            row.bind(1, check.time_ms + later);
            row.bind(2, std::string_view(check.user));
            row.bind(3, std::string_view(check.site));
            row.bind(4, std::string_view(check.keyword));
            row.bind(5, std::int64_t{engine_code(check.engine)});
            row.bind(6, std::string_view(check.rank_text));
            row.bind(7, check.position);
            row.bind(8, std::string_view(state_key(check.state)));
            row.bind(9, std::string_view(check.address));
            if (!check.competitor.empty())
                row.bind(10, std::string_view(check.competitor));
            code = row.step();
        }
        // Any other code stops here; checks inserted earlier in this call are not rolled back by
        // this function.
        if (code != SQLITE_DONE)
            return code;
    }
    return SQLITE_DONE;
}

// As in read_check, an unknown engine code or kind key rejects the row after all fields are read.
bool read_event(const Statement& row, AlertEvent* event)
{
    event->time_ms = row.column_integer(0);
    event->keyword = row.column_text(1);
    const std::optional<ranking::Engine> engine = engine_of_code(row.column_integer(2));
    const std::optional<AlertKind> kind = alert_kind_from_key(row.column_text(3));
    event->competitor = row.column_text(4);
    event->from = row.column_text(5);
    event->to = row.column_text(6);
    if (!engine || !kind)
        return false;
    event->engine = *engine;
    event->kind = *kind;
    return true;
}

int insert_events(SqliteDb& db, const std::string& user, const std::string& site,
                  const std::vector<AlertEvent>& events)
{
    // OR IGNORE makes a row that breaks a uniqueness constraint a silent skip, so step still
    // returns SQLITE_DONE.
    Statement insert(db, "INSERT OR IGNORE INTO alert_events (user_name, site, checked_at, "
                         "keyword, engine, kind, competitor, from_text, to_text) VALUES "
                         "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok())
        return insert.prepared();
    for (const AlertEvent& event : events) {
        insert.reset();
        insert.bind(1, std::string_view(user));
        insert.bind(2, std::string_view(site));
        // user and site come from the caller, since events carry neither.
        insert.bind(3, event.time_ms);
        insert.bind(4, std::string_view(event.keyword));
        insert.bind(5, std::int64_t{engine_code(event.engine)});
        insert.bind(6, alert_kind_key(event.kind));
        insert.bind(7, std::string_view(event.competitor));
        insert.bind(8, std::string_view(event.from));
        insert.bind(9, std::string_view(event.to));
        if (const int code = insert.step(); code != SQLITE_DONE)
            return code;
    }
    return SQLITE_DONE;
}

}  // namespace history
