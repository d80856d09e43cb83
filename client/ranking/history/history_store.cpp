/*
 * Keeps one SQLite connection on the history file and checks, before each statement, that the name
 * still points at the file it opened. open prepares the folder, takes the HistoryLock and lets
 * open_locked judge the file; a broken file is moved aside and a fresh one started, and the file's
 * FileIdentity is kept. Statements run under m_mutex after current reopens a file that was
 * replaced or removed. On a damage code, reopen moves the file aside and the statement is tried
 * once more. Notices of a move wait in m_notice until take_notice.
 */
#include "client/ranking/history/history_store.h"

#include "client/ranking/history/check_rows.h"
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

// The reason appears in brackets only when there is one.
std::string moved_notice(const std::string& why, const std::string& moved)
{
    std::string text = "排名历史文件无法读取";
    if (!why.empty())
        text += "（" + why + "）";
    return text + "，已改名为 " + moved + "，并重新开始记录。";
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

// The caller holds the HistoryLock. Usable and Unusable files are returned as judged. A broken
// file is closed before it is renamed, then opened afresh, and the verdict of that second open is
// returned together with the notice. If the rename fails, the result is Unusable with the rename's
// error and no notice.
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
    // An empty Clock falls back to utc_now_ms, so moved files can always be stamped.
    const Clock now = clock ? clock : Clock(utc_now_ms);
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // Errors land in ec and are not checked. Only a missing folder is created and restricted to
    // its owner; an existing folder keeps its permissions.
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
    // The identity is kept so current can later tell when the name points at another file. Without
    // an identity, no store is made.
    const std::optional<FileIdentity> identity = identity_of(path);
    if (opening.attempt.verdict != Verdict::Usable || !identity) {
        opened.error = "rank history " + path + ": " +
                       (opening.attempt.why.empty() ? "cannot be read" : opening.attempt.why);
        return opened;
    }
    // reset with new is used because the constructor is private and make_unique could not call it.
    opened.store.reset(new HistoryStore(path, std::move(db), now, *identity));
    return opened;
}

// The files are closed normally only when the lock is free and the name still points at the same
// file. Otherwise the connection is closed leaving them, so a file another program moved or is
// using is not touched.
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

// No HistoryLock on this fast path: an open connection whose file keeps the same identity is used
// as it is.
bool HistoryStore::current(std::string* error)
{
    if (m_db->is_open() && identity_of(m_path) == m_identity)
        return true;
    return reopen(false, {}, error);
}

// Under the lock there are three cases. Our file found damaged is closed and moved aside. Our file
// that is not damaged is just closed. A file no longer ours is left alone, with a notice when
// moved_name_of finds where it went. open_locked then opens the name again, and any notice of its
// own replaces the earlier one.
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
        // The connection is closed on failure, so the next current tries to reopen it.
        return fail("rank history " + m_path + ": " + opening.attempt.why);
    }
    m_identity = *identity;
    return true;
}

// Exchanging with an empty string hands out each notice once.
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

// BEGIN IMMEDIATE takes the write lock before any row is written. The inserts succeed with
// SQLITE_DONE and COMMIT with SQLITE_OK. Any other code at any step rolls everything back and is
// returned.
int HistoryStore::insert(const std::vector<Check>& checks, const std::string& user,
                         const std::string& site, const std::vector<AlertEvent>& events)
{
    int code = m_db->exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK)
        return code;
    code = insert_checks(*m_db, checks);
    if (code == SQLITE_DONE && !events.empty())
        code = insert_events(*m_db, user, site, events);
    if (code == SQLITE_DONE)
        code = m_db->exec("COMMIT");
    if (code != SQLITE_OK) {
        // The message is saved before ROLLBACK, which could replace it.
        const int failed = code;
        m_message = m_db->message();
        m_db->exec("ROLLBACK");
        return failed;
    }
    return SQLITE_OK;
}

// With no events, no alert rows are inserted.
bool HistoryStore::add(const std::vector<Check>& checks, std::string* error)
{
    return add(checks, {}, {}, {}, error);
}

// At most two inserts. A damage code on the first moves the file aside through reopen, and the
// checks go into the fresh file. Any other failure, or a failed reopen, returns false with the
// message in error.
bool HistoryStore::add(const std::vector<Check>& checks, const std::string& user,
                       const std::string& site, const std::vector<AlertEvent>& events,
                       std::string* error)
{
    std::lock_guard lock(m_mutex);
    // A damaged file is moved aside and the checks go into the fresh one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current(error))
            return false;
        const int code = insert(checks, user, site, events);
        if (code == SQLITE_OK)
            return true;
        if (error)
            *error = m_message;
        if (!damaged(code) || !reopen(true, m_message, error))
            return false;
    }
    return false;
}

// Rows read_check cannot read are skipped. After a damage code, what was read is discarded when
// checks is cleared for the next attempt. Other failures return the rows read before the error.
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

// No error is passed out. When no row matches, the step ends with SQLITE_DONE, which is not a
// damage code, so the result is nullopt without a reopen.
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

// The callback runs on the current connection and counts SQLITE_OK or SQLITE_DONE as success. A
// damage code moves the file aside and runs the callback once more.
bool HistoryStore::run(const std::function<int(SqliteDb& db)>& statement, std::string* error)
{
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current(error))
            return false;
        const int code = statement(*m_db);
        if (code == SQLITE_OK || code == SQLITE_DONE)
            return true;
        const std::string message = m_db->message();
        if (error)
            *error = message;
        if (!damaged(code) || !reopen(true, message, error))
            return false;
    }
    return false;
}

}  // namespace history
