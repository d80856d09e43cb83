/*
 * Carries one update run from download to install. start_download clears an earlier run's
 * leftovers, sets up the engine and gives it on_event, which the engine calls on its own thread.
 * on_finished settles the verdict, waits out the settle time unless a stop is signalled, then sets
 * the state to Complete, Incomplete, Refused or DiskFull. Meanwhile the GUI thread polls
 * monitor_tick and state(). install() goes on only from Complete and, when the engine holds a
 * statement, adds the release number to the install plan.
 */
#include "update/update_run.h"

#include "platform/log.h"
#include "update/release_policy.h"
#include "update/update_log.h"

#include <fstream>
#include <system_error>

namespace update {

UpdateRun::UpdateRun(UpdateTask task, DownloadKind kind, std::filesystem::path temp_dir,
                     DownloadOptions engine)
    : m_task(std::move(task)), m_kind(kind), m_paths(std::move(temp_dir)),
      m_engine_options(std::move(engine))
{
}

// The stop flag is set under the mutex before the notify, so a finished event still in its settle
// wait sees it and returns without touching the run. The downloader, declared last, is destroyed
// first.
UpdateRun::~UpdateRun()
{
    {
        std::lock_guard lock(m_stop_mutex);
        m_stopping = true;
    }
    m_stop_signal.notify_all();
    m_downloader.cancel();
}

void UpdateRun::remove_leftovers()
{
    // With no private folder there is nothing of this run's to remove.
    if (m_paths.temp_dir().empty())
        return;
    update::clean_up(m_paths, m_kind);
    std::error_code ec;
    // The error_code overload does not throw, so a missing release file is simply skipped.
    std::filesystem::remove(release_source(), ec);
}

std::filesystem::path UpdateRun::release_source() const
{
    return m_paths.temp_dir() / "Temp.release";
}

void UpdateRun::refuse(PackageVerdict why)
{
    platform::log_warning(kLogCategory, std::string("refused: ") + verdict_name(why));
    m_refusal = why;
    m_state = DownloadState::Refused;
}

bool UpdateRun::recover_interrupted_install()
{
    // No private folder means no journal to recover, so the run counts as recovered; otherwise
    // recover_install decides.
    if (m_paths.temp_dir().empty() || recover_install(m_paths))
        return true;
    platform::log_warning(kLogCategory, "an interrupted install could not be rolled back: " +
                                            m_paths.journal_file().string());
    return false;
}

void UpdateRun::start_download()
{
    // Leftovers go first, so an old download file or unpack folder is never taken for this run's;
    // with no private folder nothing starts and the state stays Idle.
    remove_leftovers();
    if (m_paths.temp_dir().empty())
        return;
    // A key file that could not be used refuses the run before anything is fetched, and the
    // refusal is recorded as a bad signature.
    if (m_trust.state == TrustAnchor::State::Broken) {
        refuse(PackageVerdict::BadSignature);
        return;
    }
    // The stored engine settings are copied, so address and destination are filled in per run
    // without changing them.
    DownloadOptions options = m_engine_options;
    options.url = m_task.download_address;
    options.destination = m_paths.download_file(m_kind).string();
    // Only with a ready key is the download signed: the statement address is the package address
    // plus kSignatureSuffix, and lowest_release is the accepted release read from the install
    // folder.
    if (m_trust.state == TrustAnchor::State::Ready) {
        // A release number that cannot be read refuses every statement
        // rather than letting any older one in.
        m_release_folder = install_folder(m_task.install_path);
        const auto accepted = accepted_release(m_release_folder);
        if (!accepted) {
            platform::log_warning(kLogCategory, "the release number in " +
                                                    m_release_folder.string() + " is unreadable");
            refuse(PackageVerdict::OlderRelease);
            return;
        }
        options.trust_key = m_trust.key;
        options.statement_url = m_task.download_address + std::string(kSignatureSuffix);
        options.address_name = download_file_name(m_task.download_address);
        options.lowest_release = *accepted;
    }
    platform::log_info(
        kLogCategory,
        "download " + platform::address_for_log(options.url) + " to " + options.destination +
            (options.trust_key
                 ? ", signed, release at least " + std::to_string(options.lowest_release)
                 : ", unsigned (no key beside the program)"));
    // Set before the engine starts, so monitor_tick samples from its first tick.
    m_monitoring = true;
    m_downloader.start(std::move(options), [this](const DownloadEvent& event) { on_event(event); });
}

void UpdateRun::on_event(const DownloadEvent& event)
{
    switch (event.kind) {
    case DownloadEventKind::Started:
        // A total that is zero or negative is stored as 0, meaning unknown; on_finished may fill
        // it in later from a reply that ended whole.
        m_total = event.total > 0 ? event.total : 0;
        m_state = DownloadState::Downloading;
        break;
    case DownloadEventKind::Finished: on_finished(event); break;
    default: break;
    }
}

void UpdateRun::on_finished(const DownloadEvent& event)
{
    // The wait runs from the last byte, so a check that trails the transfer
    // (a link faster than the hash) spends the wait instead of adding to it.
    const auto settled =
        m_downloader.transfer_ended().value_or(std::chrono::steady_clock::now()) + m_settle;
    const bool whole = event.whole;
    const bool signed_run = m_trust.state == TrustAnchor::State::Ready;
    // The engine checked the statement before the package and every piece
    // while it arrived; the verdict is final by the finished event.
    PackageVerdict verdict = m_downloader.verdict();
    // In a signed run, a refused statement fetch counts as a bad signature, whatever the package
    // verdict was.
    if (signed_run && m_downloader.statement_fetch() == StatementFetch::Refused)
        verdict = PackageVerdict::BadSignature;
    // Unsigned runs are never refused. A signed run that stays NotChecked is not refused either,
    // but vouched is then false, so it ends Incomplete.
    const bool refused =
        signed_run && verdict != PackageVerdict::NotChecked && verdict != PackageVerdict::Good;
    // The file is removed before the settle wait, so a refused or disk-full package is gone even
    // if a stop cuts the wait short.
    if (refused || m_downloader.disk_full()) {
        std::error_code ec;
        std::filesystem::remove(m_paths.download_file(m_kind), ec);
    }
    std::unique_lock lock(m_stop_mutex);
    // The wait returns true only once m_stopping is set by clean_up or the destructor; the state
    // is then left as it was.
    if (m_stop_signal.wait_until(lock, settled, [this] { return m_stopping; }))
        return;
    lock.unlock();
    // From here on monitor_tick returns false and the last sample stays.
    m_monitoring = false;
    if (refused) {
        refuse(verdict);
        return;
    }
    if (m_downloader.disk_full()) {
        platform::log_warning(kLogCategory, "disk full: no room for the package in " +
                                                m_paths.temp_dir().string());
        m_state = DownloadState::DiskFull;
        return;
    }
    const std::int64_t done = m_downloader.downloaded_bytes();
    if (whole && m_total.load() == 0)
        m_total = event.total;  // a reply without a length that ended properly
    const std::int64_t total = m_total.load();
    // An empty or short file is never complete, whatever the engine says;
    // a signed one only when every piece matched its statement.
    const bool vouched = !signed_run || verdict == PackageVerdict::Good;
    // For example, a whole reply of 2048 bytes out of a total of 2048 with a Good verdict is
    // Complete; 2000 of 2048, or a total of 0, is Incomplete.
    const bool complete = whole && vouched && total > 0 && done == total;
    platform::log(complete ? platform::LogLevel::Info : platform::LogLevel::Warning, kLogCategory,
                  std::string(complete ? "download complete: " : "download incomplete: ") +
                      std::to_string(done) + " of " + std::to_string(total) + " bytes" +
                      (signed_run ? std::string(", signature ") + verdict_name(verdict) : ""));
    m_state = complete ? DownloadState::Complete : DownloadState::Incomplete;
}

bool UpdateRun::monitor_tick()
{
    if (!m_monitoring.load())
        return false;
    // The counter is read and reset in one step, so each once-a-second call yields the bytes
    // received since the previous tick.
    m_sample.bytes_per_second = m_downloader.take_received_bytes();
    m_sample.done = m_downloader.downloaded_bytes();
    m_sample.total = m_total.load();
    m_sample.percent = percentage(m_sample.done, m_sample.total);
    return true;
}

void UpdateRun::prepare_unpack_folder()
{
    if (m_paths.temp_dir().empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(m_paths.unpack_dir(), ec);
}

InstallResult UpdateRun::install(const InstallHooks& hooks)
{
    // Refused, DiskFull, Incomplete and Idle all report NotDownloaded.
    if (m_state.load() != DownloadState::Complete) {
        platform::log_warning(kLogCategory, "install failed: the package is not downloaded");
        return InstallResult::NotDownloaded;
    }
    const auto statement = m_downloader.statement();
    if (m_kind == DownloadKind::Exe) {
        // Into a folder the program goes under the name the statement signed
        // (the address's own, as the engine checked), never onto the trust
        // anchor or the release number.
        const std::string target = exe_install_target(m_task.install_path, m_task.download_address);
        const std::string name = std::filesystem::path(target).filename().string();
        // An exe target must be non-empty and an allowed name. When a statement exists, a target
        // other than the install path itself must carry the file name the statement signed.
        if (target.empty() || !exe_name_allowed(name) ||
            (statement && target != m_task.install_path && name != statement->file_name)) {
            platform::log_warning(kLogCategory, "install failed: no allowed target for \"" + name +
                                                    "\" in " + m_task.install_path);
            return InstallResult::NoTarget;
        }
    }
    // The caller's hooks are copied, so the release step is added only when the engine holds a
    // statement, and what was passed in stays unchanged.
    InstallHooks with_release = hooks;
    if (statement)
        with_release.extend_plan = [this](InstallPlan& plan) { return add_release_record(plan); };
    const InstallResult result =
        m_kind == DownloadKind::Zip
            ? install_zip(m_paths, m_task.install_path, UnpackLimits{}, with_release)
            : install_exe(m_paths, m_task.install_path, m_task.download_address, with_release);
    std::error_code ec;
    // Removed whatever the result, so no release text is left behind for a later run.
    std::filesystem::remove(release_source(), ec);
    platform::log(result == InstallResult::Installed ? platform::LogLevel::Info
                                                     : platform::LogLevel::Warning,
                  kLogCategory, std::string("install: ") + install_result_name(result));
    return result;
}

// The accepted release number goes in with the files, in the same transaction.
bool UpdateRun::add_release_record(InstallPlan& plan)
{
    const auto statement = m_downloader.statement();
    if (!statement)
        return false;
    {
        // The release text is written and flushed before the step is planned; if the flush fails
        // this returns false and the step is not added.
        std::ofstream out(release_source(), std::ios::binary | std::ios::trunc);
        out << release_file_text(statement->release);
        if (!out.flush())
            return false;
    }
    return add_release_step(plan, release_source(), m_release_folder);
}

void UpdateRun::clean_up()
{
    {
        std::lock_guard lock(m_stop_mutex);
        m_stopping = true;
    }
    m_stop_signal.notify_all();
    m_downloader.cancel();
    // Besides stopping the engine as the destructor does, this ends monitoring and removes the
    // download file, the unpack folder and the release text.
    m_monitoring = false;
    remove_leftovers();
}

}  // namespace update
