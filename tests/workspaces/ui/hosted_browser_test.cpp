/*
 * Tests the hosted browsers and the page-load waits. make_hosted_browser returns a named
 * QWebEngineView that shows no context menu and hands new-window links to the handler set by
 * ui::set_open_url_handler, staying on its own page. make_html_viewer keeps the engine's own menu.
 * wait_for_next_load and wait_until_not_loading report through callbacks whether the page
 * completed within their limit, and is_shown_page tells whether a widget is the current page of
 * its tab widget. One local server serves the suite, and its /hang route delays its reply for
 * three seconds.
 */
#include "client/workspaces/ui/hosted_browser.h"

#include "client/ui/seams.h"
#include "client/workspaces/ui/page_load_wait.h"
#include "support/local_server.h"

#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace workspaces;

class HostedBrowser : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_site = std::make_unique<testsupport::LocalServer>();
        s_site->route("/page.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body style='height:2000px'><p>后台页面</p></body></html>",
                          "text/html; charset=utf-8");
        });
        s_site->route("/links.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body><a id='out' target='_blank' "
                          "href='http://127.0.0.1:9/elsewhere?x=1'>out</a></body></html>",
                          "text/html; charset=utf-8");
        });
        // Three seconds outlasts the 300 ms and 200 ms limits used below, so waits on /hang end at
        // their limit.
        s_site->route("/hang", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            r.set_content("<html>late</html>", "text/html");
        });
    }
    static void TearDownTestSuite() { s_site.reset(); }

    static QUrl url(const char* path)
    {
        return QUrl(QString::fromStdString(s_site->base() + path));
    }

    // Loads `path` into `view` and waits for it to complete.
    static bool load(QWebEngineView* view, const char* path)
    {
        std::optional<bool> completed;
        // The wait is armed before load(), so the start of this load cannot slip past it. The
        // empty first member means no start callback.
        wait_for_next_load(view->page(), 20000, view, {{}, [&](bool ok) { completed = ok; }});
        view->load(url(path));
        // True only if the wait answered in time and reported success.
        return ui::wait_until([&] { return completed.has_value(); }, 10, 25000) && *completed;
    }

    static bool menu_visible()
    {
        // Context menus appear as top-level QMenu widgets, so any visible one counts as an open
        // menu.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(widget) && widget->isVisible())
                return true;
        return false;
    }

    static void right_click(QWebEngineView* view)
    {
        // Clicks go to the view's focus proxy when it has one, since that widget takes the view's
        // input.
        QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    }

    // A page that has just finished loading may not take input yet, so the
    // click is repeated until `answered` holds.
    template <typename Answered>
    static bool right_click_until(QWebEngineView* view, Answered answered)
    {
        return ui::wait_until(
            [&] {
                // Checks first, so a state that has already answered earns no extra click that
                // could open a second menu.
                if (answered())
                    return true;
                right_click(view);
                return answered();
            },
            200, 10000);
    }

    static std::unique_ptr<testsupport::LocalServer> s_site;
};

std::unique_ptr<testsupport::LocalServer> HostedBrowser::s_site;

