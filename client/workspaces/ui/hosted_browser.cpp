/*
 * Builds and drives the web-engine views and loading indicators that the workspace pages share.
 * Hosted browsers and HTML viewers both send new-window requests to the desktop and differ only in
 * the context menu. load_web_address lets navigation happen only through is_web_address. The
 * loading picture is a hidden label whose movie runs only while it is shown.
 */
#include "client/workspaces/ui/hosted_browser.h"

#include "client/ui/artwork.h"
#include "client/ui/desktop_links.h"
#include "client/ui/placement.h"

#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QUrl>
#include <QWebEngineView>

namespace workspaces {

QWebEngineView* make_hosted_browser(QWidget* parent, const QString& name)
{
    auto* view = new QWebEngineView(parent);
    view->setObjectName(name);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    ui::send_new_windows_to_desktop(view);
    return view;
}

bool is_web_address(const QUrl& url)
{
    // The scheme is lowercased first, so "HTTPS" also passes; an http address with an empty host
    // is still refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool load_web_address(QWebEngineView* view, const QUrl& url)
{
    if (!is_web_address(url))
        return false;
    view->load(url);
    return true;
}

QWebEngineView* make_html_viewer(QWidget* parent, const QString& name)
{
    auto* view = new QWebEngineView(parent);
    view->setObjectName(name);
    ui::send_new_windows_to_desktop(view);
    return view;
}

QLabel* make_loading_picture(QWidget* parent, const QString& name, int x, int y)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(x, y, 100, 100);
    picture->setAlignment(Qt::AlignCenter);
    picture->setAttribute(Qt::WA_TranslucentBackground);
    // The movie is parented to the label and goes away with it.
    auto* movie = new QMovie(ui::art::movie(ui::art::loading), QByteArray(), picture);
    picture->setMovie(movie);
    picture->hide();
    return picture;
}

void show_loading_picture(QLabel* picture)
{
    if (QMovie* movie = picture->movie())
        movie->start();
    picture->show();
    // Raised so it stays above a browser it is placed over.
    picture->raise();
}

void hide_loading_picture(QLabel* picture)
{
    // Stopping the movie means no frames are animated while the picture is hidden.
    if (QMovie* movie = picture->movie())
        movie->stop();
    picture->hide();
}

QLabel* make_caption(QWidget* parent, const QString& name, const QRect& rect, const QString& text)
{
    auto* caption = ui::add<QLabel>(parent, name, rect, text);
    caption->setAttribute(Qt::WA_TranslucentBackground);
    return caption;
}

bool is_shown_page(const QWidget* page)
{
    // A null page, or one whose parent is not a QStackedWidget, never counts as shown.
    const auto* stack = page ? qobject_cast<const QStackedWidget*>(page->parentWidget()) : nullptr;
    return stack && stack->currentWidget() == page;
}

}  // namespace workspaces
