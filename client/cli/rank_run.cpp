/*
 * Runs one varnel-rank check from start to finish: it settles the folders, picks the credentials,
 * signs in, chooses the keywords, looks them up and gives the report out, stopping at the first
 * step that cannot go on. Notes sends each stderr line through the progress meter while one is
 * shown. ReportSink takes the search job's row and cell calls, keeping the report's rows and the
 * progress state. ReportRecorder files each finished look-up into the sink's row and into the rank
 * history. rank_checks calls these in that order and joins the outcomes of the later steps with
 * worse.
 */
#include "client/cli/rank_run.h"

#include "client/account/account_session.h"
#include "client/account/service_status.h"
#include "client/account/update_check.h"
#include "client/cli/account_settings.h"
#include "client/cli/desktop_notice.h"
#include "client/cli/exit_code.h"
#include "client/cli/progress.h"
#include "client/cli/rank_report.h"
#include "client/cli/sign_in_credentials.h"
#include "client/ranking/account_keywords.h"
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/history/history_store.h"
#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_search.h"
#include "client/ranking/search_selection.h"
#include "client/web/endpoints.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "text/cut.h"
#include "version/version.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace cli {

namespace {

constexpr const char* kName = "varnel-rank: ";

// Lines for the user on stderr. While a progress line stands on the
// terminal it is cleared first, so a line is never glued onto it.
class Notes {
public:
    explicit Notes(std::ostream& err) : m_err(err) {}

    // The meter is not owned here: it must be set back to nullptr before the meter is destroyed,
    // as rank_checks does once the look-ups end.
    void set_progress(ProgressMeter* progress)
    {
        std::lock_guard lock(m_mutex);
        m_progress = progress;
    }
    void say(const std::string& text)
    {
        // The same mutex guards set_progress, so a line never goes to a meter that is being
        // swapped out.
        std::lock_guard lock(m_mutex);
        if (m_progress)
            m_progress->note(kName + text);
        else
            m_err << kName << text << "\n" << std::flush;
    }

private:
    std::ostream& m_err;
    std::mutex m_mutex;
    ProgressMeter* m_progress = nullptr;
};

// The job's writes: the rows of the report and the progress line.
class ReportSink final : public ranking::SearchSink {
public:
    ReportSink(RankReport& report, int keyword_count, ProgressMeter* progress)
        : m_report(report), m_progress(progress)
    {
        m_state.keyword_count = keyword_count;
        // Every keyword is asked of every chosen engine: 10 keywords and 3 engines make 30
        // look-ups for the progress line.
        m_state.lookups_total = keyword_count * static_cast<int>(report.engines.size());
    }

    // True only once the search job has called finished(); look_up reads it to mark the report
    // interrupted.
    bool finished_walk() const { return m_finished; }

    // Rows only ever accumulate in the report, so there is nothing to clear.
    void clear_results() override {}
    // The row is added under the mutex because file() walks the same rows. The progress state then
    // starts the new keyword with every asked engine still outstanding.
    void add_row(int number, const std::string& keyword) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_report.rows.push_back({number, keyword, {}});
        }
        m_state.keyword_number = number;
        m_state.keyword = keyword;
        m_state.engines = m_report.engines;
        show();
    }
    void set_cell(int, int column, const std::string&) override
    {
        // Engines answer in any order: the one that did is no longer asked.
        const std::optional<ranking::Engine> engine = ranking::engine_of_column(column);
        auto& asked = m_state.engines;
        // A column that maps to no engine, or to one already answered, changes nothing, so a cell
        // written twice counts once. With Baidu and Sogou asked, Sogou answering first leaves
        // Baidu, and lookups_done goes from 0 to 1.
        const auto it = engine ? std::find(asked.begin(), asked.end(), *engine) : asked.end();
        if (it == asked.end())
            return;
        asked.erase(it);
        ++m_state.lookups_done;
        show();
    }
    void finished() override { m_finished = true; }

    // A finished look-up's result, filed under its keyword's row.
    void file(const ranking::Lookup& lookup)
    {
        std::lock_guard lock(m_mutex);
        // Walks from the newest row back, so a keyword listed twice gets the result in its latest
        // row. A look-up whose keyword has no row is dropped.
        for (auto it = m_report.rows.rbegin(); it != m_report.rows.rend(); ++it) {
            if (it->keyword == lookup.keyword) {
                it->lookups[lookup.engine] = lookup.result;
                return;
            }
        }
    }