TEST_F(HostedBrowser, RightClickOpensNoMenuWhileAnHtmlViewerKeepsItsOwn)
{
    QWidget window;
    window.resize(600, 400);
    QWebEngineView* hosted = make_hosted_browser(&window, QStringLiteral("互联网浏览器_订单查询"));
    hosted->setGeometry(0, 0, 300, 400);
    QWebEngineView* viewer = make_html_viewer(&window, QStringLiteral("超文本浏览框2"));
    viewer->setGeometry(300, 0, 300, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(load(hosted, "/page.html"));
    ASSERT_TRUE(load(viewer, "/page.html"));

    // The viewer shows the engine's menu: the click reaches the page.
    ASSERT_TRUE(right_click_until(viewer, menu_visible));
    // Closes the viewer's menu so it cannot be taken for one opened by the hosted browser.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(widget))
            widget->close();
    ASSERT_TRUE(ui::wait_until([] { return !menu_visible(); }, 10, 5000));

    // The hosted browser is asked for a menu too, and shows none.
    ASSERT_TRUE(
        right_click_until(hosted, [&] { return hosted->lastContextMenuRequest() != nullptr; }));
    // Gives any menu the request would open a chance to appear before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu_visible());
    // The name passed at creation becomes the view's object name.
    EXPECT_EQ(hosted->objectName(), QStringLiteral("互联网浏览器_订单查询"));
}

TEST_F(HostedBrowser, NewWindowLinksOfEveryHostedBrowserGoToTheDesktop)
{
    std::vector<QString> opened;
    ui::set_open_url_handler([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    // Each of these names must behave the same way.
    for (const char* name : {"互联网浏览器_内容管理", "互联网浏览器_订单查询", "互联网浏览器1",
                             "互联网浏览器_分站营销", "互联网浏览器_手机"}) {
        SCOPED_TRACE(name);
        opened.clear();
        QWidget window;
        QWebEngineView* hosted = make_hosted_browser(&window, QString::fromUtf8(name));
        hosted->setGeometry(0, 0, 300, 300);
        window.show();
        ASSERT_TRUE(load(hosted, "/links.html"));
        // The click runs inside the page and follows a link that targets a new window.
        hosted->page()->runJavaScript(QStringLiteral("document.getElementById('out').click()"));
        ASSERT_TRUE(ui::wait_until([&] { return !opened.empty(); }, 10, 10000));
        // The full address, query included, is handed over exactly once.
        EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("http://127.0.0.1:9/elsewhere?x=1")});
        // The hosted view itself stays on the links page.
        EXPECT_EQ(hosted->url(), url("/links.html"));
    }
    // Unset so that no later test writes into this test's destroyed vector.
    ui::set_open_url_handler({});
}

TEST_F(HostedBrowser, LoadWaitEndsAtItsLimitWhenThePageHangs)
{
    QWebEngineView view;
    std::optional<bool> completed;
    bool started = false;
    wait_for_next_load(view.page(), 300, &view,
                       {[&] { started = true; }, [&](bool ok) { completed = ok; }});
    view.load(url("/hang"));
    ASSERT_TRUE(ui::wait_until([&] { return completed.has_value(); }, 10, 10000));
    // Hitting the 300 ms limit reports false.
    EXPECT_FALSE(*completed);
    // The start callback fires even though the page never finished.
    EXPECT_TRUE(started);  // whoever waits for the start is released too
}

TEST_F(HostedBrowser, NotLoadingWaitAnswersOnceThePageIsComplete)
{
    QWebEngineView view;
    ASSERT_TRUE(load(&view, "/page.html"));
    std::optional<bool> completed;
    wait_until_not_loading(view.page(), 20, 5000, &view, [&](bool ok) { completed = ok; });
    EXPECT_FALSE(completed.has_value());  // never inside the call
    ASSERT_TRUE(ui::wait_until([&] { return completed.has_value(); }, 10, 10000));
    // A page that is already complete answers true.
    EXPECT_TRUE(*completed);

    completed.reset();
    view.load(url("/hang"));
    // The hanging load must be under way before the wait starts, or there would be nothing to wait
    // out.
    ASSERT_TRUE(ui::wait_until([&] { return view.page()->isLoading(); }, 10, 5000));
    // The 200 ms limit ends before the 3-second reply arrives, which gives false.
    wait_until_not_loading(view.page(), 20, 200, &view, [&](bool ok) { completed = ok; });
    ASSERT_TRUE(ui::wait_until([&] { return completed.has_value(); }, 10, 10000));
    EXPECT_FALSE(*completed);
}

TEST(ShownPage, OnlyTheCurrentPageOfItsTabControl)
{
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs.addTab(first, QStringLiteral("0"));
    tabs.addTab(second, QStringLiteral("1"));
    // The first page added to a tab widget is its current page.
    EXPECT_TRUE(is_shown_page(first));
    EXPECT_FALSE(is_shown_page(second));
    tabs.setCurrentIndex(1);
    EXPECT_TRUE(is_shown_page(second));
    QWidget loose;
    // A widget outside any tab widget is never a shown page, and neither is nullptr.
    EXPECT_FALSE(is_shown_page(&loose));
    EXPECT_FALSE(is_shown_page(nullptr));
}

}  // namespace
