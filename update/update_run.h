#pragma once
// One updater run without its window: the download with its counters and
// state, the installation and the clean-up. The window drives it from two
// once-a-second timers; the engine's events arrive on its own thread.

#include "update/downloader.h"
#include "update/installer.h"
#include "update/progress.h"
#include "update/signature.h"
#include "update/task/download_kind.h"
#include "update/task/update_task.h"
#include "update/update_paths.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

namespace update {

// Refused: the package was not what the installed key vouches for (see
// refusal()); nothing of it is kept. DiskFull: no room for the file, found
// before any of it was fetched.
enum class DownloadState { Idle, Downloading, Complete, Incomplete, Refused, DiskFull };

class UpdateRun {
public:
    // `temp_dir` is the private folder (private_folder()); empty means there is none,
    // and then nothing is downloaded or removed. `engine` carries the engine
    // settings other than address and destination.
    UpdateRun(UpdateTask task, DownloadKind kind, std::filesystem::path temp_dir,
              DownloadOptions engine = {});
    ~UpdateRun();
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    // With a key the package must carry its signature; set before the download.
    void set_trust(const TrustAnchor& trust) { m_trust = trust; }
    // Finishes or rolls back an install that an earlier run left half-done.
    // False when files could not be restored: no new install may start then.
    bool recover_interrupted_install();
    // Removes leftovers of an earlier run, then starts the download (with an
    // unusable key file the run is refused at once instead).
    void start_download();
    // Samples the engine: speed (its counter is read and reset in one step),
    // bytes done and percentage. False once the finished event has stopped
    // the monitor; the last sample then stays.
    bool monitor_tick();
    ProgressSample progress() const { return m_sample; }
    DownloadState state() const { return m_state.load(); }
    // Why a refused run was refused.
    PackageVerdict refusal() const { return m_refusal.load(); }

    // Creates the unpack folder.
    void prepare_unpack_folder();
    // All or nothing: on failure the install path is as it was before.
    InstallResult install(const InstallHooks& hooks = {});
    // Stops a running download, then removes the download file and the
    // unpack folder. Safe to repeat.
    void clean_up();

    const UpdateTask& task() const { return m_task; }
    DownloadKind kind() const { return m_kind; }
    const UpdatePaths& paths() const { return m_paths; }
    // How long the finished event waits before it reads the final count.
    void set_settle_time(std::chrono::milliseconds wait) { m_settle = wait; }

private:
    void on_event(const DownloadEvent& event);
    void on_finished(const DownloadEvent& event);
    void refuse(PackageVerdict why);
    bool add_release_record(InstallPlan& plan);
    std::filesystem::path release_source() const;
    void remove_leftovers();

    UpdateTask m_task;
    DownloadKind m_kind;
    UpdatePaths m_paths;
    DownloadOptions m_engine_options;
    TrustAnchor m_trust;
    std::filesystem::path m_release_folder;  // where the accepted release number is kept
    std::chrono::milliseconds m_settle{1000};

    std::atomic<std::int64_t> m_total{0};
    std::atomic<DownloadState> m_state{DownloadState::Idle};
    std::atomic<PackageVerdict> m_refusal{PackageVerdict::NotChecked};
    std::atomic<bool> m_monitoring{false};
    ProgressSample m_sample;  // GUI thread only

    std::mutex m_stop_mutex;
    std::condition_variable m_stop_signal;
    bool m_stopping = false;

    Downloader m_downloader;  // last: its worker must end before the members above go
};

}  // namespace update
