/*
 * Finds the page stack Qt creates inside a QTabWidget by its object name, falling back to the tab
 * widget itself.
 */
#include "client/ui/tab_stack.h"

#include <QStackedWidget>
#include <QTabWidget>

namespace ui {

QWidget* tab_stack(QTabWidget* tabs)
{
    auto* stack = tabs->findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                                   Qt::FindDirectChildrenOnly);
    return stack ? static_cast<QWidget*>(stack) : tabs;
}

}  // namespace ui
