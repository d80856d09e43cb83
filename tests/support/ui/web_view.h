#pragma once
// Web views driven from a GUI test: a load or a script, waited for with a
// limit. What comes back after the limit lands in shared state, never in a
// frame that has gone.

#include "client/ui/seams.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// Runs `start` (a load of some kind) and waits for the view's next
// loadFinished: its ok flag, or nothing when it has not come in `limit_ms`.
inline std::optional<bool> wait_for_load(QWebEngineView& view, const std::function<void()>& start,
                                         int limit_ms = 20000)
{
    const auto finished = std::make_shared<std::optional<bool>>();
    const QMetaObject::Connection connection =
        QObject::connect(&view, &QWebEngineView::loadFinished, [finished](bool ok) {
            if (!*finished)
                *finished = ok;
        });
    start();
    ui::wait_until([&finished] { return finished->has_value(); }, 10, limit_ms);
    QObject::disconnect(connection);
    return *finished;
}

inline std::optional<bool> load_page(QWebEngineView& view, const QUrl& url, int limit_ms = 20000)
{
    return wait_for_load(
        view, [&] { view.load(url); }, limit_ms);
}

inline std::optional<bool> load_html(QWebEngineView& view, const QString& html,
                                     int limit_ms = 20000)
{
    return wait_for_load(
        view, [&] { view.setHtml(html); }, limit_ms);
}

// Runs `script` in the page: its result, or nothing when it has not come
// in `limit_ms`.
inline std::optional<QVariant> run_script(QWebEnginePage& page, const QString& script,
                                          int limit_ms = 10000)
{
    const auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant& value) { *result = value; });
    ui::wait_until([&result] { return result->has_value(); }, 10, limit_ms);
    return *result;
}

}  // namespace testsupport
