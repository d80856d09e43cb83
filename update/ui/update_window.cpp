#include "update/ui/update_window.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "update/process_stop.h"
#include "update/progress.h"
#include "update/signature.h"
#include "update/task/command_line.h"
#include "update/ui/link_label.h"
#include "update/ui/seams.h"
#include "update/update_log.h"
#include "update/update_run.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUpdate, "varnel.update", QtInfoMsg)

namespace update_ui {

namespace {

constexpr int kTickMs = 1000;
const QColor kBarColour(147, 201, 255);
constexpr QSize kOuterSize(319, 103);
// How long the stopped programs have to end before the install gives up.
constexpr std::chrono::seconds kStopWait(10);

// Failures the user must hear of; each points at the fallback link below it.
const QString kSignatureFailed =
    QStringLiteral("更新包签名校验失败，已停止更新。请点击下方链接到官网下载。");
const QString kInstallFailed =
    QStringLiteral("更新安装失败，原有程序未作改动。请点击下方链接到官网下载。");
const QString kRestoreFailed = QStringLiteral(
    "更新安装失败，部分原有文件未能恢复，下次启动更新程序时将继续恢复。请点击下方链接到官网下载。");
const QString kOtherFile =
    QStringLiteral("更新包与其签名声明的文件名或大小不符，已停止更新。请点击下方链接到官网下载。");
const QString kOlderRelease = QStringLiteral("更新包的发布号低于本机已安装的发布号（可能是旧版本的"
                                             "重放），已停止更新。请点击下方链接到官网下载。");
const QString kDiskFull =
    QStringLiteral("磁盘空间不足，无法下载更新包（disk full）。请点击下方链接到官网下载。");
const QString kNoTempFolder =
    QStringLiteral("无法创建临时文件夹，自动更新无法进行。请点击下方链接到官网下载。");
const QString kNoProgramFolder =
    QStringLiteral("无法确定更新程序所在的文件夹，自动更新无法进行。请点击下方链接到官网下载。");

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

const char* task_verdict_name(update::TaskVerdict verdict)
{
    switch (verdict) {
    case update::TaskVerdict::NotSevenFields: return "not seven fields";
    case update::TaskVerdict::NotHttp: return "the address is not http";
    case update::TaskVerdict::RelativeInstallPath: return "the install path is relative";
    case update::TaskVerdict::UnknownKind: return "neither .zip nor .exe";
    case update::TaskVerdict::Valid: return "valid";
    }
    return "unknown";
}

// Beside the program; empty when the program's folder cannot be told (never
// the current folder in its place, where anybody may have put a key).
std::filesystem::path default_key_file()
{
    const std::string folder = platform::executable_dir();
    return folder.empty() ? std::filesystem::path()
                          : std::filesystem::path(folder) / update::kPublicKeyFile;
}

QString refusal_text(update::PackageVerdict why)
{
    switch (why) {
    case update::PackageVerdict::OtherFile: return kOtherFile;
    case update::PackageVerdict::OlderRelease: return kOlderRelease;
    default: return kSignatureFailed;
    }
}

}  // namespace

UpdateWindow::UpdateWindow(QWidget* parent)
    : QWidget(parent), m_key_file(default_key_file()), m_log_folder(qt(platform::log_dir()))
{
    setWindowTitle(QStringLiteral("启动窗口标题"));
    setFixedSize(kOuterSize);  // the frame is taken off once it is known
    move(50, 50);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("进度条_下载进度"));
    m_bar->setGeometry(7, 8, 299, 20);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("透明标签_百分比"));
    m_percent->setGeometry(131, 8, 50, 20);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setAttribute(Qt::WA_TranslucentBackground);
    m_percent->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_percent->raise();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("标签_状态"));
    m_status->setGeometry(7, 30, 299, 22);

    m_link = new LinkLabel(this);
    m_link->setObjectName(QStringLiteral("超级链接"));
    m_link->setGeometry(7, 54, 299, 20);
    m_link->setText(QStringLiteral("超级链接标题"));

    m_progress_timer = new QTimer(this);
    m_progress_timer->setObjectName(QStringLiteral("时钟1"));
    connect(m_progress_timer, &QTimer::timeout, this, &UpdateWindow::on_progress_tick);
    m_monitor_timer.setInterval(kTickMs);
    connect(&m_monitor_timer, &QTimer::timeout, this, &UpdateWindow::on_monitor_tick);
}

