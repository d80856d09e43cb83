#include "client/ranking/history/history_open.h"

#include "client/ranking/history/layout_match.h"
#include "client/ranking/history/schema.h"
#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace history {

bool damaged(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt failed_with(int code, const SqliteDb& db)
{
    std::string why = db.is_open() ? db.message() : std::string();
    // A handle that failed to open may hold no message of its own.
    if (why.empty())
        why = sqlite3_errstr(code);
    return {damaged(code) ? Verdict::Broken : Verdict::Unusable, why};
}

namespace {

// Brings the file to the latest layout. Another process may be doing the
// same: the immediate transaction lets one of them in at a time, and each
// reads the version again once inside.
Attempt migrate(SqliteDb& db, std::optional<int> layout)
{
    int code = db.exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK)
        return failed_with(code, db);
    auto rollback = [&db](int failed) {
        const Attempt attempt = failed_with(failed, db);
        db.exec("ROLLBACK");
        return attempt;
    };
    const std::optional<std::int64_t> id = db.integer("PRAGMA application_id", &code);
    if (!id)
        return rollback(code);
    const std::optional<std::int64_t> version = db.integer("PRAGMA user_version", &code);
    if (!version)
        return rollback(code);
    std::int64_t applied = *version;
    if (*id == 0) {
        code = db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
        if (code != SQLITE_OK)
            return rollback(code);
        // A restored dump holds the tables of its version, marks aside.
        if (layout && applied == 0)
            applied = *layout;
    }
    for (const SchemaStep& step : schema_steps()) {
        if (step.version <= applied)
            continue;
        code = db.exec(step.sql);
        if (code != SQLITE_OK)
            return rollback(code);
    }
    code = db.exec(("PRAGMA user_version = " + std::to_string(latest_schema_version())).c_str());
    if (code != SQLITE_OK)
        return rollback(code);
    code = db.exec("COMMIT");
    if (code != SQLITE_OK)
        return rollback(code);
    return {Verdict::Usable, {}};
}

bool has_checks_table(SqliteDb& db, int* code)
{
    const std::optional<std::int64_t> tables = db.integer(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'checks'", code);
    return tables && *tables > 0;
}

// What the header says, read in one snapshot: another program creating the
// history at this moment must not make it look half made (and so foreign).
struct Header {
    std::optional<Attempt> refused;  // why the file cannot be used as it is
    bool needs_migration = false;
    std::optional<int> layout = std::nullopt;  // the version of an unmarked file's tables
};

Header read_header(SqliteDb& db)
{
    int code = db.exec("BEGIN");
    if (code != SQLITE_OK)
        return {failed_with(code, db)};
    auto refuse = [&db](Attempt attempt) {
        db.exec("COMMIT");
        return Header{std::move(attempt)};
    };
    // Reading the header is where a file that is not a database shows it.
    const std::optional<std::int64_t> id = db.integer("PRAGMA application_id", &code);
    if (!id)
        return refuse(failed_with(code, db));
    const std::optional<std::int64_t> version = db.integer("PRAGMA user_version", &code);
    if (!version)
        return refuse(failed_with(code, db));
    const std::optional<std::int64_t> objects =
        db.integer("SELECT count(*) FROM sqlite_schema", &code);
    if (!objects)
        return refuse(failed_with(code, db));

    std::optional<int> layout;
    if (*id == 0 && *objects > 0) {
        layout = matching_layout(db);
        if (!layout)
            return refuse({Verdict::Broken, "not a rank history"});
    } else if (*id != kApplicationId && *id != 0) {
        return refuse({Verdict::Broken, "not a rank history"});
    }
    if (*version > latest_schema_version())
        return refuse({Verdict::Unusable, "written by a later version of Varnel"});
    if (*version >= 1 && !has_checks_table(db, &code))
        return refuse(code == SQLITE_OK ? Attempt{Verdict::Broken, "the table of checks is missing"}
                                        : failed_with(code, db));
    db.exec("COMMIT");
    return {std::nullopt, *version < latest_schema_version() || *id == 0, layout};
}

}  // namespace

// Looks at the file before changing anything in it: a file that is not a
// history of ours is moved aside exactly as it was found.
Attempt try_open(SqliteDb& db, const std::string& path, int busy_ms)
{
    int code = db.open(path, true, busy_ms);
    if (code != SQLITE_OK)
        return failed_with(code, db);

    const Header header = read_header(db);
    if (header.refused)
        return *header.refused;

    // Both may fail in a folder we may not write; reading still works then,
    // and a write reports its own failure.
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = NORMAL");

    if (header.needs_migration) {
        const Attempt migrated = migrate(db, header.layout);
        if (migrated.verdict != Verdict::Usable)
            return migrated;
    }
    return {Verdict::Usable, {}};
}

}  // namespace history
