/*
 * Each seam calls a process-wide handler when one is set and otherwise falls back to the real Qt
 * or standard-library behaviour. Each handler sits in a function-local static, so it is built on
 * its first use whatever the order of static initialisation. message_box fills in a default title
 * before either path, so a handler sees the same request the real box would show. open_url checks
 * the address first, so its handler is reached only after that check.
 */
#include "client/ui/seams.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <random>

namespace ui {
namespace {

// Reached through a function so the slot exists before any caller can use it.
MessageBoxHandler& message_box_handler()
{
    static MessageBoxHandler handler;
    return handler;
}

OpenUrlHandler& open_url_handler()
{
    static OpenUrlHandler handler;
    return handler;
}

SaveFileHandler& save_file_handler()
{
    static SaveFileHandler handler;
    return handler;
}

RandomHandler& random_handler()
{
    static RandomHandler handler;
    return handler;
}

QMessageBox::Icon to_qt(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    // The desktop's exclamation sign is the warning triangle.
    case Icon::Exclamation: return QMessageBox::Warning;
    // None, and any value not listed, gives a box without an icon.
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Only a Yes/No box tells answers apart: Yes gives Yes, and No, Escape or closing the window all
// give No. An Ok box reports Ok however it was closed.
Answer show_real_box(const MessageBoxRequest& request, QWidget* parent)
{
    const std::unique_ptr<QMessageBox> box = make_message_box(request, parent);
    const int result = box->exec();
    if (request.buttons == Buttons::YesNo)
        return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(const MessageBoxRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(to_qt(request.icon), request.title, request.text,
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (request.buttons == Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter picks Yes; Escape and the title-bar close button pick No.
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    // Without an owner the box still blocks every window of the program.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

Answer message_box(const QString& text, const QString& title, Buttons buttons, Icon icon,
                   QWidget* parent)
{
    // The default title applies only when `title` is empty, and the handler receives the filled-in
    // title too.
    const MessageBoxRequest request{text, title.isEmpty() ? QStringLiteral("信息：") : title,
                                    buttons, icon};
    if (const auto& handler = message_box_handler())
        return handler(request);
    return show_real_box(request, parent);
}

void set_message_box_handler(MessageBoxHandler handler)
{
    message_box_handler() = std::move(handler);
}

bool open_url(const QString& url_or_path)
{
    // Parsing uses the trimmed text, but the handler is given `url_or_path` exactly as passed.
    const QUrl url(url_or_path.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    if (const auto& handler = open_url_handler())
        return handler(url_or_path);
    return QDesktopServices::openUrl(url);
}

void set_open_url_handler(OpenUrlHandler handler)
{
    open_url_handler() = std::move(handler);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& suggested,
                       const QString& filter, const QString& default_suffix)
{
    // The handler gets neither the parent nor the default suffix.
    if (const auto& handler = save_file_handler())
        return handler(caption, suggested, filter);
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    // A cancelled dialog, or one that reports no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void set_save_file_handler(SaveFileHandler handler)
{
    save_file_handler() = std::move(handler);
}

int random_int(int low, int high)
{
    // Reversed bounds are swapped, so random_int(6, 1) draws from [1, 6] just like random_int(1,
    // 6), and the handler always gets low <= high.
    if (high < low)
        std::swap(low, high);
    if (const auto& handler = random_handler())
        return handler(low, high);
    // One engine per thread, seeded once from random_device, so threads never share generator
    // state.
    static thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(engine);
}

void set_random_handler(RandomHandler handler)
{
    random_handler() = std::move(handler);
}

bool wait_until(const std::function<bool()>& predicate, int poll_ms, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    // A poll of zero or less becomes 1 ms so the loop cannot spin without waiting.
    const qint64 poll = std::max(poll_ms, 1);
    // The predicate is checked before any wait, so one that already holds returns true at once
    // without processing events.
    while (!predicate()) {
        // The last wait is cut to the time left: with limit 100 and poll 30, a check at 90 ms
        // waits only 10 ms. A limit of zero or less returns false after the first failed check.
        const qint64 left = limit_ms - clock.elapsed();
        if (left <= 0)
            return false;
        // A timed local loop rather than a sleep: events keep flowing while waiting.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::min(poll, left)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace ui
