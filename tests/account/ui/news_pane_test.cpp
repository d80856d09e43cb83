/*
 * Tests a NewsPane web view against a local HTTP server that serves three pages: a long list that
 * overflows the pane, a page that answers only after 2.5 seconds, and a page of links. Each test
 * loads a page with show_page, then waits on page_loaded or polls is_loading. It then checks the
 * result through scripts run in the page, through the open-URL seam, or through the when_loaded
 * continuation. The layout helper reads three facts in one script, so a test can compare the page
 * before and after hide_pane_scroll_bars.
 */
#include "client/account/ui/news_pane.h"
#include "client/ui/seams.h"

#include "support/local_server.h"
#include "support/ui/web_view.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using account::NewsPane;

class NewsPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sixty long items make the page taller than the 248-pixel pane the tests use, so a
        // vertical scroll bar appears.
        std::string items;
        for (int i = 1; i <= 60; ++i)
            items += "<li>服务动态 " + std::to_string(i) + "：一条很长很长的新闻标题</li>";
        m_server.reply("/long", "<html><body><ul>" + items + "</ul></body></html>");
        m_server.route("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The 2500 ms delay is longer than the 300 ms limit given to when_loaded below, so
            // that limit expires while this page is still loading.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            res.set_content("<html><body>late</body></html>", "text/html; charset=utf-8");
        });
    }

    QString url(const char* path) const
    {
        return QString::fromStdString("http://" + m_server.host() + path);
    }

    // [overflow of html, content taller than the view, width the scroll bar takes]
    QVariantList layout(QWebEngineView& view)
    {
        const QString script =
            QStringLiteral("[getComputedStyle(document.documentElement).overflow,"
                           " document.documentElement.scrollHeight > window.innerHeight,"
                           " window.innerWidth - document.documentElement.clientWidth]");
        // If the script gives no answer, the result is an empty QVariant and so an empty list;
        // callers check for three entries before they index.
        return testsupport::run_script(*view.page(), script).value_or(QVariant()).toList();
    }

    testsupport::LocalServer m_server;
};

TEST_F(NewsPaneTest, ALoadedPageKeepsItsScrollBarsUntilTheyAreHidden)
{
    NewsPane pane;
    pane.resize(264, 248);
    pane.show();
    QSignalSpy loaded(&pane, &NewsPane::page_loaded);
    pane.show_page(url("/long"));
    EXPECT_TRUE(pane.is_loading());
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_FALSE(pane.is_loading());
    // Loading alone hides nothing (the start-up and the hourly reload).
    ui::wait_until([] { return false; }, 20, 300);
    const QVariantList before = layout(pane);
    ASSERT_EQ(before.size(), 3);
    ASSERT_TRUE(before[1].toBool());
    EXPECT_NE(before[0].toString(), QStringLiteral("hidden"));
    // A positive gap between innerWidth and clientWidth is the width taken by a visible vertical
    // scroll bar.
    EXPECT_GT(before[2].toInt(), 0);

    // What a sign-in does once the pane has loaded.
    account::hide_pane_scroll_bars(&pane);
    QVariantList after;
    // The style change reaches the page asynchronously, so the layout is polled until overflow
    // reads "hidden".
    ASSERT_TRUE(ui::wait_until(
        [&] {
            after = layout(pane);
            return after.size() == 3 && after[0].toString() == QStringLiteral("hidden");
        },
        50, 10000));
    // The content is still taller than the view, yet the scroll bar takes no width: the bars are
    // hidden, not made unneeded.
    EXPECT_TRUE(after[1].toBool());
    EXPECT_EQ(after[2].toInt(), 0);
    EXPECT_EQ(pane.objectName(), QStringLiteral("超文本浏览框1"));
}

