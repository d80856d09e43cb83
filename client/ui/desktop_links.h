#pragma once
// Links of an HTML viewer pane that ask for a window of their own
// (target="_blank", window.open) go to the desktop's browser through the
// open seam, which lets only web addresses out. The pane itself has no
// window to give them.

class QWebEngineView;

namespace ui {

void send_new_windows_to_desktop(QWebEngineView* view);

}  // namespace ui
