/*
 * Tests the check-up page end to end against a local statistics server. SetUp points both
 * statistics endpoints at StatsServer, signs a session in, replaces the random source with a fixed
 * step and builds the page on a temporary config. Each scan test clicks start, waits for the fetch
 * to move the bar, stops the poll timer and turns the run loop by hand through PageDriver. A full
 * fetch makes six requests, so the server's target count tells whether a later scan fetched again
 * or reused the kept record. Reminder tests tick the minute and hour timers and read the counts
 * back from the config file.
 */
#include "client/checkup/ui/checkup_page.h"

#include "checkup/support/page_driver.h"
#include "checkup/support/stats_server.h"
#include "client/account/account_session.h"
#include "client/checkup/domain_age.h"
#include "client/settings/config_file.h"
#include "client/ui/app_context.h"
#include "client/ui/artwork.h"
#include "client/ui/seams.h"
#include "client/web/endpoints.h"
#include "support/temp_dir.h"
#include "support/ui/message_boxes.h"
#include "text/charset.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace checkup {
namespace {

using checkup_test::StatsPage;
using checkup_test::StatsServer;

// Looked up by host name: the site's IP comes from a real lookup.
constexpr const char* kSite = "localhost:8080";
constexpr int kWaitMs = checkup_test::PageDriver::kWaitMs;

// Status text colour while running and when finished; kGrey is the colour after a cancel.
const QColor kGreen(128, 224, 0);
const QColor kGrey(128, 128, 128);

using checkup_test::expected_visible;
using checkup_test::hidden_on_rerun;
using checkup_test::kept_on_rerun;

// Deriving from PageDriver lets each test call click, text and tick directly on the page set in
// SetUp.
class CheckupPageTest : public ::testing::Test, protected checkup_test::PageDriver {
protected:
    void SetUp() override
    {
        // The page must ask for a number from 1 to 4; the answer, m_step, sets how far the bar
        // moves per tick, as the tests below bear out: step 3 goes from 3 to 402, step 4 ends
        // exactly at 400.
        ui::set_random_handler([this](int low, int high) {
            EXPECT_EQ(low, 1);
            EXPECT_EQ(high, 4);
            return m_step;
        });
        serve_good_site();
        m_config = std::make_unique<settings::ConfigFile>(m_dir.str());
        m_context.run_dir = QString::fromStdString(m_dir.str());
        m_context.config = m_config.get();
        m_context.endpoints = web::default_endpoints();
        // Both the main and the whois endpoint go to the same local server, which tells them apart
        // by path.
        m_context.endpoints.aizhan = m_server.host();
        m_context.endpoints.aizhan_whois = m_server.host();
        m_session = std::make_unique<account::AccountSession>(m_context.endpoints);
        // A host name, so 标签_域名IP1 shows the result of a real lookup of localhost.
        m_session->record().web_url = kSite;
        m_session->set_signed_in(true);
        m_context.session = m_session.get();
        m_context.events = &m_events;
        // Built last, from a context that is complete by now.
        m_page = std::make_unique<CheckupPage>(m_context);
        set_page(m_page.get());
    }

    void TearDown() override
    {
        // The page goes while the handler, which captures this fixture, is still installed;
        // clearing the handler afterwards leaves none pointing at a finished fixture.
        m_page.reset();
        ui::set_random_handler({});
    }

    void serve_good_site()
    {
        // One page per route; since a queue's last page repeats, every later request of the route
        // gets it too.
        m_server.set_pages(StatsServer::Overview, {{200, checkup_test::overview_page(kSite)}});
        m_server.set_pages(StatsServer::Backlinks, {{200, checkup_test::backlink_reply()}});
        m_server.set_pages(StatsServer::Whois,
                           {{200, checkup_test::whois_page("2010-05-10", "2026-05-10")}});
    }

    testsupport::TempDir m_dir;
    // Collects the message boxes the page shows; tests read their text and title.
    testsupport::MessageBoxes m_boxes;
    // Declared before the page, so the page is destroyed first while the server still answers.
    StatsServer m_server;
    std::unique_ptr<settings::ConfigFile> m_config;
    std::unique_ptr<account::AccountSession> m_session;
    ui::AppContext m_context;
    ui::SessionEvents m_events;
    std::unique_ptr<CheckupPage> m_page;
    // Returned by the random handler; 3 unless a test changes it before a scan.
    int m_step = 3;
};

TEST_F(CheckupPageTest, SignedOutStartAsksToSignInFirst)
{
    m_session->set_signed_in(false);
    // A signed-out start shows exactly one box, stays on the first tab and makes no request.
    click("按钮_立即体检");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("请先登陆"));
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_page->tabs()->currentIndex(), 0);
    EXPECT_TRUE(m_server.targets().empty());
}

