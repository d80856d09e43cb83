/*
 * Tests the statistics page, which opens the customer's statistics address in an embedded browser,
 * fills in the record's statistics key as password and submits it, with a loading label and
 * picture covering the browser meanwhile. `stat_requests` filters the simulator's log by the path
 * of `record().stat_cnzz` and by method, so GET counts page loads and POST counts submissions; the
 * stat_variant scenario picks which form the simulator serves. A derived fixture serves a page
 * whose script blocks, to check that the page gives the feature buttons back after its sign-in
 * time limit.
 */
#include "client/workspaces/ui/statistics_page.h"
#include "support/local_server.h"
#include "workspaces/ui/signed_in_window.h"

#include "client/workspaces/ui/browser_document_helper.h"
#include "client/workspaces/workspace_addresses.h"

#include <QLabel>
#include <QWebEngineView>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

using workspacetest::SignedInWindow;

class StatisticsPage : public SignedInWindow {
protected:
    // The statistics page is on the simulator's "stat" role.
    std::vector<testsupport::SimProcess::LogEntry> stat_requests(const std::string& method)
    {
        std::vector<testsupport::SimProcess::LogEntry> found;
        // `path_of` turns the record's full address into the target form the log records.
        for (auto& entry : requests("stat", path_of(record().stat_cnzz)))
            if (entry.method == method)
                found.push_back(std::move(entry));
        return found;
    }

    bool open_statistics(const char* variant)
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(sim->set_scenario("stat_variant", "stat", {{"variant", variant}}));
        return open("按钮_查询统计");
    }
};

TEST_F(StatisticsPage, FillsThePasswordAndPressesViewData)
{
    control<QPushButton>("按钮_查询统计")->click();
    // Checked right after the click, before any wait: the loading label and picture cover the
    // still hidden browser.
    EXPECT_TRUE(control<QLabel>("透明标签_载入中1")->isVisible());
    EXPECT_TRUE(control("图片框7")->isVisible());
    EXPECT_FALSE(control("互联网浏览器1")->isVisible());
    ASSERT_TRUE(ui::wait_until([&] { return buttons_enabled(); }, 20, 30000));

    EXPECT_EQ(pages()->currentIndex(), 3);
    const auto shown = stat_requests("GET");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].header("User-Agent"), workspaces::kStatisticsUserAgent);
    const auto posted = stat_requests("POST");
    ASSERT_EQ(posted.size(), 1u);
    // With the plain form the key is posted under the field name "password".
    EXPECT_NE(posted[0].body.find("password=" + record().stat_key), std::string::npos)
        << posted[0].body;
    EXPECT_TRUE(control("互联网浏览器1")->isVisible());
    EXPECT_FALSE(control("透明标签_载入中1")->isVisible());
    EXPECT_FALSE(control("图片框7")->isVisible());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StatisticsPage, OtherBrowsersSendTheStatisticsAgentAfterwards)
{
    ASSERT_TRUE(open_statistics("plain"));
    ASSERT_TRUE(open("按钮_信息发布"));
    const auto seo = requests("service_site", "/index.php/clientseo/");
    ASSERT_FALSE(seo.empty());
    // A page loaded after the statistics page still carries the statistics user agent.
    EXPECT_EQ(seo.back().header("User-Agent"), workspaces::kStatisticsUserAgent);
}

TEST_F(StatisticsPage, PasswordInputKnownByItsIdOnlyIsFilled)
{
    ASSERT_TRUE(open_statistics("id_only"));
    const auto posted = stat_requests("POST");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].body.find("view_pwd=" + record().stat_key), std::string::npos)
        << posted[0].body;
}

TEST_F(StatisticsPage, PageWithAVerificationNumberIsFilledButNotSubmitted)
{
    ASSERT_TRUE(open_statistics("number"));
    // One GET and no POST: the form is filled but never sent.
    EXPECT_TRUE(stat_requests("POST").empty());
    EXPECT_EQ(stat_requests("GET").size(), 1u);

    workspaces::BrowserDocumentHelper helper;
    ASSERT_TRUE(helper.attach(control("互联网浏览器1")));
    std::optional<workspaces::ElementInfo> password;
    // The helper reads the input back through a callback, so the wait below polls until the
    // callback has run.
    helper.find_text_input(QStringLiteral("password"), 0,
                           [&](const auto& element) { password = element; });
    ASSERT_TRUE(ui::wait_until([&] { return password.has_value(); }, 10, 10000));
    EXPECT_EQ(password->value, QString::fromStdString(record().stat_key));
}

TEST_F(StatisticsPage, AnAddressWithoutSchemeIsOpenedAsHttp)
{
    std::string& address = session().record().stat_cnzz;
    ASSERT_EQ(address.rfind("http://", 0), 0u);
    address.erase(0, 7);
    control<QPushButton>("按钮_查询统计")->click();
    ASSERT_TRUE(ui::wait_until([&] { return buttons_enabled(); }, 20, 30000));
    EXPECT_EQ(stat_requests("GET").size(), 1u);
    EXPECT_EQ(stat_requests("POST").size(), 1u);
}

// A page whose scripts stop answering while the sign-in talks to it: it
// blocks on a request that is answered only when the test ends.
class StatisticsPageThatHangs : public StatisticsPage {
protected:
    void SetUp() override
    {
        StatisticsPage::SetUp();
        // A page with a password input whose script, 500 ms after load, sends a synchronous
        // request to /hold and so blocks the page's scripts.
        m_site.route("/stat", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><input type='password' name='password'>"
                                 "<script>setTimeout(function () {"
                                 "  var wait = new XMLHttpRequest();"
                                 "  wait.open('GET', '/hold', false);"
                                 "  wait.send();"
                                 "}, 500);</script></body></html>",
                                 "text/html; charset=utf-8");
        });
        m_site.route("/hold", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_mutex);
            // The handler waits up to 60 s for `m_release`; the predicate makes a spurious wakeup
            // go back to waiting.
            m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_release; });
            response.set_content("late", "text/plain");
        });
    }
    void TearDown() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_release = true;
        }
        // Released before the application goes, so a waiting /hold handler returns at once instead
        // of holding on for its 60 s.
        m_released.notify_all();
        StatisticsPage::TearDown();
        m_site.stop();
    }

    testsupport::LocalServer m_site;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

TEST_F(StatisticsPageThatHangs, TheFeatureButtonsComeBackAtTheLimit)
{
    auto* page = window().findChild<workspaces::StatisticsPage*>(QStringLiteral("StatisticsPage"));
    ASSERT_NE(page, nullptr);
    // 6000 ms, well inside the 20000 ms the test waits for the buttons.
    page->set_sign_in_limit_ms(6000);
    // Pointed at the local server before the click, so the page opens the blocking page.
    session().record().stat_cnzz = m_site.base() + "/stat";
    control<QPushButton>("按钮_查询统计")->click();
    EXPECT_FALSE(buttons_enabled());
    ASSERT_TRUE(ui::wait_until([&] { return buttons_enabled(); }, 20, 20000));
    EXPECT_TRUE(control("互联网浏览器1")->isVisible());
    EXPECT_FALSE(control("透明标签_载入中1")->isVisible());
    EXPECT_FALSE(control("图片框7")->isVisible());
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
