/*
 * Routes a web profile's download requests through a save dialog and reports failures.
 * save_downloads connects the profile's downloadRequested signal to ask_where for as long as the
 * owner lives. ask_where proposes the download folder plus the suggested name, cancels on an empty
 * answer, and otherwise sets the directory and file name, hooks state changes to report_failure
 * and accepts. report_failure shows a warning only for interrupted or cancelled downloads.
 */
#include "client/ui/downloads.h"

#include "client/ui/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWidget>

namespace ui {
namespace {

QString download_folder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no download folder known, the dialog starts in the home folder.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Once accepted, a download ends cancelled only when the engine could not
// write where the user chose (the user's own cancel comes before accepting).
void report_failure(QWebEngineDownloadRequest* download, QPointer<QWidget> owner)
{
    QString reason;
    switch (download->state()) {
    case QWebEngineDownloadRequest::DownloadInterrupted:
        reason = download->interruptReasonString();
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        reason = QStringLiteral("无法写入“%1”").arg(download->downloadDirectory());
        break;
    // Requested, in progress and completed downloads report nothing.
    default: return;
    }
    message_box(QStringLiteral("文件“%1”下载失败：%2").arg(download->downloadFileName(), reason),
                QStringLiteral("提示"), Buttons::Ok, Icon::Warning, owner.data());
}

void ask_where(QWebEngineDownloadRequest* download, QPointer<QWidget> owner)
{
    // A request that another handler has already accepted or cancelled is left alone.
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString suggested = QDir(download_folder()).filePath(download->downloadFileName());
    // The dialog asks before it replaces a file that exists.
    const QString chosen = save_file_name(owner.data(), QStringLiteral("保存文件"), suggested,
                                          QStringLiteral("所有文件 (*)"));
    // An empty name means the dialog was dismissed; cancelling tells the engine to drop the
    // download.
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // Runs on every state change of this download and stops with it; the owner may be gone by
    // then, hence the guarded pointer.
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                     [download, owner] { report_failure(download, owner); });
    download->accept();
}

}  // namespace

void save_downloads(QWebEngineProfile* profile, QWidget* owner)
{
    if (!profile || !owner)
        return;
    // The signal's context is the owner, so this handler stops when the owner is destroyed.
    QPointer<QWidget> guarded(owner);
    QObject::connect(
        profile, &QWebEngineProfile::downloadRequested, owner,
        [guarded](QWebEngineDownloadRequest* download) { ask_where(download, guarded); });
}

}  // namespace ui
