/*
 * Drives the signed-in window and checks what its hosted pages request from the simulated customer
 * site and account server. SignedInWindow supplies the window and helpers that open a page by a
 * control's name, find controls, read each simulated service's request log, change the session
 * record and scenarios, and collect message boxes in m_boxes. Back-end pages send the session's
 * browser agent followed by " Client:" and the record's auth. The mobile page sends the mobile
 * agent and fetches a QR picture. javascript:, data: and file: site addresses are never loaded.
 */
#include "workspaces/ui/signed_in_window.h"

#include "client/ui/picture_box.h"
#include "client/workspaces/workspace_addresses.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

namespace {

using workspacetest::SignedInWindow;

class HostedPages : public SignedInWindow {
protected:
    std::string content_path(int tab)
    {
        // Reduces the tab's address to the target form that requests() compares against.
        return path_of(workspaces::content_tab_url(record().site_url, tab));
    }
    // The QR request's target for the record's web_url, escaped.
    std::string qr_path() { return path_of(workspaces::qr_code_url("http://a", record().web_url)); }
    std::string agent_of_last(const std::string& target)
    {
        const auto seen = requests("customer_site", target);
        // Empty when the target was never requested.
        return seen.empty() ? std::string() : seen.back().header("User-Agent");
    }
};

TEST_F(HostedPages, ContentManagementFromAnotherPageShowsArticlesOnce)
{
    // The window starts on page 0.
    ASSERT_EQ(pages()->currentIndex(), 0);
    ASSERT_TRUE(open("按钮_内容管理"));
    EXPECT_EQ(pages()->currentIndex(), 1);
    auto* tabs = control<QTabWidget>("高级选择夹1");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("   文章管理   "));
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_TRUE(control("互联网浏览器_内容管理")->isVisible());
    // Opening the page loads the articles tab, tab 1, exactly once.
    ASSERT_EQ(requests("customer_site", content_path(1)).size(), 1u);
    EXPECT_EQ(agent_of_last(content_path(1)),
              session().browser_user_agent() + " Client:" + record().auth);

    // Opened again while shown: nothing is reloaded. A later tab load proves
    // any reload would have been issued by then.
    ASSERT_TRUE(open("按钮_内容管理"));
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(eventually_requested("customer_site", content_path(0)));
    EXPECT_EQ(requests("customer_site", content_path(1)).size(), 1u);

    // Back from another page, the articles tab loads again.
    ASSERT_TRUE(open("按钮_订单查询"));
    ASSERT_TRUE(open("按钮_内容管理"));
    // Returning from another page keeps tab 1 current and loads it again, so there are two
    // requests.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(requests("customer_site", content_path(1)).size(), 2u);
}

TEST_F(HostedPages, TabChangeLoadsItsPageWithTheTabsDisabledMeanwhile)
{
    ASSERT_TRUE(open("按钮_内容管理"));
    auto* tabs = control<QTabWidget>("高级选择夹1");
    // The slow scenario, with ms set to 1200, delays customer-site replies long enough for the
    // loading state to be seen.
    ASSERT_TRUE(sim->set_scenario("slow", "customer_site", {{"ms", "1200"}}));

    tabs->setCurrentIndex(6);
    // While tab 6 loads, the tabs are disabled, the loading label and picture are shown, and the
    // browser is hidden.
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_TRUE(control<QLabel>("透明标签_载入中")->isVisible());
    EXPECT_EQ(control<QLabel>("透明标签_载入中")->text(), QStringLiteral("载入中..."));
    EXPECT_TRUE(control("图片框9")->isVisible());
    EXPECT_FALSE(control("互联网浏览器_内容管理")->isVisible());

    // Until the browser has taken the navigation, another tab is refused.
    tabs->setCurrentIndex(3);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("请等待当前页面载入完成"));
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("信息："));
    // The tab widget still moves to tab 3, but that tab's page is never requested, as checked
    // below.
    EXPECT_EQ(tabs->currentIndex(), 3);

    // The tabs are enabled again once the tab 6 load is through, and the browser returns.
    ASSERT_TRUE(ui::wait_until([&] { return tabs->isEnabled(); }, 20, 30000));
    EXPECT_FALSE(control("透明标签_载入中")->isVisible());
    EXPECT_FALSE(control("图片框9")->isVisible());
    EXPECT_TRUE(control("互联网浏览器_内容管理")->isVisible());
    // This is the tab 6 load, requested once.
    EXPECT_EQ(requests("customer_site", "/index.php?g=Admin&m=Guestbook&a=index&menuid=55").size(),
              1u);
    EXPECT_TRUE(requests("customer_site", content_path(3)).empty());
}

TEST_F(HostedPages, RegionalMarketingAppendsAuthWithNothingBeforeThePath)
{
    ASSERT_TRUE(open("按钮_分站营销"));
    EXPECT_EQ(pages()->currentIndex(), 7);
    const std::string target =
        "/index.php?g=Admin&m=Extarea&a=index&menuid=87&auth=" + record().auth;
    ASSERT_TRUE(eventually_requested("customer_site", target));
    EXPECT_EQ(control("互联网浏览器_分站营销")->geometry(), QRect(-1, 0, 902, 466));
    // Every target starts with /index.php?, so nothing is put before the path.
    for (const auto& entry : sim->log("customer_site"))
        EXPECT_EQ(entry.target.rfind("/index.php?", 0), 0u) << entry.target;
}

