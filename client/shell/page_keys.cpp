/*
 * Switches the main window's pages from the keyboard. Ctrl+Tab and Ctrl+Shift+Tab step through the
 * nine pages with wrap-around, and Ctrl+1 to Ctrl+9 jump straight to a page. Every path ends in
 * go_to, which asks PageSwitch only when that page's feature button is enabled. The window's own
 * tab widgets are filtered so a Ctrl+Tab never switches them directly, and those with hidden tab
 * bars take no focus.
 */
#include "client/shell/page_keys.h"

#include "client/shell/feature_table.h"
#include "client/shell/main_window.h"
#include "client/shell/page_switch.h"
#include "client/ui/find_control.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace shell {
namespace {

// Shift is not checked, so Ctrl+Tab and Ctrl+Shift+Tab both count.
bool is_tab_step(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           (key->modifiers() & Qt::ControlModifier);
}

}  // namespace

PageKeys::PageKeys(MainWindow& window, PageSwitch& page_switch)
    : QObject(&window), m_window(window), m_switch(page_switch)
{
    auto* next = new QShortcut(&window);
    next->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    connect(next, &QShortcut::activated, this, [this] { step(1); });
    // X11 reports Shift+Tab as Backtab, with or without the Shift.
    auto* previous = new QShortcut(&window);
    previous->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                       QKeySequence(Qt::CTRL | Qt::Key_Backtab),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(previous, &QShortcut::activated, this, [this] { step(-1); });
    for (int page = 0; page < kFeatureCount; ++page) {
        // Qt::Key_1 to Key_9 are consecutive: page 0 gets Ctrl+1 and page 8 gets Ctrl+9.
        const auto digit = static_cast<Qt::Key>(Qt::Key_1 + page);
        auto* direct =
            new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, digit)), &window);
        connect(direct, &QShortcut::activated, this, [this, page] { go_to(page); });
    }

    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        // Tab widgets inside other top-level windows that are children of this one are left alone.
        if (tabs->window() != &window)
            continue;
        tabs->installEventFilter(this);
        if (tabs->tabBar()->isHidden()) {
            tabs->setFocusPolicy(Qt::NoFocus);
            tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
        }
    }
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Reached only when the window's shortcuts were not (the window is not
    // the active one): the tab widget must still not switch by itself.
    if (event->type() == QEvent::KeyPress && is_tab_step(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void PageKeys::step(int delta)
{
    const int shown = m_window.page_area()->currentIndex();
    // C++ % keeps the sign, hence the extra +kFeatureCount. From page 0, stepping -1 gives (-1 % 9
    // + 9) % 9 = 8; from 8, stepping +1 gives 0.
    go_to(((shown + delta) % kFeatureCount + kFeatureCount) % kFeatureCount);
}

void PageKeys::go_to(int page)
{
    // A page at work keeps the feature buttons disabled: no second switch.
    const auto* button =
        ui::find_control<QPushButton>(&m_window, QString::fromUtf8(feature_table()[page].button));
    // A missing button also blocks the switch.
    if (button && button->isEnabled())
        m_switch.switch_to(page);
}

}  // namespace shell
