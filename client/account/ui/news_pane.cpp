/*
 * A web view that tracks loading in m_loading: show_page and loadStarted set it, and loadFinished
 * clears it and re-emits the result as page_loaded. when_loaded uses that flag and signal to run a
 * callback after the current load or after a time limit.
 */
#include "client/account/ui/news_pane.h"

#include "client/ui/desktop_links.h"
#include "client/web/ui/browser_document.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace account {

NewsPane::NewsPane(QWidget* parent) : QWebEngineView(parent)
{
    setObjectName(QStringLiteral("超文本浏览框1"));
    ui::send_new_windows_to_desktop(this);
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, &NewsPane::on_load_finished);
}

void NewsPane::show_page(const QString& url)
{
    // Set before setUrl, so a when_loaded call made right after this waits even before loadStarted
    // arrives.
    m_loading = true;
    setUrl(QUrl(url));
}

void NewsPane::on_load_finished(bool ok)
{
    m_loading = false;
    Q_EMIT page_loaded(ok);
}

void NewsPane::when_loaded(QObject* context, std::function<void()> then, int limit_ms)
{
    QPointer<QObject> guard(context);
    if (!m_loading) {
        // Queued with the context as its receiver, so `then` never runs inside the caller and is
        // dropped if the context is destroyed first.
        QTimer::singleShot(0, context, [then = std::move(then)] { then(); });
        return;
    }
    // Whichever comes first, the load or the limit, runs `then` once.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto fire = [pending, connection, guard] {
        // The first trigger disconnects the signal and empties pending, so whichever of the two
        // comes later finds nothing to run.
        QObject::disconnect(*connection);
        if (!*pending || !guard)
            return;
        auto run = std::move(*pending);
        *pending = nullptr;
        run();
    };
    *connection = connect(this, &NewsPane::page_loaded, context, [fire](bool) { fire(); });
    QTimer::singleShot(limit_ms, context, fire);
}

void hide_pane_scroll_bars(QWidget* pane)
{
    web::hide_scroll_bars(web::html_document_of_window(pane));
}

}  // namespace account
