#include "client/ranking/history/history_store.h"

#include "client/ranking/history/schema.h"
#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace history {

namespace fs = std::filesystem;

namespace {

enum class Verdict { Usable, Broken, Unusable };

struct Attempt {
    Verdict verdict = Verdict::Unusable;
    std::string why;
};

bool damaged(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt failed_with(int code, const SqliteDb& db)
{
    const std::string why = db.is_open() ? db.message() : std::string(sqlite3_errstr(code));
    return {damaged(code) ? Verdict::Broken : Verdict::Unusable, why};
}

// Brings the file to the latest layout. Another process may be doing the
// same: the immediate transaction lets one of them in at a time, and each
// reads the version again once inside.
Attempt migrate(SqliteDb& db)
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
    if (*id == 0) {
        code = db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
        if (code != SQLITE_OK)
            return rollback(code);
    }
    for (const SchemaStep& step : schema_steps()) {
        if (step.version <= *version)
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

    if (*id != kApplicationId && !(*id == 0 && *objects == 0))
        return refuse({Verdict::Broken, "not a rank history"});
    if (*version > latest_schema_version())
        return refuse({Verdict::Unusable, "written by a later version of Varnel"});
    if (*version >= 1 && !has_checks_table(db, &code))
        return refuse(code == SQLITE_OK ? Attempt{Verdict::Broken, "the table of checks is missing"}
                                        : failed_with(code, db));
    db.exec("COMMIT");
    return {std::nullopt, *version < latest_schema_version() || *id == 0};
}

// Looks at the file before changing anything in it: a file that is not a
// history of ours is moved aside exactly as it was found.
Attempt try_open(SqliteDb& db, const std::string& path)
{
    int code = db.open(path, true, kBusyTimeoutMs);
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
        const Attempt migrated = migrate(db);
        if (migrated.verdict != Verdict::Usable)
            return migrated;
    }
    return {Verdict::Usable, {}};
}

std::string compact_utc(std::int64_t time_ms)
{
    std::string text = utc_time_text(time_ms);  // 2024-05-12T02:15:00Z
    std::string out;
    for (char c : text) {
        if (c == 'T')
            out += '-';
        else if (c >= '0' && c <= '9')
            out += c;
    }
    return out;  // 20240512-021500
}

// Renames the file and its write-ahead log out of the way; the shared-memory
// index belongs to no one once the file is gone. Returns the new name.
std::string move_aside(const std::string& path, std::int64_t time_ms, std::string* error)
{
    const std::string base = path + ".broken-" + compact_utc(time_ms);
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        *error = "cannot move " + path + " aside: " + ec.message();
        return {};
    }
    if (fs::exists(path + "-wal", ec))
        fs::rename(path + "-wal", target + "-wal", ec);
    fs::remove(path + "-shm", ec);
    return target;
}

const char* state_key(ranking::RankState state)
{
    switch (state) {
    case ranking::RankState::Ranked: return "ranked";
    case ranking::RankState::NotInTop100: return "not_in_top_100";
    case ranking::RankState::Failed: return "failed";
    case ranking::RankState::NotQueried: break;
    }
    return "";
}

ranking::RankState state_of(const std::string& key)
{
    if (key == "ranked")
        return ranking::RankState::Ranked;
    if (key == "not_in_top_100")
        return ranking::RankState::NotInTop100;
    if (key == "failed")
        return ranking::RankState::Failed;
    return ranking::RankState::NotQueried;
}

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

constexpr const char* kColumns =
    "checked_at, user_name, site, keyword, engine, rank_text, position, state, address";

// A row of the columns above; false for a row no client of ours wrote.
bool read_check(const Statement& row, Check* check)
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
    if (!engine || check->state == ranking::RankState::NotQueried)
        return false;
    check->engine = *engine;
    return true;
}