private:
    void show()
    {
        if (m_progress)
            m_progress->update(m_state);
    }

    RankReport& m_report;
    ProgressMeter* m_progress;
    ProgressState m_state;
    std::mutex m_mutex;
    bool m_finished = false;
};

// Every finished look-up goes into the report and the rank history.
class ReportRecorder final : public ranking::LookupRecorder {
public:
    ReportRecorder(ReportSink& sink, history::HistoryRecorder& history)
        : m_sink(sink), m_history(history)
    {
    }
    void record(const ranking::Lookup& lookup) override
    {
        // The report row is filled before the history records the same look-up.
        m_sink.file(lookup);
        m_history.record(lookup);
    }
    void keyword_done(const std::string& keyword) override { m_history.keyword_done(keyword); }

private:
    ReportSink& m_sink;
    history::HistoryRecorder& m_history;
};

// The --keyword list is used exactly as given; only the account's keywords are filtered. An empty
// result makes rank_checks refuse the run.
std::vector<std::string> chosen_keywords(const Options& options,
                                         const account::AccountRecord& record)
{
    if (!options.keywords.empty())
        return options.keywords;
    std::vector<std::string> keywords =
        ranking::account_keywords(record.seo_keywords, record.seo_extarea);
    if (ranking::keywords_missing(keywords))
        return {};
    // The client offers every item; an empty one cannot be looked up.
    keywords.erase(std::remove_if(keywords.begin(), keywords.end(),
                                  [](const std::string& k) { return text::trim(k).empty(); }),
                   keywords.end());
    return keywords;
}

struct Folders {
    std::string run_dir;
    std::string config_dir;
};

// Signs in as the client's sign-in button does: status, update check,
// sign-in and client information. Done when signed in.
ExitCode sign_in(const Credentials& credentials, account::AccountSession& session,
                 const std::string& run_dir, Notes& notes, std::stop_token stop)
{
    // Each network step is followed by a stop check, so a stop request returns Stopped before the
    // next step begins.
    account::status_check(session, stop);
    if (stop.stop_requested())
        return ExitCode::Stopped;
    const account::UpdateCheckResult update =
        account::check_for_update(session.service_base(), run_dir, stop);
    if (stop.stop_requested())
        return ExitCode::Stopped;
    if (update.outcome == account::UpdateOutcome::UpdaterNeeded) {
        // Never the updater from here: it would replace the client's files
        // under a running client. The client updates when it next starts.
        notes.say("the service publishes version " + update.manifest.version + " (this is " +
                  std::string(account::kClientVersion) +
                  "); start the client to update. Going on.");
    } else if (update.outcome == account::UpdateOutcome::Failed) {
        notes.say(std::string(account::kUpdateFailedText));
    }
    const account::SignInResult signed_in =
        session.sign_in_request(credentials.user, credentials.password, credentials.user, stop);
    if (stop.stop_requested())
        return ExitCode::Stopped;
    if (!signed_in.ok) {
        notes.say("登录失败！错误信息：" + signed_in.error);
        // Only an unreachable service gives Unreachable; any other refusal gives Refused.
        return signed_in.unreachable ? ExitCode::Unreachable : ExitCode::Refused;
    }
    return ExitCode::Done;
}

