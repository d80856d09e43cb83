#include "client/cli/rank_run.h"

#include "client/account/account_session.h"
#include "client/account/service_status.h"
#include "client/account/update_check.h"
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
#include "platform/platform.h"
#include "text/cut.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace cli {

namespace {

constexpr const char* kName = "varnel-rank: ";

// The job's writes: the rows of the report and the progress line.
class ReportSink final : public ranking::SearchSink {
public:
    ReportSink(RankReport& report, int keyword_count, ProgressMeter* progress)
        : m_report(report), m_progress(progress)
    {
        m_state.keyword_count = keyword_count;
        m_state.lookups_total = keyword_count * static_cast<int>(report.engines.size());
    }

    bool finished_walk() const { return m_finished; }

    void clear_results() override {}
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
        const std::optional<ranking::Engine> engine = engine_of(column);
        auto& asked = m_state.engines;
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
        for (auto it = m_report.rows.rbegin(); it != m_report.rows.rend(); ++it) {
            if (it->keyword == lookup.keyword) {
                it->lookups[lookup.engine] = lookup.result;
                return;
            }
        }
    }

private:
    static std::optional<ranking::Engine> engine_of(int column)
    {
        switch (column) {
        case ranking::kColumnBaidu: return ranking::Engine::Baidu;
        case ranking::kColumn360: return ranking::Engine::So360;
        case ranking::kColumnSogou: return ranking::Engine::Sogou;
        default: return std::nullopt;
        }
    }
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
        m_sink.file(lookup);
        m_history.record(lookup);
    }
    void keyword_done(const std::string& keyword) override { m_history.keyword_done(keyword); }

private:
    ReportSink& m_sink;
    history::HistoryRecorder& m_history;
};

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

}  // namespace

int run_rank_checks(const Options& options, RunStreams& streams, std::stop_token stop)
{
    std::ostream& err = streams.err;
    const std::string run_dir =
        options.run_dir.empty() ? platform::executable_dir() : options.run_dir;
    const std::string config_dir =
        options.config_dir.empty() ? platform::user_config_dir() : options.config_dir;
    if (run_dir.empty()) {
        err << kName << "cannot tell the folder this program lies in; give --run-dir\n";
        return 2;
    }

    const Credentials credentials =
        options.user.empty() ? remembered_credentials(run_dir)
                             : credentials_from_file(options.user, options.password_file);
    if (!credentials.error.empty()) {
        err << kName << credentials.error << "\n";
        return 2;
    }

    // Sign in as the client's sign-in button does: status, update check, sign-in.
    account::AccountSession session(web::load_endpoints(run_dir));
    account::status_check(session);
    const account::UpdateCheckResult update = account::check_for_update(session.service_base());
    if (update.outcome == account::UpdateOutcome::UpdaterNeeded) {
        // Never the updater from here: it would replace the client's files
        // under a running client. The client updates when it next starts.
        err << kName << "the service publishes version " << update.manifest.version << " (this is "
            << account::kClientVersion << "); start the client to update. Going on.\n";
    } else if (update.outcome == account::UpdateOutcome::Failed) {
        err << kName << account::kUpdateFailedText << "\n";
    }
    const account::SignInResult signed_in =
        session.sign_in_request(credentials.user, credentials.password);
    if (!signed_in.ok) {
        err << kName << "登录失败！错误信息：" << signed_in.error << "\n";
        return 2;
    }
    const account::AccountRecord& record = session.record();
    const std::vector<std::string> keywords = chosen_keywords(options, record);
    if (keywords.empty()) {
        err << kName << "获取关键词失败: the account lists no keywords (give --keyword)\n";
        return 2;
    }

    RankReport report;
    report.user = text::trim(record.username);
    report.site = record.site_url;
    report.started_ms = history::utc_now_ms();
    report.engines = options.engines;

    ranking::SearchSelection selection;
    std::vector<ranking::KeywordRow> rows;
    for (const std::string& keyword : keywords)
        rows.push_back({keyword, true});
    selection.set_rows(std::move(rows));
    for (const ranking::Engine engine : ranking::kEngines)
        selection.set_engine(engine, std::find(options.engines.begin(), options.engines.end(),
                                               engine) != options.engines.end());

    history::HistoryRecorder history(
        history::history_file(config_dir), report.user, report.site,
        [&err](const std::string& text) { err << kName << text << "\n"; });
    {
        std::unique_ptr<ProgressMeter> progress;
        if (streams.progress)
            progress = std::make_unique<ProgressMeter>(err);
        ReportSink sink(report, static_cast<int>(keywords.size()), progress.get());
        ReportRecorder recorder(sink, history);
        const ranking::RankEngine engine(session.endpoints());
        ranking::rank_search(selection, record.site_url, engine, sink, stop, &recorder);
        report.interrupted = !sink.finished_walk();
    }
    history.flush();
    if (report.interrupted)
        err << kName << "stopped; the look-ups that finished are recorded\n";

    streams.out << (options.json ? report_json(report) : report_table(report)) << std::flush;
    int code = report_exit_code(report);
    if (!options.xlsx.empty()) {
        const ranking::ExportResult written =
            ranking::export_results(options.xlsx, report_workbook_rows(report));
        if (!written.ok) {
            err << kName << "the workbook " << options.xlsx << " was not written: " << written.error
                << "\n";
            code = std::max(code, 1);
        }
    }
    return code;
}

}  // namespace cli
