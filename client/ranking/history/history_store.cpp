#include "client/ranking/history/history_store.h"

#include "client/ranking/history/history_lock.h"
#include "client/ranking/history/history_open.h"
#include "client/ranking/history/move_aside.h"
#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace history {

namespace fs = std::filesystem;

namespace {

std::string moved_notice(const std::string& why, const std::string& moved)
{
    std::string text = "排名历史文件无法读取";
    if (!why.empty())
        text += "（" + why + "）";
    return text + "，已改名为 " + moved + "，并重新开始记录。";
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

// SQLITE_DONE when every check went in.
int insert_checks(SqliteDb& db, const std::vector<Check>& checks)
{
    Statement insert(db, std::string("INSERT INTO checks (") + kColumns +
                             ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok())
        return insert.prepared();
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
            return code;
    }
    return SQLITE_DONE;
}

}  // namespace

std::string history_file(const std::string& config_dir)
{
    return config_dir + "/history.sqlite";
}

struct HistoryStore::Opening {
    Attempt attempt;
    std::string notice;
    std::string moved;
};

HistoryStore::HistoryStore(std::string path, std::unique_ptr<SqliteDb> db, Clock clock,
                           FileIdentity identity)
    : m_path(std::move(path)), m_db(std::move(db)), m_clock(std::move(clock)), m_identity(identity)
{
}

HistoryStore::~HistoryStore()
{
    close();
}

HistoryStore::Opening HistoryStore::open_locked(SqliteDb& db, const std::string& path,
                                                const Clock& clock)
{
    Opening opening;
    opening.attempt = try_open(db, path, kBusyTimeoutMs);
    if (opening.attempt.verdict != Verdict::Broken)
        return opening;
    // Under the lock nobody else can have moved it since it was judged.
    db.close();
    std::string error;
    opening.moved = move_aside(path, clock(), &error);
    if (opening.moved.empty()) {
        opening.attempt = {Verdict::Unusable, error};
        return opening;
    }
    opening.notice = moved_notice(opening.attempt.why, opening.moved);
    opening.attempt = try_open(db, path, kBusyTimeoutMs);
    return opening;
}

OpenedStore HistoryStore::open(const std::string& path, const Clock& clock)
{
    OpenedStore opened;
    const Clock now = clock ? clock : Clock(utc_now_ms);
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        // The per-user folder holds the credentials' neighbours: ours alone.
        fs::permissions(folder, fs::perms::owner_all, ec);
    }

    const HistoryLock lock(path);
    if (lock.busy()) {
        opened.error = "rank history " + path + ": another program holds " + lock_file_of(path);
        return opened;
    }
    auto db = std::make_unique<SqliteDb>();
    const Opening opening = open_locked(*db, path, now);
    opened.notice = opening.notice;
    opened.moved_to = opening.moved;
    const std::optional<FileIdentity> identity = identity_of(path);
    if (opening.attempt.verdict != Verdict::Usable || !identity) {
        opened.error = "rank history " + path + ": " +
                       (opening.attempt.why.empty() ? "cannot be read" : opening.attempt.why);
        return opened;
    }
    opened.store.reset(new HistoryStore(path, std::move(db), now, *identity));
    return opened;
}

void HistoryStore::close()
{
    if (!m_db || !m_db->is_open())
        return;
    // Closing need not wait long: without the lock the files are left as
    // they are, which is always safe.
    const HistoryLock lock(m_path, kCloseWaitMs);
    if (!lock.busy() && identity_of(m_path) == m_identity)
        m_db->close();
    else
        m_db->close_leaving_files();
}

bool HistoryStore::current(std::string* error)
{
    if (m_db->is_open() && identity_of(m_path) == m_identity)
        return true;
    return reopen(false, {}, error);
}