// Looks the keywords up through the client's search job; every finished
// look-up goes into the report and the rank history.
void look_up(const Options& options, const account::AccountSession& session,
             const std::vector<std::string>& keywords, history::HistoryRecorder& history,
             RankReport& report, ProgressMeter* progress, std::stop_token stop)
{
    ranking::SearchSelection selection;
    std::vector<ranking::KeywordRow> rows;
    // Every keyword row is selected; engines are switched on only when options.engines lists them.
    for (const std::string& keyword : keywords)
        rows.push_back({keyword, true});
    selection.set_rows(std::move(rows));
    for (const ranking::Engine engine : ranking::kEngines)
        selection.set_engine(engine, std::find(options.engines.begin(), options.engines.end(),
                                               engine) != options.engines.end());

    ReportSink sink(report, static_cast<int>(keywords.size()), progress);
    ReportRecorder recorder(sink, history);
    ranking::RankEngine engine(session.endpoints());
    engine.set_competitors(report.competitors);
    ranking::rank_search(selection, session.record().site_url, engine, sink, stop, &recorder);
    // The job returned without calling finished(), so only part of the look-ups may be in the
    // report.
    report.interrupted = !sink.finished_walk();
}

// The table or the JSON on stdout, and the workbook when asked for.
ExitCode give_out(const Options& options, const RankReport& report, std::ostream& out, Notes& notes)
{
    ExitCode code = ExitCode::Done;
    // When stdout fails, the workbook is still written; the run ends Incomplete either way.
    out << (options.json ? report_json(report) : report_table(report)) << std::flush;
    if (!out) {
        notes.say("the results could not be written to the standard output");
        code = ExitCode::Incomplete;
    }
    if (options.xlsx.empty())
        return code;
    const ranking::ExportResult written =
        ranking::export_results(options.xlsx, report_workbook_rows(report));
    if (!written.ok) {
        notes.say("the workbook " + options.xlsx + " was not written: " + written.error);
        return ExitCode::Incomplete;
    }
    // Cut cells are only reported: the workbook was written, so the code stays as it was.
    if (written.cut_cells > 0)
        notes.say("the workbook " + options.xlsx + ": " + std::to_string(written.cut_cells) +
                  " cell(s) longer than Excel's 32767 characters were cut short, ending in …");
    return code;
}

// Who to sign in as; nothing, after saying why, when that cannot be known.
std::optional<Credentials> credentials_for(const Options& options, const Folders& folders,
                                           Notes& notes)
{
    // Without --user, the client's remembered credentials in the run folder are used; otherwise
    // the given user and password file.
    const Credentials credentials =
        options.user.empty() ? remembered_credentials(folders.run_dir)
                             : credentials_from_file(options.user, options.password_file);
    // Warnings are shown even when an error follows, so the user sees them too.
    for (const std::string& warning : credentials.warnings)
        notes.say(warning);
    if (!credentials.error.empty()) {
        notes.say(credentials.error);
        return std::nullopt;
    }
    return credentials;
}

RankReport empty_report(const Options& options, const account::AccountRecord& record)
{
    RankReport report;
    report.user = text::trim(record.username);
    report.site = record.site_url;
    // The report takes the options' engine order, which is the table's column order.
    report.started_ms = history::utc_now_ms();
    report.engines = options.engines;
    return report;
}

// One notification for the run's alerts; without a session bus (or its
// notification service) the same lines on stderr.
void tell_alerts(const std::vector<history::AlertEvent>& alerts, Notes& notes)
{
    if (alerts.empty())
        return;
    const std::string body = history::alert_summary(alerts);
    const NoticeSent sent = send_desktop_notice(history::kAlertTitle, body);
    // The alerts still reach the user on stderr, together with the reason the notification failed.
    if (!sent.ok)
        notes.say(std::string(history::kAlertTitle) + " (no desktop notification: " + sent.error +
                  ")\n" + body);
}

