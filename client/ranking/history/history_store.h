#pragma once
// The rank history: every finished look-up, kept in history.sqlite in the
// per-user folder. SQLite in WAL mode with a busy timeout, so the client and
// varnel-rank may write at the same time and readers never wait for a
// writer. One HistoryStore is one connection: give each thread its own.

#include "client/ranking/history/alerts.h"
#include "client/ranking/history/check.h"
#include "client/ranking/history/file_identity.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace history {

class SqliteDb;

// history.sqlite in `config_dir`.
std::string history_file(const std::string& config_dir);

// How long a write waits for another writer before it counts as failed.
inline constexpr int kBusyTimeoutMs = 5000;

class HistoryStore;

struct OpenedStore {
    std::unique_ptr<HistoryStore> store;  // empty when the history cannot be used
    std::string error;                    // why not
    // Set when a file that was not a readable history of ours was moved
    // aside and a fresh one started: tell the user once.
    std::string notice;
    std::string moved_to;  // where that file went
};

class HistoryStore {
public:
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens the file, creating it (and its folder) when missing and bringing
    // an older layout forward. A damaged file, or one that is not ours, is
    // renamed to "<file>.broken-<UTC time>" and replaced by a fresh one. A
    // file from a later version of the client is left alone and not used.
    static OpenedStore open(const std::string& path, const Clock& clock = utc_now_ms);

    const std::string& path() const { return m_path; }

    // Adds the checks in one transaction: all of them or none.
    bool add(const std::vector<Check>& checks, std::string* error = nullptr);
    // The same with the alerts they raised for the account of `user` and
    // `site`; an alert stored already is not stored twice.
    bool add(const std::vector<Check>& checks, const std::string& user, const std::string& site,
             const std::vector<AlertEvent>& events, std::string* error = nullptr);

    // Every check of a keyword, oldest first.
    std::vector<Check> keyword_history(const std::string& user, const std::string& site,
                                       const std::string& keyword, std::string* error = nullptr);
    // The latest check of a keyword on an engine made before `before_ms`
    // that had a result (a failed query says nothing about the position).
    std::optional<Check> last_result_before(const std::string& user, const std::string& site,
                                            const std::string& keyword, ranking::Engine engine,
                                            std::int64_t before_ms);

    // The latest checks of a keyword on an engine made before `before_ms`,
    // of any state, newest first, at most `limit`.
    std::vector<Check> recent_checks(const std::string& user, const std::string& site,
                                     const std::string& keyword, ranking::Engine engine,
                                     std::int64_t before_ms, int limit);

    // Every competitor check of a keyword, oldest first.
    std::vector<Check> competitor_history(const std::string& user, const std::string& site,
                                          const std::string& keyword, std::string* error = nullptr);
    // A competitor's latest check with a result before `before_ms`.
    std::optional<Check>
    last_competitor_result_before(const std::string& user, const std::string& site,
                                  const std::string& keyword, ranking::Engine engine,
                                  const std::string& competitor, std::int64_t before_ms);
    // The alerts the searches of a keyword raised, oldest first; of one
    // check, the site's before its competitors'.
    std::vector<AlertEvent> keyword_alerts(const std::string& user, const std::string& site,
                                           const std::string& keyword,
                                           std::string* error = nullptr);

    // The account's competitor sites, in their order; nothing when none.
    std::optional<std::vector<std::string>> competitors(const std::string& site,
                                                        std::string* error = nullptr);
    bool set_competitors(const std::string& site, const std::vector<std::string>& competitors,
                         std::string* error = nullptr);
    // The account's alert rules: the defaults until some are saved.
    std::optional<AlertRules> alert_rules(const std::string& site, std::string* error = nullptr);
    bool set_alert_rules(const std::string& site, const AlertRules& rules,
                         std::string* error = nullptr);

    // Damage can show in any statement (a page of the file overwritten
    // shows only when it is read): the file is then moved aside and a fresh
    // one started, and the statement runs again on it. A file another
    // program moved aside is followed the same way. The notice to give the
    // user about it, once; empty when there is none.
    std::string take_notice();
    // Where the file went the last time it was moved aside; empty when not.
    std::string moved_to() const;

private:
    struct Opening;
    HistoryStore(std::string path, std::unique_ptr<SqliteDb> db, Clock clock,
                 FileIdentity identity);

    static Opening open_locked(SqliteDb& db, const std::string& path, const Clock& clock);
    // Whether the connection is open on the file the name stands for;
    // reopens when not.
    bool current(std::string* error);
    bool reopen(bool found_damaged, const std::string& why, std::string* error);
    int insert(const std::vector<Check>& checks, const std::string& user, const std::string& site,
               const std::vector<AlertEvent>& events);
    // Runs `statement` (SQLITE_OK or SQLITE_DONE when it succeeded) on the
    // connection, under the rule for damage above: false when it failed.
    bool run(const std::function<int(SqliteDb& db)>& statement, std::string* error);
    void close();

    std::string m_path;
    std::unique_ptr<SqliteDb> m_db;
    Clock m_clock;
    FileIdentity m_identity;
    std::string m_message;
    std::string m_notice;
    std::string m_moved_to;
    mutable std::mutex m_mutex;
};

}  // namespace history