bool insert_checks(SqliteDb& db, const std::vector<Check>& checks)
{
    Statement insert(db, std::string("INSERT INTO checks (") + kColumns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok())
        return false;
    for (const Check& check : checks) {
        // Two checks of a keyword on an engine in the same millisecond (two
        // programs at once) are both kept, the second a millisecond later.
        int code = SQLITE_CONSTRAINT_PRIMARYKEY;
        for (int later = 0; code == SQLITE_CONSTRAINT_PRIMARYKEY && later < 100; ++later) {
            insert.reset();
            insert.bind(1, check.time_ms + later);
            insert.bind(2, std::string_view(check.user));
            insert.bind(3, std::string_view(check.site));
            insert.bind(4, std::string_view(check.keyword));
            insert.bind(5, std::int64_t{engine_code(check.engine)});
            insert.bind(6, std::string_view(check.rank_text));
            insert.bind(7, check.position);
            insert.bind(8, std::string_view(state_key(check.state)));
            insert.bind(9, std::string_view(check.address));
            code = insert.step();
        }
        if (code != SQLITE_DONE)
            return false;
    }
    return true;
}

}  // namespace

std::string history_file(const std::string& config_dir)
{
    return config_dir + "/history.sqlite";
}

HistoryStore::HistoryStore(std::string path, std::unique_ptr<SqliteDb> db)
    : m_path(std::move(path)), m_db(std::move(db))
{
}

HistoryStore::~HistoryStore() = default;

OpenedStore HistoryStore::open(const std::string& path, const Clock& clock)
{
    OpenedStore opened;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        // The per-user folder holds the credentials' neighbours: ours alone.
        fs::permissions(folder, fs::perms::owner_all, ec);
    }

    auto db = std::make_unique<SqliteDb>();
    Attempt attempt = try_open(*db, path);
    if (attempt.verdict == Verdict::Broken) {
        db->close();
        std::string error;
        const std::string moved = move_aside(path, clock ? clock() : utc_now_ms(), &error);
        if (moved.empty()) {
            opened.error = error;
            return opened;
        }
        opened.notice =
            "排名历史文件无法读取（" + attempt.why + "），已改名为 " + moved + "，并重新开始记录。";
        attempt = try_open(*db, path);
    }
    if (attempt.verdict != Verdict::Usable) {
        opened.error = "rank history " + path + ": " + attempt.why;
        return opened;
    }
    opened.store.reset(new HistoryStore(path, std::move(db)));
    return opened;
}

bool HistoryStore::add(const std::vector<Check>& checks, std::string* error)
{
    std::lock_guard lock(m_mutex);
    if (m_db->exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        if (error)
            *error = m_db->message();
        return false;
    }
    bool ok = insert_checks(*m_db, checks) && m_db->exec("COMMIT") == SQLITE_OK;
    if (!ok) {
        if (error)
            *error = m_db->message();
        m_db->exec("ROLLBACK");
    }
    return ok;
}

std::vector<Check> HistoryStore::keyword_history(const std::string& user, const std::string& site,
                                                 const std::string& keyword, std::string* error)
{
    std::lock_guard lock(m_mutex);
    std::vector<Check> checks;
    Statement query(*m_db, std::string("SELECT ") + kColumns +
                               " FROM checks WHERE user_name = ? AND site = ? AND keyword = ?"
                               " ORDER BY checked_at, engine");
    if (!query.ok()) {
        if (error)
            *error = m_db->message();
        return checks;
    }
    query.bind(1, std::string_view(user));
    query.bind(2, std::string_view(site));
    query.bind(3, std::string_view(keyword));
    int code;
    while ((code = query.step()) == SQLITE_ROW) {
        Check check;
        if (read_check(query, &check))
            checks.push_back(std::move(check));
    }
    if (code != SQLITE_DONE && error)
        *error = m_db->message();
    return checks;
}

std::optional<Check> HistoryStore::last_result_before(const std::string& user,
                                                      const std::string& site,
                                                      const std::string& keyword,
                                                      ranking::Engine engine,
                                                      std::int64_t before_ms)
{
    std::lock_guard lock(m_mutex);
    Statement query(*m_db, std::string("SELECT ") + kColumns +
                               " FROM checks WHERE user_name = ? AND site = ? AND keyword = ?"
                               " AND checked_at < ? AND engine = ? AND state <> 'failed'"
                               " ORDER BY checked_at DESC LIMIT 1");
    if (!query.ok())
        return std::nullopt;
    query.bind(1, std::string_view(user));
    query.bind(2, std::string_view(site));
    query.bind(3, std::string_view(keyword));
    query.bind(4, before_ms);
    query.bind(5, std::int64_t{engine_code(engine)});
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    Check check;
    if (!read_check(query, &check))
        return std::nullopt;
    return check;
}

}  // namespace history
