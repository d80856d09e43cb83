// What HistoryStore keeps besides the site's checks: the account's
// competitors and their checks, its alert rules and the alerts raised.
#include "client/ranking/history/check_rows.h"
#include "client/ranking/history/history_store.h"
#include "client/ranking/history/sqlite_db.h"

#include "text/cut.h"

#include <sqlite3.h>

namespace history {

namespace {

// Runs `query` to its end, handing each row to `take`: SQLITE_DONE when
// every row was read.
template <typename Take>
int each_row(Statement& query, Take take)
{
    // A statement that failed to prepare returns its prepare code without being stepped.
    if (!query.ok())
        return query.prepared();
    int code;
    // Stops at the first code that is not a row: `SQLITE_DONE` at the end, anything else an error
    // partway, with rows already handed over kept by the caller.
    while ((code = query.step()) == SQLITE_ROW)
        take(query);
    return code;
}

// Parameters 1 to 3 are the leading key columns `user_name`, `site` and `keyword` shared by
// `checks`, `competitor_checks` and `alert_events`. Each query below binds them this way and
// numbers its own parameters from 4.
void bind_keyword(Statement& query, const std::string& user, const std::string& site,
                  const std::string& keyword)
{
    query.bind(1, std::string_view(user));
    query.bind(2, std::string_view(site));
    query.bind(3, std::string_view(keyword));
}

}  // namespace

std::vector<Check> HistoryStore::recent_checks(const std::string& user, const std::string& site,
                                               const std::string& keyword, ranking::Engine engine,
                                               std::int64_t before_ms, int limit)
{
    std::vector<Check> checks;
    // No error out-parameter is passed, so the caller cannot tell a failed read from an empty
    // history.
    run(
        [&](SqliteDb& db) {
            // Starts empty on each call of the body, so a second call does not add to the rows of
            // a first.
            checks.clear();
            // Descending time with LIMIT gives the newest `limit` checks strictly before
            // `before_ms`, newest first. For example, with checks at 100, 200 and 300, `before_ms`
            // 300 and limit 2, the result is 200 then 100.
            Statement query(db, std::string("SELECT ") + kColumns +
                                    " FROM checks WHERE user_name = ? AND site = ? AND keyword = ?"
                                    " AND checked_at < ? AND engine = ?"
                                    " ORDER BY checked_at DESC LIMIT ?");
            bind_keyword(query, user, site, keyword);
            query.bind(4, before_ms);
            // `engine_code` gives the number stored in the engine column (1 to 3 per the schema).
            query.bind(5, std::int64_t{engine_code(engine)});
            query.bind(6, std::int64_t{limit});
            return each_row(query, [&checks](const Statement& row) {
                Check check;
                // Rows that `read_check` cannot read are dropped rather than failing the whole
                // query.
                if (read_check(row, &check))
                    checks.push_back(std::move(check));
            });
        },
        nullptr);
    return checks;
}

std::vector<Check> HistoryStore::competitor_history(const std::string& user,
                                                    const std::string& site,
                                                    const std::string& keyword, std::string* error)
{
    std::vector<Check> checks;
    run(
        [&](SqliteDb& db) {
            checks.clear();
            // Ordered by time, then engine, then competitor name, so each search's competitor rows
            // come together in a stable order.
            Statement query(db, std::string("SELECT ") + kCompetitorColumns +
                                    " FROM competitor_checks WHERE user_name = ? AND site = ?"
                                    " AND keyword = ? ORDER BY checked_at, engine, competitor");
            bind_keyword(query, user, site, keyword);
            return each_row(query, [&checks](const Statement& row) {
                Check check;
                if (read_check(row, &check, true))
                    checks.push_back(std::move(check));
            });
        },
        error);
    return checks;
}

std::optional<Check>
HistoryStore::last_competitor_result_before(const std::string& user, const std::string& site,
                                            const std::string& keyword, ranking::Engine engine,
                                            const std::string& competitor, std::int64_t before_ms)
{
    std::optional<Check> found;
    run(
        [&](SqliteDb& db) {
            found.reset();
            // Only rows with a result count: 'failed' and 'not_seen' rows are skipped. The answer
            // is this competitor's latest ranked or not-in-top-100 result on this engine before
            // `before_ms`.
            Statement query(db, std::string("SELECT ") + kCompetitorColumns +
                                    " FROM competitor_checks WHERE user_name = ? AND site = ?"
                                    " AND keyword = ? AND checked_at < ? AND engine = ?"
                                    " AND competitor = ? AND state IN ('ranked', 'not_in_top_100')"
                                    " ORDER BY checked_at DESC LIMIT 1");
            bind_keyword(query, user, site, keyword);
            query.bind(4, before_ms);
            query.bind(5, std::int64_t{engine_code(engine)});
            query.bind(6, std::string_view(competitor));
            return each_row(query, [&found](const Statement& row) {
                Check check;
                if (read_check(row, &check, true))
                    found = std::move(check);
            });
        },
        nullptr);
    return found;
}

std::vector<AlertEvent> HistoryStore::keyword_alerts(const std::string& user,
                                                     const std::string& site,
                                                     const std::string& keyword, std::string* error)
{
    std::vector<AlertEvent> events;
    run(
        [&](SqliteDb& db) {
            events.clear();
            // `competitor <> ''` sorts 0 before 1, so within one search the site's own alerts
            // (empty competitor) come before its competitors' alerts, which then follow by name.
            Statement query(
                db,
                std::string("SELECT ") + kEventColumns +
                    " FROM alert_events WHERE user_name = ? AND site = ?"
                    " AND keyword = ? ORDER BY checked_at, engine, competitor <> '', competitor");
            bind_keyword(query, user, site, keyword);
            return each_row(query, [&events](const Statement& row) {
                AlertEvent event;
                if (read_event(row, &event))
                    events.push_back(std::move(event));
            });
        },
        error);
    return events;
}

std::optional<std::vector<std::string>> HistoryStore::competitors(const std::string& site,
                                                                  std::string* error)
{
    std::vector<std::string> sites;
    // `read` is what `run` reports. A site with no settings row reads successfully as an empty
    // list; only a failed `run` gives nothing.
    const bool read = run(
        [&](SqliteDb& db) {
            sites.clear();
            Statement query(db, "SELECT competitors FROM account_settings WHERE site = ?");
            query.bind(1, std::string_view(site));
            return each_row(query, [&sites](const Statement& row) {
                // Stored one site per line; empty pieces are skipped, so an empty column gives no
                // sites.
                for (const std::string& line : text::split(row.column_text(0), "\n"))
                    if (!line.empty())
                        sites.push_back(line);
            });
        },
        error);
    if (!read)
        return std::nullopt;
    return sites;
}

bool HistoryStore::set_competitors(const std::string& site,
                                   const std::vector<std::string>& competitors, std::string* error)
{
    // Joined by newlines with none trailing: {a, b} stores "a\nb", and an empty list stores ''.
    std::string lines;
    for (const std::string& competitor : competitors)
        lines += (lines.empty() ? "" : "\n") + competitor;
    return run(
        [&](SqliteDb& db) {
            // The conflict branch sets only competitors, so an existing row's alert rules survive.
            // A new row takes the column defaults: alerts on, every rule on, `move_places` 5.
            Statement upsert(
                db, "INSERT INTO account_settings (site, competitors) VALUES (?, ?)"
                    " ON CONFLICT (site) DO UPDATE SET competitors = excluded.competitors");
            if (!upsert.ok())
                return upsert.prepared();
            upsert.bind(1, std::string_view(site));
            upsert.bind(2, std::string_view(lines));
            // The step's code is returned as is; `SQLITE_DONE` means the row was written.
            return upsert.step();
        },
        error);
}

std::optional<AlertRules> HistoryStore::alert_rules(const std::string& site, std::string* error)
{
    AlertRules rules;
    const bool read = run(
        [&](SqliteDb& db) {
            // Reset on each call of the body. When the site has no row, `rules` keeps the value
            // `AlertRules{}` gives.
            rules = {};
            Statement query(db, "SELECT alerts_on, top_ten, move_places, top_hundred, failed_twice,"
                                " competitor_ahead FROM account_settings WHERE site = ?");
            query.bind(1, std::string_view(site));
            return each_row(query, [&rules](const Statement& row) {
                rules.enabled = row.column_integer(0) != 0;
                rules.top_ten = row.column_integer(1) != 0;
                // `move_places` is a count of places, with 0 meaning off, so it is read as a
                // number rather than a flag.
                rules.move_places = static_cast<int>(row.column_integer(2));
                rules.top_hundred = row.column_integer(3) != 0;
                rules.failed_twice = row.column_integer(4) != 0;
                rules.competitor_ahead = row.column_integer(5) != 0;
            });
        },
        error);
    if (!read)
        return std::nullopt;
    return rules;
}

bool HistoryStore::set_alert_rules(const std::string& site, const AlertRules& rules,
                                   std::string* error)
{
    return run(
        [&](SqliteDb& db) {
            // Every rule column is written but competitors is not, so a list set by
            // `set_competitors` is kept.
            Statement upsert(db, "INSERT INTO account_settings (site, alerts_on, top_ten,"
                                 " move_places, top_hundred, failed_twice, competitor_ahead)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (site) DO UPDATE SET"
                                 " alerts_on = excluded.alerts_on, top_ten = excluded.top_ten,"
                                 " move_places = excluded.move_places,"
                                 " top_hundred = excluded.top_hundred,"
                                 " failed_twice = excluded.failed_twice,"
                                 " competitor_ahead = excluded.competitor_ahead");
            if (!upsert.ok())
                return upsert.prepared();
            upsert.bind(1, std::string_view(site));
            // Booleans are stored as 0 or 1.
            upsert.bind(2, std::int64_t{rules.enabled});
            upsert.bind(3, std::int64_t{rules.top_ten});
            upsert.bind(4, std::int64_t{rules.move_places});
            upsert.bind(5, std::int64_t{rules.top_hundred});
            upsert.bind(6, std::int64_t{rules.failed_twice});
            upsert.bind(7, std::int64_t{rules.competitor_ahead});
            return upsert.step();
        },
        error);
}

}  // namespace history