TEST_F(NewsPaneTest, RightClickShowsTheEnginesMenu)
{
    NewsPane pane;
    pane.resize(264, 248);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QSignalSpy loaded(&pane, &NewsPane::page_loaded);
    pane.show_page(url("/long"));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_NE(pane.contextMenuPolicy(), Qt::NoContextMenu);
    const auto menu_visible = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(widget) && widget->isVisible())
                return true;
        return false;
    };
    // A click that comes before the page's surface takes input is lost:
    // click again until the page answers.
    QWidget* surface = pane.focusProxy() ? pane.focusProxy() : &pane;
    bool shown = false;
    // Up to five right-clicks; after each one the test waits for any visible top-level QMenu.
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
        shown = ui::wait_until(menu_visible, 10, 2000);
    }
    ASSERT_TRUE(shown);
    // Every open menu is closed so that none outlives the test.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(widget))
            widget->close();
}

TEST_F(NewsPaneTest, NewsForANewWindowOpensInTheDesktopBrowser)
{
    const std::string item = "http://" + m_server.host() + "/news/1.html";
    m_server.reply("/links",
                   "<html><body>"
                   "<a id='web' target='_blank' href='" +
                       item +
                       "'>服务动态</a>"
                       "<a id='file' target='_blank' href='file:///etc/passwd'>本机文件</a>"
                       "<a id='here' href='/long'>本窗口</a>"
                       "</body></html>");
    std::vector<QString> opened;
    ui::set_open_url_handler([&opened](const QString& address) {
        opened.push_back(address);
        return true;
    });
    NewsPane pane;
    pane.resize(264, 248);
    pane.show();
    QSignalSpy loaded(&pane, &NewsPane::page_loaded);
    pane.show_page(url("/links"));
    ASSERT_TRUE(loaded.wait(20000));

    // The file link is clicked first; only the web link's address may reach the handler, so a file
    // URL aimed at a new window opens nothing.
    for (const char* id : {"file", "web"})
        pane.page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    ASSERT_TRUE(ui::wait_until([&] { return !opened.empty(); }, 20, 10000));
    // The pause lets a late second open arrive before the list is compared.
    ui::wait_until([] { return false; }, 20, 300);
    // The handler captures the local vector by reference, so it is removed before that vector goes
    // out of scope.
    ui::set_open_url_handler({});
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(item)});
    // The pane stays on its page.
    EXPECT_EQ(pane.url(), QUrl(url("/links")));
}

TEST_F(NewsPaneTest, ContinuesOnceLoadedOrAtTheLimit)
{
    NewsPane pane;
    QObject context;
    int runs = 0;

    // Nothing loading: at once, but from the event loop.
    pane.when_loaded(
        &context, [&] { ++runs; }, 5000);
    // Even with nothing loading, when_loaded does not call back synchronously.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(ui::wait_until([&] { return runs == 1; }, 10, 2000));

    // Loading: after the load.
    pane.show_page(url("/long"));
    pane.when_loaded(
        &context, [&] { ++runs; }, 20000);
    ASSERT_TRUE(ui::wait_until([&] { return runs == 2; }, 10, 20000));
    EXPECT_FALSE(pane.is_loading());

    // A page that takes longer than the limit: once, at the limit.
    pane.show_page(url("/slow"));
    pane.when_loaded(
        &context, [&] { ++runs; }, 300);
    // The limit fires first; the slow page still finishes afterwards, and the pause that follows
    // shows the continuation does not run a second time.
    ASSERT_TRUE(ui::wait_until([&] { return runs == 3; }, 10, 2000));
    EXPECT_TRUE(pane.is_loading());
    ASSERT_TRUE(ui::wait_until([&] { return !pane.is_loading(); }, 20, 20000));
    ui::wait_until([] { return false; }, 20, 200);
    EXPECT_EQ(runs, 3);
}

TEST_F(NewsPaneTest, DropsTheContinuationOfAGoneContext)
{
    NewsPane pane;
    int runs = 0;
    {
        QObject context;
        pane.show_page(url("/long"));
        pane.when_loaded(
            &context, [&] { ++runs; }, 300);
    }
    ASSERT_TRUE(ui::wait_until([&] { return !pane.is_loading(); }, 20, 20000));
    ui::wait_until([] { return false; }, 20, 500);
    EXPECT_EQ(runs, 0);
}

}  // namespace