TEST_F(CheckupPageTest, SignOutShowsTheOverviewAgain)
{
    m_page->tabs()->setCurrentIndex(1);
    m_session->set_signed_in(false);
    Q_EMIT m_events.signed_out();
    EXPECT_EQ(m_page->tabs()->currentIndex(), 0);
}

TEST_F(CheckupPageTest, ScanRevealsTheReportByPositionAndEndsAtFullProgress)
{
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    EXPECT_EQ(m_page->tabs()->currentIndex(), 1);
    EXPECT_EQ(position(), 3);
    EXPECT_TRUE(visible("按钮_取消"));
    EXPECT_FALSE(visible("按钮_体检"));
    EXPECT_TRUE(shows("图片框3", ui::art::checkup_running));
    EXPECT_EQ(text("体验主提示"), QStringLiteral("正在检测，请耐心等候......"));
    EXPECT_EQ(control<QTimer>("时钟3")->interval(), 150);
    EXPECT_TRUE(control<QTimer>("时钟3")->isActive());

    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    // Steps of three pass 399 and end at 402.
    EXPECT_TRUE(positions().count(399));
    EXPECT_EQ(position(), 402);
    EXPECT_EQ(text("进度百分比"), QStringLiteral("100%"));

    const std::pair<const char*, const char*> values[] = {
        {"标签_百度权重1", "0"},
        {"标签_站内链1", "148"},
        {"标签_出站链接1", "23"},
        {"标签_反链1", "5862"},
        {"标签_域名IP1", "127.0.0.1"},
        {"标签_域名年龄1", ""},  // depends on today: checked below
        {"标签_备案信息1", "京ICP备10218183号-1"},
        {"标签_收录情况1", "百度：12,400  360：3,516  搜狗：8,932"},
        {"标签_创建时间1", "2010-05-10"},
        {"标签_到期时间1", "2026-05-10"},
    };
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        // Empty expected values are skipped here and checked separately.
        if (*value) {
            EXPECT_EQ(text(name).toStdString(), value);
        }
    }
    // The age is computed from the creation date the whois page gave, so it is compared with
    // domain_age rather than a fixed text.
    EXPECT_EQ(text("标签_域名年龄1").toStdString(), checkup::domain_age("2010-05-10"));

    EXPECT_EQ(caption("按钮_体检"), QStringLiteral("重新体验"));
    EXPECT_TRUE(visible("按钮_体检"));
    EXPECT_TRUE(visible("按钮_完成"));
    EXPECT_FALSE(visible("按钮_取消"));
    // Both buttons of the end are there to be clicked.
    EXPECT_TRUE(reachable("按钮_体检"));
    EXPECT_TRUE(reachable("按钮_完成"));
    EXPECT_EQ(text("体验主提示"), QStringLiteral("体验完成"));
    EXPECT_EQ(status_colour(), kGreen);
    EXPECT_TRUE(shows("图片框3", ui::art::checkup_done));
    EXPECT_FALSE(control<QTimer>("时钟3")->isActive());
    // The minute reminder starts at 1 on a one-minute timer.
    EXPECT_EQ(text("体验时间差"), QStringLiteral("1"));
    EXPECT_TRUE(control<QTimer>("时钟8")->isActive());
    EXPECT_EQ(control<QTimer>("时钟8")->interval(), 60000);

    // After the end the loop goes on turning without effect.
    tick("体验轮询");
    EXPECT_EQ(position(), 402);
    // Six requests for the whole scan; the extra tick made none.
    EXPECT_EQ(m_server.targets().size(), 6u);
}

