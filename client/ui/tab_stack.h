#pragma once
// The widget a QTabWidget keeps its pages in, to build pages straight into.
// A page made without a parent and handed to addTab() afterwards has every
// widget in it styled a second time when it moves in, which under the
// application's style sheet costs as much as building it.

class QTabWidget;
class QWidget;

namespace ui {

// The tab widget's page stack; the tab widget itself should Qt ever keep its
// pages elsewhere (addTab() then moves them as before).
QWidget* tab_stack(QTabWidget* tabs);

}  // namespace ui