UpdateWindow::~UpdateWindow()
{
    if (m_installer.joinable())
        m_installer.join();
    if (m_run)
        m_run->clean_up();
}

bool UpdateWindow::begin(const std::vector<std::string>& arguments, const TempDirProvider& temp_dir,
                         const update::DownloadOptions& engine)
{
    const update::TaskReading reading = update::read_task(arguments);
    qCInfo(lcUpdate) << "command line:" << task_verdict_name(reading.verdict);
    if (!reading.task)
        return false;
    const update::UpdateTask& task = *reading.task;
    qCInfo(lcUpdate).noquote() << "task: package"
                               << qt(platform::address_for_log(task.download_address)) << "into"
                               << qt(task.install_path);
    setWindowTitle(qt(task.window_title));
    m_link->setText(qt(task.link_caption));
    m_link->set_address(qt(task.link_address));
    if (reading.verdict == update::TaskVerdict::UnknownKind)
        message_box(QStringLiteral("对不起,本程序只支持zip和exe格式的下载文件"));
    if (reading.verdict != update::TaskVerdict::Valid)
        return false;
    const std::filesystem::path folder = temp_dir();
    if (folder.empty()) {
        qCWarning(lcUpdate) << "no private folder for the download";
        report_failure(kNoTempFolder);
        return true;
    }
    // Another updater is at work in this folder: leave everything to it.
    m_lock = update::InstanceLock::take(folder);
    if (!m_lock) {
        qCInfo(lcUpdate).noquote() << "another updater is at work in" << qt(folder.string());
        return false;
    }
    m_run = std::make_unique<update::UpdateRun>(task, *reading.kind, folder, engine);
    // Recovery comes before anything is trusted: a killed install may have
    // left the key file set aside, and without it the run would go unsigned.
    if (!m_run->recover_interrupted_install()) {
        report_failure(kRestoreFailed);
        return true;
    }
    if (m_key_file.empty()) {
        qCWarning(lcUpdate) << "the updater's own folder cannot be told";
        report_failure(kNoProgramFolder);
        return true;
    }
    const update::TrustAnchor trust = update::load_trust_anchor(m_key_file);
    m_run->set_trust(trust);
    if (trust.state == update::TrustAnchor::State::Broken) {
        qCWarning(lcUpdate).noquote() << "the key file is unusable:" << qt(m_key_file.string());
        report_failure(kSignatureFailed);
        return true;
    }
    qCInfo(lcUpdate).noquote() << "key" << qt(m_key_file.string())
                               << (trust.state == update::TrustAnchor::State::Ready
                                       ? "read: packages must be signed"
                                       : "absent: packages go in unsigned");
    m_stopped = update::stop_programs_in(task.install_path);
    qCInfo(lcUpdate) << "programs inside the install path asked to end:" << m_stopped.size();
    m_stop_deadline = std::chrono::steady_clock::now() + kStopWait;
    start_download();
    return true;
}

void UpdateWindow::start_download()
{
    m_run->start_download();
    m_progress_timer->setInterval(kTickMs);
    m_progress_timer->start();
    QPalette colours = m_bar->palette();
    colours.setColor(QPalette::Highlight, kBarColour);
    m_bar->setPalette(colours);
    m_monitor_timer.start();
}

void UpdateWindow::on_monitor_tick()
{
    if (!m_run->monitor_tick())
        m_monitor_timer.stop();
}

