/*
 * Collects each look-up's checks in memory, grouped by keyword, and writes a keyword's batch to
 * the history store when the keyword is done, when flushed, or when retried at the end. Two
 * mutexes split the work. m_pending_mutex guards only the keyword map and is held just long enough
 * to move vectors in or out, so look-ups keep arriving during a write. m_write_mutex serialises
 * every write and guards the lazily opened store, the counters, the failed batches and the alerts.
 * Batches that fail wait in m_unsaved until finish tries them again.
 */
#include "client/ranking/history/history_recorder.h"

#include "client/ranking/history/history_store.h"
#include "platform/log.h"

#include <algorithm>

namespace history {

namespace {
constexpr std::string_view kLogCategory = "varnel.history";
}

HistoryRecorder::HistoryRecorder(std::string path, std::string user, std::string site,
                                 Report report, Clock clock)
    : m_path(std::move(path)), m_user(std::move(user)), m_site(std::move(site)),
      m_report(std::move(report)), m_clock(clock ? std::move(clock) : Clock(utc_now_ms))
{
}

HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::record(const ranking::Lookup& lookup)
{
    // Look-ups whose rank was never queried leave no trace. check_of may also decline a look-up,
    // and then its competitors are dropped too.
    if (ranking::read_rank(lookup.engine, lookup.result.rank).state ==
        ranking::RankState::NotQueried)
        return;
    const std::int64_t now = m_clock();
    std::optional<Check> check = check_of(lookup, m_user, m_site, now);
    if (!check)
        return;
    // These are built before the lock is taken, so the mutex is held only to append. The site's
    // check goes in ahead of its competitors'.
    std::vector<Check> competitors = competitor_checks_of(lookup, m_user, m_site, now);
    std::lock_guard lock(m_pending_mutex);
    std::vector<Check>& pending = m_pending[lookup.keyword];
    pending.push_back(std::move(*check));
    for (Check& competitor : competitors)
        pending.push_back(std::move(competitor));
}

// The batch is moved out under the lock and written after the lock is released, so other keywords'
// look-ups are not held up. A keyword with nothing pending, or one already flushed, writes
// nothing.
void HistoryRecorder::keyword_done(const std::string& keyword)
{
    std::vector<Check> checks;
    {
        std::lock_guard lock(m_pending_mutex);
        const auto it = m_pending.find(keyword);
        if (it == m_pending.end())
            return;
        checks = std::move(it->second);
        m_pending.erase(it);
    }
    write(std::move(checks));
}

void HistoryRecorder::flush()
{
    std::map<std::string, std::vector<Check>> pending;
    {
        std::lock_guard lock(m_pending_mutex);
        // Swapping takes every pending keyword at once. Each keyword is then written as its own
        // batch, in the map's key order, so one keyword's failure leaves the others stored.
        pending.swap(m_pending);
    }
    for (auto& [keyword, checks] : pending)
        write(std::move(checks));
}

// This calls store directly rather than write, so a retry that fails again is neither counted in
// m_failures nor reported as a first failure; it goes back into m_unsaved. Only the last error is
// reported, next to the count of keywords still unsaved.
void HistoryRecorder::finish()
{
    flush();
    std::lock_guard lock(m_write_mutex);
    if (m_unsaved.empty())
        return;
    std::vector<std::vector<Check>> retry;
    retry.swap(m_unsaved);
    std::string error;
    for (std::vector<Check>& checks : retry) {
        std::string why;
        if (store(checks, &why))
            continue;
        error = why;
        m_unsaved.push_back(std::move(checks));
    }
    if (m_unsaved.empty())
        report("排名历史已在重试后保存。");
    else
        report("排名历史仍有" + std::to_string(m_unsaved.size()) + "个关键词的结果未能保存：" +
               error);
}

int HistoryRecorder::written() const
{
    std::lock_guard lock(m_write_mutex);
    return m_written;
}

int HistoryRecorder::failures() const
{
    std::lock_guard lock(m_write_mutex);
    return m_failures;
}

int HistoryRecorder::unsaved() const
{
    std::lock_guard lock(m_write_mutex);
    return static_cast<int>(m_unsaved.size());
}

bool HistoryRecorder::moved_aside() const
{
    std::lock_guard lock(m_write_mutex);
    return m_moved_aside;
}

// Must run under m_write_mutex, which write and finish hold. While the file cannot be opened,
// m_store stays empty and the next call tries to open it again. m_written counts only the site's
// checks: a batch of one site check and two competitor checks adds 1.
bool HistoryRecorder::store(const std::vector<Check>& checks, std::string* error)
{
    if (!m_store) {
        // Opened again at each keyword while it fails: a folder made
        // writable meanwhile takes the rest of the job.
        OpenedStore opened = HistoryStore::open(m_path, m_clock);
        if (!opened.notice.empty())
            moved(opened.notice, opened.moved_to);
        m_store = std::move(opened.store);
        *error = opened.error;
    }
    if (!m_store) {
        log_failure(checks, *error);
        return false;
    }
    // Alerts are worked out before the add so they go into the same transaction. They are kept in
    // m_alerts only after the add succeeds, so a batch that fails and is retried adds its alerts
    // once.
    const std::vector<AlertEvent> alerts = evaluate(checks);
    const bool added = m_store->add(checks, m_user, m_site, alerts, error);
    // The store may have moved a damaged file aside inside add even when add then failed, so the
    // notice is taken either way.
    if (const std::string notice = m_store->take_notice(); !notice.empty())
        moved(notice, m_store->moved_to());
    if (!added) {
        log_failure(checks, *error);
        return false;
    }
    // The site's checks; its competitors' ride along.
    m_written += static_cast<int>(std::count_if(
        checks.begin(), checks.end(), [](const Check& c) { return c.competitor.empty(); }));
    m_alerts.insert(m_alerts.end(), alerts.begin(), alerts.end());
    platform::log_debug(kLogCategory,
                        "stored " + std::to_string(checks.size()) + " checks in " + m_path);
    return true;
}

// The rules are read on the first call and cached; if reading them fails, the defaults are cached
// and never read again. Only site checks are judged, each against its own earlier history and the
// same batch's competitor checks on its engine. Example: the site and one competitor on two
// engines give two outcomes with one competitor each.
std::vector<AlertEvent> HistoryRecorder::evaluate(const std::vector<Check>& checks)
{
    if (!m_rules)
        m_rules = m_store->alert_rules(m_site).value_or(AlertRules{});
    std::vector<AlertEvent> alerts;
    if (!m_rules->enabled)
        return alerts;
    for (const Check& check : checks) {
        if (!check.competitor.empty())
            continue;
        EngineOutcome outcome;
        outcome.now = check;
        outcome.before = m_store->last_result_before(check.user, check.site, check.keyword,
                                                     check.engine, check.time_ms);
        outcome.recent = m_store->recent_checks(check.user, check.site, check.keyword, check.engine,
                                                check.time_ms, 2);
        for (const Check& other : checks) {
            if (other.competitor.empty() || other.engine != check.engine)
                continue;
            outcome.competitors.push_back(
                {other, m_store->last_competitor_result_before(check.user, check.site,
                                                               check.keyword, check.engine,
                                                               other.competitor, check.time_ms)});
        }
        for (AlertEvent& alert : evaluate_alerts(outcome, *m_rules))
            alerts.push_back(std::move(alert));
    }
    return alerts;
}

std::vector<AlertEvent> HistoryRecorder::alerts() const
{
    std::lock_guard lock(m_write_mutex);
    return m_alerts;
}

// A failed batch is kept whole for finish. Only the recorder's first failure is reported, since
// m_reported_failure is never reset; store logs every failure.
void HistoryRecorder::write(std::vector<Check> checks)
{
    if (checks.empty())
        return;
    std::lock_guard lock(m_write_mutex);
    std::string error;
    if (store(checks, &error))
        return;
    ++m_failures;
    m_unsaved.push_back(std::move(checks));
    if (!m_reported_failure) {
        m_reported_failure = true;
        report("排名历史未能保存：" + error);
    }
}

// Every failed write, not only the first the user is told of.
void HistoryRecorder::log_failure(const std::vector<Check>& checks, const std::string& error) const
{
    platform::log_warning(kLogCategory,
                          "cannot store " + std::to_string(checks.size()) + " checks of \"" +
                              (checks.empty() ? std::string() : checks.front().keyword) + "\" in " +
                              m_path + ": " + error);
}

// Runs under m_write_mutex, called from store. A handler set with on_moved_aside takes the notice;
// otherwise it goes through report.
void HistoryRecorder::moved(const std::string& notice, const std::string& moved_to)
{
    platform::log_warning(kLogCategory, "damaged history moved aside to " + moved_to);
    m_moved_aside = true;
    if (m_tell_moved)
        m_tell_moved(notice, moved_to);
    else
        report(notice);
}

void HistoryRecorder::report(const std::string& text)
{
    if (m_report)
        m_report(text);
}

}  // namespace history