// The worse of two outcomes of one run: stopped over incomplete over done.
ExitCode worse(ExitCode a, ExitCode b)
{
    // On a tie, a is kept.
    return status_of(a) >= status_of(b) ? a : b;
}

}  // namespace

int run_rank_checks(const Options& options, RunStreams& streams, std::stop_token stop)
{
    return status_of(rank_checks(options, streams, stop));
}

ExitCode rank_checks(const Options& options, RunStreams& streams, std::stop_token stop)
{
    Notes notes(streams.err);
    // Both folders fall back to the platform's defaults when not given on the command line. Only
    // the run folder is then checked, since the credentials and the endpoints are read from it.
    const Folders folders{options.run_dir.empty() ? platform::executable_dir() : options.run_dir,
                          options.config_dir.empty() ? platform::user_config_dir()
                                                     : options.config_dir};
    if (folders.run_dir.empty()) {
        notes.say("cannot tell the folder this program lies in; give --run-dir");
        return ExitCode::Refused;
    }
    const std::optional<Credentials> credentials = credentials_for(options, folders, notes);
    if (!credentials)
        return ExitCode::Refused;

    account::AccountSession session(web::load_endpoints(folders.run_dir));
    platform::log_info("varnel.cli", "start: varnel-rank " + std::string(version::kNumber) + ", " +
                                         platform::system_description() + ", run " +
                                         folders.run_dir + ", config " + folders.config_dir +
                                         ", log " + platform::log_dir() + ", servers " +
                                         web::describe_endpoints(session.endpoints()));
    // Stopped, Unreachable and Refused from the sign-in end the run at once, with nothing to give
    // out.
    if (const ExitCode signed_in = sign_in(*credentials, session, folders.run_dir, notes, stop);
        signed_in != ExitCode::Done) {
        if (signed_in == ExitCode::Stopped)
            notes.say("stopped before the look-ups began");
        return signed_in;
    }
    const account::AccountRecord& record = session.record();
    const std::vector<std::string> keywords = chosen_keywords(options, record);
    if (keywords.empty()) {
        notes.say("获取关键词失败: the account lists no keywords (give --keyword)");
        return ExitCode::Refused;
    }

    RankReport report = empty_report(options, record);
    const std::string history_path = history::history_file(folders.config_dir);
    // Its notice or its error is shown here, and either one later turns a Done run into
    // Incomplete.
    const AccountSettings settings = apply_account_settings(options, history_path, report.site);
    for (const std::string& text : {settings.notice, settings.error})
        if (!text.empty())
            notes.say(text);
    report.competitors = settings.competitors;
    // The history's own messages go through notes, so they do not break into the progress line.
    history::HistoryRecorder history(history_path, report.user, report.site,
                                     [&notes](const std::string& text) { notes.say(text); });
    {
        // The meter lives only for the look-ups. Notes is detached from it before this block ends
        // and the meter is destroyed.
        std::unique_ptr<ProgressMeter> progress;
        if (streams.progress)
            progress = std::make_unique<ProgressMeter>(streams.err);
        notes.set_progress(progress.get());
        look_up(options, session, keywords, history, report, progress.get(), stop);
        // Keywords whose writing failed get their second try here.
        history.finish();
        notes.set_progress(nullptr);
    }
    if (report.interrupted)
        notes.say("stopped; the look-ups that finished are recorded");
    // Read after finish(), so the alerts include keywords whose writing only succeeded on the
    // second try.
    report.alerts = history.alerts();
    tell_alerts(report.alerts, notes);

    ExitCode code = report_exit_code(report);
    // Look-ups that were not saved or were moved aside, or any settings message, downgrade the
    // outcome without hiding a worse one.
    if (history.unsaved() > 0 || history.moved_aside() || !settings.error.empty() ||
        !settings.notice.empty())
        code = worse(code, ExitCode::Incomplete);
    // The report is given out even after a stop, so the look-ups that finished are always printed.
    return worse(code, give_out(options, report, streams.out, notes));
}

}  // namespace cli
