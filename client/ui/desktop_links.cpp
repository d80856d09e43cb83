#include "client/ui/desktop_links.h"

#include "client/ui/seams.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ui {

void send_new_windows_to_desktop(QWebEngineView* view)
{
    QObject::connect(view->page(), &QWebEnginePage::newWindowRequested, view,
                     [](QWebEngineNewWindowRequest& request) {
                         // Not opened in a page of ours: the engine drops the window.
                         open_url(request.requestedUrl().toString(QUrl::FullyEncoded));
                     });
}

}  // namespace ui