TEST_F(HostedPages, MobilePreviewThenOrderQueryWithTheClientAgentAgain)
{
    ASSERT_TRUE(open("按钮_移动互联"));
    EXPECT_EQ(pages()->currentIndex(), 2);
    const auto site = requests("customer_site", "/");
    ASSERT_FALSE(site.empty());
    // The site root was fetched with the mobile agent.
    EXPECT_EQ(site.back().header("User-Agent"), workspaces::kMobileUserAgent);
    EXPECT_EQ(requests("account_server", qr_path()).size(), 1u);
    EXPECT_FALSE(control<ui::PictureBox>("图片框_二维码")->picture().isNull());
    EXPECT_FALSE(control<ui::PictureBox>("图片框10")->picture().isNull());
    EXPECT_TRUE(control("超文本浏览框3")->isVisible());
    EXPECT_FALSE(control("图片框11")->isVisible());

    ASSERT_TRUE(open("按钮_订单查询"));
    EXPECT_EQ(pages()->currentIndex(), 4);
    const std::string order = "/index.php?g=Admin&m=Order&a=index&menuid=58";
    ASSERT_TRUE(eventually_requested("customer_site", order));
    // Back on a back-end page the client agent is used again, so the mobile agent does not stick.
    EXPECT_EQ(agent_of_last(order), session().browser_user_agent() + " Client:" + record().auth);
}

TEST_F(HostedPages, QrReplyThatIsNoImageLeavesTheBoxEmpty)
{
    ASSERT_TRUE(open("按钮_移动互联"));
    ASSERT_FALSE(control<ui::PictureBox>("图片框_二维码")->picture().isNull());
    // From here on the account server answers the QR request with something that is not an image.
    ASSERT_TRUE(sim->set_scenario("not_image", "account_server"));
    ASSERT_TRUE(open("按钮_移动互联"));
    EXPECT_EQ(requests("account_server", qr_path()).size(), 2u);
    // The box is cleared rather than left with the earlier picture, and no message box appears.
    EXPECT_TRUE(control<ui::PictureBox>("图片框_二维码")->picture().isNull());
    EXPECT_EQ(pages()->currentIndex(), 2);
    EXPECT_TRUE(control("超文本浏览框3")->isVisible());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(HostedPages, WechatLeavesTheAgentAlone)
{
    ASSERT_TRUE(open("按钮_移动互联"));
    ASSERT_TRUE(open("按钮_微信"));
    EXPECT_EQ(pages()->currentIndex(), 8);
    // Opening this page after the mobile one leaves the global agent set to the mobile agent.
    EXPECT_EQ(ui::browser_user_agent(), QString::fromLatin1(workspaces::kMobileUserAgent));
}

TEST_F(HostedPages, PanesLoadOnlyWebAddressesAndStayAsTheyWereOtherwise)
{
    const struct {
        const char* button;
        const char* view;
    } panes[] = {
        {"按钮_内容管理", "互联网浏览器_内容管理"},
        {"按钮_移动互联", "超文本浏览框3"},
        {"按钮_订单查询", "互联网浏览器_订单查询"},
        {"按钮_分站营销", "互联网浏览器_分站营销"},
    };
    // Each would retitle the pane (or leave it) if it were loaded.
    const char* const addresses[] = {"javascript:document.title='pwned';//",
                                     "data:text/html,<title>pwned</title><!--", "file:///etc/"};
    const std::string site = record().site_url;
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.button);
        // The real site address is restored first, so each pane loads normally before the bad
        // addresses are tried.
        session().record().site_url = site;
        ASSERT_TRUE(open(pane.button));
        auto* view = control<QWebEngineView>(pane.view);
        // The baseline is an http page that has finished loading.
        ASSERT_TRUE(ui::wait_until(
            [&] {
                return view->url().scheme() == QLatin1String("http") && !view->page()->isLoading();
            },
            20, 20000));
        const QUrl shown = view->url();
        const QString title = view->title();
        for (const char* address : addresses) {
            // Each bad address becomes the site address before the pane is opened again.
            session().record().site_url = address;
            ASSERT_TRUE(open(pane.button));
        }
        // Whatever one of them started would have shown by now.
        EXPECT_FALSE(ui::wait_until(
            [&] {
                // The wait is expected to time out: for the full two seconds, neither the
                // requested URL, the URL nor the title may change.
                return view->page()->requestedUrl() != shown || view->url() != shown ||
                       view->title() != title;
            },
            20, 2000))
            << view->url().toString().toStdString() << " " << view->title().toStdString();
    }
}

TEST_F(HostedPages, TheQrRequestCarriesTheWholeSiteAddressEscaped)
{
    session().record().web_url = "http://www.shop.cn/?a=1&b=2#top";
    ASSERT_TRUE(open("按钮_移动互联"));
    // The query marks, the ampersand and the fragment are all escaped into the single u parameter.
    EXPECT_EQ(requests("account_server",
                       "/erweima.php?u=http%3A%2F%2Fwww.shop.cn%2F%3Fa%3D1%26b%3D2%23top")
                  .size(),
              1u);
}

TEST_F(HostedPages, RightClickInABackEndPageOpensNoMenu)
{
    ASSERT_TRUE(open("按钮_内容管理"));
    auto* browser = control<QWebEngineView>("互联网浏览器_内容管理");
    // The window is activated first so the synthetic clicks reach this page.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Right-click until the page has asked for its menu (a page that has
    // just been shown may not take input yet).
    ASSERT_TRUE(ui::wait_until(
        [&] {
            QWidget* surface = browser->focusProxy() ? browser->focusProxy() : browser;
            QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(60, 60));
            return browser->lastContextMenuRequest() != nullptr;
        },
        200, 10000));
    QCoreApplication::processEvents();
    // After the request has been handled, no menu may be visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu*>(widget) && widget->isVisible());
}

}  // namespace
