#pragma once
// The embedded browsers and viewers of the workspace pages, and their
// loading look.

#include <QString>

class QLabel;
class QRect;
class QUrl;
class QWebEngineView;
class QWidget;

namespace workspaces {

// A browser hosting the service's pages: no context menu on right-click; a
// link that asks for a new window opens in the desktop's browser.
QWebEngineView* make_hosted_browser(QWidget* parent, const QString& name);

// Whether a pane may load `url`: http or https with a host. Addresses come
// from the network (the account record), so a script, file or data address
// is never loaded.
bool is_web_address(const QUrl& url);
// Loads `url` into `view` when it is a web address; otherwise the pane stays
// as it was. Whether it loads.
bool load_web_address(QWebEngineView* view, const QUrl& url);
// An HTML viewer pane: keeps the engine's own context menu; a link that
// asks for a new window opens in the desktop's browser.
QWebEngineView* make_html_viewer(QWidget* parent, const QString& name);

// The 100 × 100 animated loading picture, hidden until shown.
QLabel* make_loading_picture(QWidget* parent, const QString& name, int x, int y);
void show_loading_picture(QLabel* picture);
void hide_loading_picture(QLabel* picture);

// A transparent caption at `rect`, "载入中..." on the loading look.
QLabel* make_caption(QWidget* parent, const QString& name, const QRect& rect, const QString& text);

// Whether `page` is the page its tab control shows.
bool is_shown_page(const QWidget* page);

}  // namespace workspaces