TEST_F(CheckupPageTest, SecondCheckUpRevealsTheKeptValuesWithoutRequests)
{
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    // Record of the first scan, to compare with after the second.
    const CheckupRecord first = m_page->record();
    click("按钮_完成");
    EXPECT_EQ(m_page->tabs()->currentIndex(), 0);

    // A changed overview would alter the record if it were fetched; the equality and the request
    // count below show it is not.
    m_server.set_pages(StatsServer::Overview, {{200, checkup_test::overview_page("changed.cn")}});
    m_step = 4;
    click("按钮_立即体检");
    control<QTimer>("体验轮询")->stop();
    EXPECT_EQ(m_page->tabs()->currentIndex(), 1);
    // No fetch this time, so the run starts at 0 and with step 4 goes 4, 8 and on to exactly 400.
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(text("进度百分比"), QStringLiteral("0%"));
    EXPECT_EQ(text("体验主提示"), QStringLiteral("重新体检中，请稍后......"));
    // 按钮_完成 of the first run is still shown at the same place; the
    // repeated run can be cancelled all the same.
    EXPECT_TRUE(visible("按钮_完成"));
    EXPECT_TRUE(reachable("按钮_取消"));
    for (const char* name : hidden_on_rerun())
        EXPECT_FALSE(visible(name)) << name;
    EXPECT_TRUE(visible("标签_收录情况1"));  // not among the hidden ones

    // Controls kept from the first report stay shown throughout, so they are passed as already
    // visible.
    ASSERT_NO_FATAL_FAILURE(reveal_to_end(kept_on_rerun()));
    EXPECT_EQ(position(), 400);
    EXPECT_EQ(m_page->record(), first);
    EXPECT_EQ(text("标签_收录情况1"), QStringLiteral("百度：12,400  360：3,516  搜狗：8,932"));
    EXPECT_EQ(m_server.targets().size(), 6u);
}

TEST_F(CheckupPageTest, AnotherAccountStartsFromAnEmptyRecord)
{
    // Setting this field later to a different site URL is what makes the page fetch again.
    m_session->record().site_url = "http://www.first.cn";
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    EXPECT_EQ(m_page->record().created, "2010-05-10");
    click("按钮_完成");

    // Signed out and in again as the same account: the values stay.
    m_server.set_pages(StatsServer::Whois,
                       {{200, checkup_test::whois_page("2018-01-02", "2028-01-02")}});
    click("按钮_立即体检");
    control<QTimer>("体验轮询")->stop();
    ASSERT_NO_FATAL_FAILURE(reveal_to_end(kept_on_rerun()));
    // Still six: the same account reuses its record, and the new whois page is never asked for.
    EXPECT_EQ(m_server.targets().size(), 6u);
    EXPECT_EQ(text("标签_创建时间1"), QStringLiteral("2010-05-10"));
    click("按钮_完成");

    // Another customer: nothing of the first one is shown, the pages are
    // fetched again.
    m_session->record().site_url = "http://www.second.cn";
    // Overview now fails, while whois still serves the 2018 page set above.
    m_server.set_pages(StatsServer::Overview, {{404, ""}});
    click("按钮_立即体检");
    ASSERT_TRUE(QTest::qWaitFor([this] { return position() > 0; }, kWaitMs));
    control<QTimer>("体验轮询")->stop();
    // Six more requests for the second customer.
    EXPECT_EQ(m_server.targets().size(), 12u);
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    EXPECT_EQ(text("标签_创建时间1"), QStringLiteral("2018-01-02"));
    EXPECT_EQ(text("标签_到期时间1"), QStringLiteral("2028-01-02"));
    EXPECT_EQ(text("标签_站内链1"), QStringLiteral("获取失败"));
    EXPECT_EQ(text("标签_备案信息1"), QStringLiteral("获取失败"));
    // The record keeps an empty value; only the label reads as a failure.
    EXPECT_EQ(m_page->record().outbound_links, "");
}

TEST_F(CheckupPageTest, ValueLabelsShowScrapedTextAsItIs)
{
    for (const char* name :
         {"标签_百度权重1", "标签_站内链1", "标签_反链1", "标签_出站链接1", "标签_收录情况1",
          "标签_域名IP1", "标签_域名年龄1", "标签_备案信息1", "标签_创建时间1", "标签_到期时间1"}) {
        SCOPED_TRACE(name);
        // PlainText keeps scraped markup from being rendered as rich text.
        EXPECT_EQ(control<QLabel>(name)->textFormat(), Qt::PlainText);
    }
}