bool HistoryStore::reopen(bool found_damaged, const std::string& why, std::string* error)
{
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    const HistoryLock lock(m_path);
    if (lock.busy())
        return fail("another program holds " + lock_file_of(m_path));
    const bool still_ours = identity_of(m_path) == m_identity;
    if (still_ours && found_damaged) {
        m_db->close();
        std::string move_error;
        const std::string moved = move_aside(m_path, m_clock(), &move_error);
        if (moved.empty())
            return fail(move_error);
        m_notice = moved_notice(why, moved);
        m_moved_to = moved;
    } else if (still_ours) {
        m_db->close();
    } else {
        // Another program moved the file aside (or it was removed): the
        // names are no longer this connection's to touch.
        m_db->close_leaving_files();
        const std::string moved = moved_name_of(m_path, m_identity);
        if (!moved.empty()) {
            m_notice = moved_notice({}, moved);
            m_moved_to = moved;
        }
    }
    const Opening opening = open_locked(*m_db, m_path, m_clock);
    if (!opening.notice.empty()) {
        m_notice = opening.notice;
        m_moved_to = opening.moved;
    }
    const std::optional<FileIdentity> identity = identity_of(m_path);
    if (opening.attempt.verdict != Verdict::Usable || !identity) {
        m_db->close();
        return fail("rank history " + m_path + ": " + opening.attempt.why);
    }
    m_identity = *identity;
    return true;
}

std::string HistoryStore::take_notice()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_notice, {});
}

std::string HistoryStore::moved_to() const
{
    std::lock_guard lock(m_mutex);
    return m_moved_to;
}

int HistoryStore::insert(const std::vector<Check>& checks)
{
    int code = m_db->exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK)
        return code;
    code = insert_checks(*m_db, checks);
    if (code == SQLITE_DONE)
        code = m_db->exec("COMMIT");
    if (code != SQLITE_OK) {
        const int failed = code;
        m_message = m_db->message();
        m_db->exec("ROLLBACK");
        return failed;
    }
    return SQLITE_OK;
}

bool HistoryStore::add(const std::vector<Check>& checks, std::string* error)
{
    std::lock_guard lock(m_mutex);
    // A damaged file is moved aside and the checks go into the fresh one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current(error))
            return false;
        const int code = insert(checks);
        if (code == SQLITE_OK)
            return true;
        if (error)
            *error = m_message;
        if (!damaged(code) || !reopen(true, m_message, error))
            return false;
    }
    return false;
}

std::vector<Check> HistoryStore::keyword_history(const std::string& user, const std::string& site,
                                                 const std::string& keyword, std::string* error)
{
    std::lock_guard lock(m_mutex);
    std::vector<Check> checks;
    for (int attempt = 0; attempt < 2; ++attempt) {
        checks.clear();
        if (!current(error))
            return checks;
        Statement query(*m_db, std::string("SELECT ") + kColumns +
                                   " FROM checks WHERE user_name = ? AND site = ? AND keyword = ?"
                                   " ORDER BY checked_at, engine");
        int code = query.prepared();
        if (query.ok()) {
            query.bind(1, std::string_view(user));
            query.bind(2, std::string_view(site));
            query.bind(3, std::string_view(keyword));
            while ((code = query.step()) == SQLITE_ROW) {
                Check check;
                if (read_check(query, &check))
                    checks.push_back(std::move(check));
            }
        }
        if (code == SQLITE_DONE)
            return checks;
        const std::string message = m_db->message();
        if (error)
            *error = message;
        // Part of a damaged file is no history: it goes aside whole.
        if (!damaged(code))
            return checks;
        if (!reopen(true, message, error))
            return {};
    }
    return checks;
}

std::optional<Check> HistoryStore::last_result_before(const std::string& user,
                                                      const std::string& site,
                                                      const std::string& keyword,
                                                      ranking::Engine engine,
                                                      std::int64_t before_ms)
{
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current(nullptr))
            return std::nullopt;
        Statement query(*m_db, std::string("SELECT ") + kColumns +
                                   " FROM checks WHERE user_name = ? AND site = ? AND keyword = ?"
                                   " AND checked_at < ? AND engine = ? AND state <> 'failed'"
                                   " ORDER BY checked_at DESC LIMIT 1");
        int code = query.prepared();
        if (query.ok()) {
            query.bind(1, std::string_view(user));
            query.bind(2, std::string_view(site));
            query.bind(3, std::string_view(keyword));
            query.bind(4, before_ms);
            query.bind(5, std::int64_t{engine_code(engine)});
            code = query.step();
        }
        if (code == SQLITE_ROW) {
            Check check;
            if (!read_check(query, &check))
                return std::nullopt;
            return check;
        }
        if (!damaged(code) || !reopen(true, m_db->message(), nullptr))
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace history
