#pragma once
// The updater's only window: progress bar, percentage, status line and the
// fallback link. It runs the main flow and drives the run from two
// once-a-second timers: the monitor samples the engine, `时钟1` shows the
// sample and starts the completion once the download is complete.

#include "update/downloader.h"
#include "update/installer.h"
#include "update/instance_lock.h"
#include "update/process_stop.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;

namespace update {
class UpdateRun;
}

namespace update_ui {

class LinkLabel;

class UpdateWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateWindow)

public:
    explicit UpdateWindow(QWidget* parent = nullptr);
    ~UpdateWindow() override;

    // Gives the private folder (update::private_folder()); asked only once the command line
    // has been accepted, so a rejected run leaves nothing behind.
    using TempDirProvider = std::function<std::filesystem::path()>;

    // The public key packages must be signed with; by default
    // "update-key.pub" beside the program, empty (the run fails) when the
    // program's folder cannot be told. Read only once a killed install has
    // been settled. Set before begin().
    void set_key_file(std::filesystem::path file) { m_key_file = std::move(file); }
    // The folder the failure boxes name (by default the log's).
    void set_log_folder(const QString& folder) { m_log_folder = folder; }

    // The main flow, from the arguments after the program path to the start
    // of the download. False when the command line is rejected, the download
    // kind is not supported or another updater holds the private folder: the
    // program then ends with code 0. A run that cannot go on (no private
    // folder, files left unrestored by a killed run, no key file location,
    // an unusable key file) says so in a message box and keeps the window
    // with its fallback link.
    bool begin(const std::vector<std::string>& arguments, const TempDirProvider& temp_dir,
               const update::DownloadOptions& engine = {});

    update::UpdateRun* run() const { return m_run.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void start_download();
    void on_monitor_tick();
    void on_progress_tick();
    void complete();
    void after_install(update::InstallResult result);
    void open_installed();
    void report_failure(const QString& text);
    void fit_outer_size();

    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_status = nullptr;
    LinkLabel* m_link = nullptr;
    QTimer* m_progress_timer = nullptr;  // 时钟1
    QTimer m_monitor_timer;
    std::filesystem::path m_key_file;
    QString m_log_folder;                        // named in the failure boxes
    std::optional<update::InstanceLock> m_lock;  // released after the run's last clean-up
    std::unique_ptr<update::UpdateRun> m_run;
    std::vector<update::SignalledProcess> m_stopped;  // must have ended before the install
    std::chrono::steady_clock::time_point m_stop_deadline;
    std::thread m_installer;
    bool m_installing = false;
    bool m_failure_shown = false;
};

}  // namespace update_ui
