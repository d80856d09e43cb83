/*
 * Routes message boxes, opening addresses and starting programs through replaceable handlers. Each
 * action calls its handler when one is set and otherwise does the real work through Qt or the
 * platform layer.
 */
#include "update/ui/seams.h"

#include "platform/platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QWidget>

namespace update_ui {

namespace {

MessageBoxHandler& box_handler()
{
    // Each handler is a function-local static, created empty on first use and kept for the whole
    // process.
    static MessageBoxHandler handler;
    return handler;
}

OpenUrlHandler& url_handler()
{
    static OpenUrlHandler handler;
    return handler;
}

StartProgramHandler& program_handler()
{
    static StartProgramHandler handler;
    return handler;
}

QWidget* first_visible_window()
{
    // Takes the first visible window in Qt's top-level list order, and null when none is visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow())
            return widget;
    return nullptr;
}

}  // namespace

void message_box(const QString& text, const QString& title, QMessageBox::Icon icon, QWidget* owner,
                 const QString& detail)
{
    // The owner is resolved before the handler sees the request, so a handler gets the same owner
    // the real box would.
    MessageBoxRequest request{text, title, icon, owner ? owner : first_visible_window(), detail};
    if (box_handler()) {
        box_handler()(request);
        return;
    }
    QMessageBox box(request.icon, request.title, request.text, QMessageBox::Ok, request.owner);
    // An owned box blocks only its window; a box without an owner blocks the whole application.
    box.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.detail.isEmpty())
        box.setDetailedText(request.detail);
    box.exec();
}

void set_message_box_handler(MessageBoxHandler handler)
{
    box_handler() = std::move(handler);
}

bool open_url(const QString& address)
{
    if (url_handler())
        return url_handler()(address);
    // A local path opens as a file; anything with a scheme as it is.
    const QUrl url =
        QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address);
    return QDesktopServices::openUrl(url);
}

void set_open_url_handler(OpenUrlHandler handler)
{
    url_handler() = std::move(handler);
}

bool start_program(const QString& path)
{
    if (program_handler())
        return program_handler()(path);
    return platform::start_detached(path.toStdString(), {});
}

void set_start_program_handler(StartProgramHandler handler)
{
    program_handler() = std::move(handler);
}

}  // namespace update_ui