TEST_F(CheckupPageTest, CancelThenRestartFetchesAgainAndFillsOnlyEmptyFields)
{
    // Whois fails on the first run, so the creation and expiry fields stay empty.
    m_server.set_pages(StatsServer::Whois, {{404, ""}});
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    tick("体验轮询");
    click("按钮_取消");
    EXPECT_EQ(text("取消标签"), QStringLiteral("取消"));
    EXPECT_EQ(text("体验主提示"), QStringLiteral("体验已被取消，没有发现问题！"));
    EXPECT_EQ(status_colour(), kGrey);
    EXPECT_TRUE(shows("图片框3", ui::art::checkup_idle));
    EXPECT_EQ(caption("按钮_取消"), QStringLiteral("重新体验"));
    const int stopped_at = position();
    // A tick after the cancel moves nothing and leaves the poll timer stopped.
    tick("体验轮询");
    EXPECT_FALSE(control<QTimer>("体验轮询")->isActive());
    EXPECT_EQ(position(), stopped_at);
    EXPECT_EQ(text("标签_创建时间1"), QStringLiteral("获取失败"));
    // The cancelled run had already made all six requests.
    ASSERT_EQ(m_server.targets().size(), 6u);

    // The next run asks again; only the whois fields were missing.
    serve_good_site();
    // A different outbound count; the record below keeps 23 because only empty fields are filled.
    m_server.set_pages(StatsServer::Overview, {{200, "<html>出站链接：999个</html>"}});
    // After a cancel the same button restarts the run, and its caption goes back to 取消.
    click("按钮_取消");
    EXPECT_EQ(text("体验主提示"), QStringLiteral("正在检测，请耐心等候......"));
    EXPECT_EQ(status_colour(), kGreen);
    EXPECT_EQ(caption("按钮_取消"), QStringLiteral("取消"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return position() == 3; }, kWaitMs));
    control<QTimer>("体验轮询")->stop();
    // All six pages are requested again even though only the whois fields were empty.
    EXPECT_EQ(m_server.targets().size(), 12u);
    EXPECT_EQ(m_page->record().outbound_links, "23");
    EXPECT_EQ(m_page->record().created, "2010-05-10");
    EXPECT_EQ(m_page->record().expires, "2026-05-10");
    EXPECT_EQ(text("标签_创建时间1"), QStringLiteral("2010-05-10"));
}

TEST_F(CheckupPageTest, EmptyFieldsReadAsFailures)
{
    m_server.set_pages(StatsServer::Overview, {{404, ""}});
    m_server.set_pages(StatsServer::Backlinks, {{404, ""}});
    m_server.set_pages(StatsServer::Whois, {{404, ""}});
    // With an address as the site, the IP label reads it back as it is.
    m_session->record().web_url = "127.0.0.1";
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    // The labels are already filled right after the fetch, before any of them is revealed.
    for (const char* name :
         {"标签_站内链1", "标签_反链1", "标签_出站链接1", "标签_收录情况1", "标签_备案信息1",
          "标签_创建时间1", "标签_域名年龄1", "标签_到期时间1"}) {
        EXPECT_EQ(text(name), QStringLiteral("获取失败")) << name;
    }
    // The weight label reads 0 rather than a failure.
    EXPECT_EQ(text("标签_百度权重1"), QStringLiteral("0"));
    EXPECT_EQ(text("标签_域名IP1"), QStringLiteral("127.0.0.1"));
}

TEST_F(CheckupPageTest, SignOutDuringTheScrapingShowsAnError)
{
    // Holding the overview keeps the fetch running while the session signs out.
    m_server.hold(StatsServer::Overview);
    click("按钮_立即体检");
    m_session->set_signed_in(false);
    m_server.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return text("体验主提示") == QStringLiteral("出现错误......"); }, kWaitMs));
    // After the error both buttons can be clicked, the bar is back at 0 and both timers are
    // stopped.
    EXPECT_TRUE(reachable("按钮_体检"));
    EXPECT_TRUE(reachable("按钮_取消"));
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(text("进度百分比"), QStringLiteral("0%"));
    EXPECT_TRUE(shows("图片框3", ui::art::checkup_idle));
    EXPECT_FALSE(control<QTimer>("时钟3")->isActive());
    EXPECT_FALSE(control<QTimer>("体验轮询")->isActive());
}

TEST_F(CheckupPageTest, SignOutDuringTheRevealStopsWithAnError)
{
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    tick("体验轮询");
    m_session->set_signed_in(false);
    // The sign-out is noticed on the next turn of the loop, which stops the run and resets the
    // bar.
    tick("体验轮询");
    EXPECT_EQ(text("体验主提示"), QStringLiteral("出现错误......"));
    EXPECT_EQ(position(), 0);
    EXPECT_TRUE(visible("按钮_体检"));
    EXPECT_FALSE(control<QTimer>("体验轮询")->isActive());
}