void UpdateWindow::on_progress_tick()
{
    const update::ProgressSample sample = m_run->progress();
    m_bar->setValue(sample.percent);
    m_percent->setText(QString::number(sample.percent) + QLatin1Char('%'));
    m_status->setText(qt(update::status_line(sample)));
    const update::DownloadState state = m_run->state();
    if (state == update::DownloadState::Complete)
        complete();
    else if (state == update::DownloadState::Refused)
        report_failure(refusal_text(m_run->refusal()));
    else if (state == update::DownloadState::DiskFull)
        report_failure(kDiskFull);
}

void UpdateWindow::complete()
{
    m_progress_timer->stop();
    m_run->prepare_unpack_folder();
    // Unpacking and copying run off the GUI thread so the window keeps painting.
    m_installing = true;
    m_installer = std::thread([this] {
        update::InstallResult result = update::InstallResult::RestoreFailed;
        bool thrown = false;
        try {
            // Files of a program that still runs are not replaced under it.
            result = update::wait_for_end(m_stopped, m_stop_deadline)
                         ? m_run->install()
                         : update::InstallResult::StillRunning;
        } catch (...) {
            thrown = true;
        }
        if (thrown) {
            // Out of memory or the like: undo from the journal what was done;
            // what cannot be undone now the next run takes up.
            try {
                if (m_run->recover_interrupted_install())
                    result = update::InstallResult::CopyFailed;
            } catch (...) {
            }
        }
        QMetaObject::invokeMethod(
            this, [this, result] { after_install(result); }, Qt::QueuedConnection);
    });
}

void UpdateWindow::after_install(update::InstallResult result)
{
    if (m_installer.joinable())
        m_installer.join();
    m_installing = false;
    if (result == update::InstallResult::StillRunning)
        qCWarning(lcUpdate) << "install failed: a program being updated did not end within"
                            << kStopWait.count() << "s";
    if (result != update::InstallResult::Installed) {
        qCWarning(lcUpdate) << "install failed:" << update::install_result_name(result);
        report_failure(result == update::InstallResult::RestoreFailed ? kRestoreFailed
                                                                      : kInstallFailed);
        return;
    }
    // Success is told only once it is true.
    qCInfo(lcUpdate) << "update installed";
    const update::UpdateTask& task = m_run->task();
    if (task.completion_message != "不提示")
        message_box(qt(task.completion_message), QStringLiteral("友情提醒"),
                    QMessageBox::Information, this);
    if (task.open_after_install == "真")
        open_installed();
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void UpdateWindow::open_installed()
{
    // A program is started as it is (the desktop's opener would only show
    // it); a folder or any other file is opened in the desktop.
    const std::string& path = m_run->task().install_path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
        start_program(qt(path));
    else
        open_url(qt(path));
}

void UpdateWindow::report_failure(const QString& text)
{
    // Nothing more happens by itself; the window stays with its fallback link.
    m_progress_timer->stop();
    m_monitor_timer.stop();
    if (m_failure_shown)
        return;
    m_failure_shown = true;
    qCWarning(lcUpdate).noquote() << "told the user:" << text;
    // What went wrong in detail is in the log; the box says where it is.
    const QString detail = QStringLiteral("详细经过记录在日志文件夹中：") + m_log_folder;
    // Queued, so that the box belongs to the window once it is on screen.
    QMetaObject::invokeMethod(
        this,
        [this, text, detail] {
            message_box(text, QStringLiteral("友情提醒"), QMessageBox::Warning,
                        isVisible() ? this : nullptr, detail);
        },
        Qt::QueuedConnection);
}

void UpdateWindow::fit_outer_size()
{
    // The size is the outer one, frame included; the frame is known only once
    // the window is on screen.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize inner = kOuterSize - frame;
    if (inner.isValid() && inner != size())
        setFixedSize(inner);
}

void UpdateWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fit_outer_size();
}

void UpdateWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fit_outer_size();
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // The window closes by itself once the files are in place.
    if (m_installing) {
        event->ignore();
        return;
    }
    if (m_run)
        m_run->clean_up();
    event->accept();
}

}  // namespace update_ui
