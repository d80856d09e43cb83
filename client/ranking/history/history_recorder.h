#pragma once
// Remembers the look-ups of a search job in the rank history: each look-up
// is stamped when it arrives, a keyword's look-ups are written together in
// one transaction once the keyword is done. The writes run on the thread
// that finishes the keyword (the job's), on a connection of the recorder's
// own, opened at the first write.
//
// Writing never stops the search: a failure (full disk, a folder that may
// not be written, another writer holding the file too long) is reported
// once and the job goes on; `finish` tries the keywords that failed once
// more at the end.

#include "client/ranking/history/alerts.h"
#include "client/ranking/history/check.h"
#include "client/ranking/lookup.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace history {

class HistoryStore;

class HistoryRecorder final : public ranking::LookupRecorder {
public:
    // Called with a text the user should read: the first failure, the
    // outcome of the retry, and the notice when a broken file was moved
    // aside. May be called on any thread.
    using Report = std::function<void(const std::string& text)>;

    HistoryRecorder(std::string path, std::string user, std::string site, Report report = {},
                    Clock clock = utc_now_ms);
    ~HistoryRecorder() override;

    // Takes the notice of a damaged file moved aside, with its new name,
    // instead of `report`. Set before the job starts.
    using MovedReport = std::function<void(const std::string& notice, const std::string& moved_to)>;
    void on_moved_aside(MovedReport tell) { m_tell_moved = std::move(tell); }

    void record(const ranking::Lookup& lookup) override;
    void keyword_done(const std::string& keyword) override;
    // Writes whatever is still waiting (a job that ended in the middle).
    void flush();
    // Flushes, then writes once more each keyword whose write failed.
    void finish();

    // The alerts the stored checks raised, in the order they were stored;
    // each once, however often a keyword's write was tried.
    std::vector<AlertEvent> alerts() const;

    int written() const;   // checks stored so far
    int failures() const;  // writes that failed
    int unsaved() const;   // keywords whose checks are not stored (yet)
    // Whether a damaged file was moved aside while recording.
    bool moved_aside() const;

private:
    // False when the checks could not be stored.
    bool store(const std::vector<Check>& checks, std::string* error);
    // What the checks change against the history before them, under the
    // account's rules (read from the store once).
    std::vector<AlertEvent> evaluate(const std::vector<Check>& checks);
    void write(std::vector<Check> checks);
    void report(const std::string& text);
    void log_failure(const std::vector<Check>& checks, const std::string& error) const;
    void moved(const std::string& notice, const std::string& moved_to);

    const std::string m_path;
    const std::string m_user;
    const std::string m_site;
    const Report m_report;
    const Clock m_clock;
    MovedReport m_tell_moved;

    mutable std::mutex m_pending_mutex;
    std::map<std::string, std::vector<Check>> m_pending;  // keyword -> its look-ups

    mutable std::mutex m_write_mutex;
    std::unique_ptr<HistoryStore> m_store;
    bool m_reported_failure = false;
    bool m_moved_aside = false;
    int m_written = 0;
    int m_failures = 0;
    std::vector<std::vector<Check>> m_unsaved;  // keyword by keyword
    std::optional<AlertRules> m_rules;
    std::vector<AlertEvent> m_alerts;
};

}  // namespace history