// The window keeps handling events while the statistics site is slow, and
// a cancel then ends the requests at once.
TEST_F(CheckupPageTest, WindowStaysResponsiveWhileFetching)
{
    m_server.hold(StatsServer::Overview);
    click("按钮_立即体检");
    bool fired = false;
    // A zero-time timer that fires only if the event loop runs while the request is held.
    QTimer::singleShot(0, [&fired] { fired = true; });
    // The timer having fired while exactly one request is logged shows events were handled during
    // the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired && m_server.targets().size() == 1; }, kWaitMs));
    EXPECT_EQ(position(), 0);
    click("按钮_取消");
    EXPECT_EQ(caption("按钮_取消"), QStringLiteral("重新体验"));
    // The page still moves the bar after the cancel; the held reply is let go only after that.
    ASSERT_TRUE(QTest::qWaitFor([this] { return position() > 0; }, kWaitMs));
    m_server.release();
    // The cancelled fetch stopped before its later requests.
    EXPECT_EQ(m_server.targets().size(), 1u);
}

// One overview page and the texts its three scraped labels must show.
struct HostilePage {
    const char* name;
    StatsPage page;
    const char* internal_links;
    const char* outbound_links;
    const char* icp_record;
};

// Printed by name so a failing case does not dump the page body.
void PrintTo(const HostilePage& page, std::ostream* out)
{
    *out << page.name;
}

class CheckupPageHostile : public CheckupPageTest,
                           public ::testing::WithParamInterface<HostilePage> {};

// Huge pages, another charset, markers repeated or unclosed: the scan runs
// to its end and every label reads a value or "获取失败".
TEST_P(CheckupPageHostile, ScanRunsToItsEnd)
{
    // Only the overview is replaced; backlinks keep the good reply, hence 5862.
    m_server.set_pages(StatsServer::Overview, {GetParam().page});
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    EXPECT_EQ(text("体验主提示"), QStringLiteral("体验完成"));
    EXPECT_EQ(text("标签_站内链1"), QString::fromUtf8(GetParam().internal_links));
    EXPECT_EQ(text("标签_出站链接1"), QString::fromUtf8(GetParam().outbound_links));
    EXPECT_EQ(text("标签_备案信息1"), QString::fromUtf8(GetParam().icp_record));
    EXPECT_EQ(text("标签_反链1"), QStringLiteral("5862"));
}

std::string huge_page()
{
    // Five MiB of filler; each replacement is as long as what it replaces, 9 and 15 bytes in
    // UTF-8, so the size stays the same and only filler follows each marker.
    std::string page(5 * 1024 * 1024, 'a');
    page.replace(100, 9, "icp_icp\">");
    page.replace(200, 15, "首页内链：");
    return page;
}

// In the gbk case the same page in another charset must give the UTF-8 values. In the repeated
// case the first outbound count and first record number are taken, and an internal link marker
// followed only by brackets reads as a failure.
INSTANTIATE_TEST_SUITE_P(
    Pages, CheckupPageHostile,
    ::testing::Values(HostilePage{"huge", {200, huge_page()}, "获取失败", "获取失败", "获取失败"},
                      HostilePage{"gbk",
                                  {200, text::utf8_to_gbk(checkup_test::overview_page(kSite)),
                                   "text/html; charset=gbk"},
                                  "148",
                                  "23",
                                  "京ICP备10218183号-1"},
                      HostilePage{
                          "repeated",
                          {200, "出站链接：1个出站链接：2个 icp_icp\">A<icp_icp\">B< 首页内链：<<<<"
                                " var key_host = '"},
                          "获取失败",
                          "1",
                          "A"}),
    [](const ::testing::TestParamInfo<HostilePage>& info) { return std::string(info.param.name); });

