#pragma once
// The keyboard's way to the pages: Ctrl+Tab / Ctrl+Shift+Tab to the next or
// previous page and Ctrl+1 … Ctrl+9 to a page, each through the page switch
// with its sign-in guard. The tab widgets of the window switch nothing by
// keyboard on their own, and those whose headers are hidden take no focus.

#include <QObject>

namespace shell {

class MainWindow;
class PageSwitch;

class PageKeys final : public QObject {
    Q_DISABLE_COPY_MOVE(PageKeys)
public:
    PageKeys(MainWindow& window, PageSwitch& page_switch);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);
    void go_to(int page);

    MainWindow& m_window;
    PageSwitch& m_switch;
};

}  // namespace shell