TEST_F(CheckupPageTest, RemindersCountMinutesThenHours)
{
    m_step = 4;
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    click("按钮_完成");
    EXPECT_EQ(text("体验标签"), QStringLiteral("体检良好"));
    EXPECT_EQ(text("体验标语"), QStringLiteral("请继续保持每天体检的习惯 ！"));
    EXPECT_EQ(text("体验提示"), QStringLiteral("上次体检时间是   分钟前"));
    EXPECT_FALSE(visible("透明标签3"));
    EXPECT_TRUE(visible("体验时间差"));
    EXPECT_TRUE(shows("电脑图", ui::art::computer_safe));

    // A second click changes no text.
    control<QLabel>("体验标语")->setText(QStringLiteral("marker"));
    click("按钮_完成");
    EXPECT_EQ(text("体验标语"), QStringLiteral("marker"));

    // Fifty-nine ticks take the count from its start of 1 to 60, checking the label after each.
    for (int minute = 2; minute <= 60; ++minute) {
        tick("时钟8");
        ASSERT_EQ(text("体验时间差"), QString::number(minute));
    }
    EXPECT_EQ(m_config->read("体验时间", "分钟差"), "60");
    // The sixty-first tick switches to hours: 时钟8 stops and 时钟9 takes over at the same one-minute
    // interval.
    tick("时钟8");
    EXPECT_EQ(text("体验提示"), QStringLiteral("上次体验时间是   小时前"));
    EXPECT_EQ(text("体验时间差"), QStringLiteral("1"));
    EXPECT_EQ(m_config->read("体验时间", "小时差"), "1");
    EXPECT_FALSE(control<QTimer>("时钟8")->isActive());
    EXPECT_TRUE(control<QTimer>("时钟9")->isActive());
    EXPECT_EQ(control<QTimer>("时钟9")->interval(), 60000);

    // Fifty-nine ticks bring 分钟标签 to 60 while the hour count stays 1.
    for (int minute = 2; minute <= 60; ++minute)
        tick("时钟9");
    EXPECT_EQ(text("分钟标签"), QStringLiteral("60"));
    EXPECT_EQ(m_config->read("体验时间", "分钟差"), "60");
    EXPECT_EQ(text("体验时间差"), QStringLiteral("1"));
    // The sixtieth tick rolls over: minutes back to 1, hours to 2, saved to the config.
    tick("时钟9");
    EXPECT_EQ(text("分钟标签"), QStringLiteral("1"));
    EXPECT_EQ(text("体验时间差"), QStringLiteral("2"));
    EXPECT_EQ(m_config->read("体验时间", "小时差"), "2");
}

TEST_F(CheckupPageTest, LaterScanCountsMinutesAgain)
{
    m_step = 4;
    ASSERT_NO_FATAL_FAILURE(start_check_up());
    ASSERT_NO_FATAL_FAILURE(reveal_to_end());
    click("按钮_完成");
    for (int minute = 1; minute <= 60; ++minute)
        tick("时钟8");
    // After sixty ticks the hour timer is running.
    ASSERT_TRUE(control<QTimer>("时钟9")->isActive());

    click("按钮_立即体检");
    control<QTimer>("体验轮询")->stop();
    ASSERT_NO_FATAL_FAILURE(reveal_to_end(kept_on_rerun()));
    // Finishing a new scan goes back to counting minutes from 1.
    EXPECT_FALSE(control<QTimer>("时钟9")->isActive());
    EXPECT_TRUE(control<QTimer>("时钟8")->isActive());
    EXPECT_EQ(text("体验提示"), QStringLiteral("上次体检时间是   分钟前"));
    EXPECT_EQ(text("体验时间差"), QStringLiteral("1"));
}

TEST_F(CheckupPageTest, NewPageShowsTheInitialTextsWhateverConfigHolds)
{
    m_config->write("体验时间", "分钟差", "17");
    m_config->write("体验时间", "小时差", "5");
    // A page built after the config was written; none of the stored counts show up in its texts.
    m_page = std::make_unique<CheckupPage>(m_context);
    set_page(m_page.get());
    const std::pair<const char*, const char*> initial[] = {
        {"体验标签", "没有体验"}, {"体验标语", "您的网站已经    天没有体检 ,建议立即体检！"},
        {"透明标签3", "1"},       {"体验提示", "建议您每天坚持网站的体检 ,随时关注您的网站"},
        {"体验时间差", "1"},      {"分钟标签", "1"},
    };
    for (const auto& [name, value] : initial)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    EXPECT_TRUE(shows("电脑图", ui::art::computer_warning));
    EXPECT_EQ(caption("按钮_体检"), QStringLiteral("体检"));
    EXPECT_FALSE(control<QTimer>("时钟8")->isActive());
    EXPECT_FALSE(control<QTimer>("时钟9")->isActive());
}

}  // namespace
}  // namespace checkup
