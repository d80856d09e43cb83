/*
 * Drives the main window's publishing page end to end against the simulator, signed in through
 * SignedInWindow, with the platform list reply set to five rows for every test. Each test opens
 * the page with its feature button, ticks rows, clicks the publish button and then watches the
 * list's result column, the button caption and the two caption labels. The simulator's request log
 * is the second witness: `requests()` counts list loads, page loads and connectivity tests, and
 * `sim->clear_log()` before a click makes those counts belong to that run alone. Message boxes are
 * recorded in `m_boxes`, and random pauses take their lower bound unless a test installs its own
 * handler.
 */
#include "workspaces/ui/signed_in_window.h"

#include "support/ui/web_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <optional>

namespace {

using workspacetest::SignedInWindow;

// Target the platform list request is logged under on the account_server role; it is the path
// `platform_list_url` builds in the address tests.
const std::string kPlatformList = "/index.php?m=Qunfa&a=index";

class PublishingPage : public SignedInWindow {
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        // An ASSERT failing in the base SetUp returns only from that method, so this check keeps
        // the scenario call from running without a signed-in window.
        if (HasFatalFailure())
            return;
        // Set after sign-in and before any test opens the page, so each list load gets five rows
        // unless a test changes the scenario.
        ASSERT_TRUE(sim->set_scenario("platform_count", "account_server", {{"count", "5"}}));
    }

    QTreeWidget* list() { return control<QTreeWidget>("超级列表框1"); }
    QPushButton* publish() { return control<QPushButton>("按钮_发布"); }
    QString caption(const char* name) { return control<QLabel>(name)->text(); }
    // Column 3 holds a row's publishing result (column 0 the tick box, 1 the name, 2 the address);
    // empty text means the row was not published.
    QString result_of(int row) { return list()->topLevelItem(row)->text(3); }
    void tick(int row) { list()->topLevelItem(row)->setCheckState(0, Qt::Checked); }
    // Only counts are meaningful if the log was cleared before the run being checked.
    std::size_t connectivity_tests() { return requests("baidu_home", "/").size(); }

    // Read by the publishing worker through the random source.
    std::atomic<bool> m_long_pause{false};
};

TEST_F(PublishingPage, OpensWithThePlatformListInReplyOrder)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    // The publishing page is the seventh page (index 6) of the page area.
    EXPECT_EQ(pages()->currentIndex(), 6);
    ASSERT_EQ(list()->topLevelItemCount(), 5);
    // Rows keep the order of the simulator's reply; no sorting happens.
    const char* names[] = {"百度贴吧", "新浪微博", "腾讯微博", "豆瓣小组", "天涯社区"};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list()->topLevelItem(row)->text(1), QString::fromUtf8(names[row]));
    EXPECT_EQ(list()->topLevelItem(0)->text(2), QStringLiteral("http://tieba.baidu.com/"));
    for (const char* shown :
         {"超级列表框1", "按钮_发布", "按钮_刷新", "透明标签_完成提示", "透明标签_发布结果"})
        EXPECT_TRUE(control(shown)->isVisible()) << shown;
    for (const char* hidden : {"透明标签_载入提示", "图片框8"})
        EXPECT_FALSE(control(hidden)->isVisible()) << hidden;
    EXPECT_EQ(caption("透明标签_完成提示"), QStringLiteral("未发布"));
    EXPECT_EQ(caption("透明标签_发布结果"), QStringLiteral("本次共发布了0个平台"));
    // Opening the page loads the SEO page beside the list exactly once.
    EXPECT_EQ(requests("service_site", "/index.php/clientseo/").size(), 1u);

    // The SEO page beside the list shows no scroll bars.
    const std::optional<QVariant> overflow = testsupport::run_script(
        *control<QWebEngineView>("超文本浏览框2")->page(),
        QStringLiteral("getComputedStyle(document.documentElement).overflow"));
    // `run_script` yields nothing when the script could not run, so presence is asserted before
    // the value is read.
    ASSERT_TRUE(overflow.has_value());
    EXPECT_EQ(overflow->toString(), QStringLiteral("hidden"));

    // 全选 ticks every row and unticks them again.
    auto* all = control<QCheckBox>("选择框_全选");
    all->click();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list()->topLevelItem(row)->checkState(0), Qt::Checked);
    all->click();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list()->topLevelItem(row)->checkState(0), Qt::Unchecked);
}

TEST_F(PublishingPage, PublishesTheTickedRowsOneAfterAnother)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    // Rows 1 and 3 are ticked so a gap lies between them; the run works in row order, so row 1
    // finishes while row 3 is still empty.
    tick(1);
    tick(3);
    sim->clear_log();
    publish()->click();
    // The caption changes on the click itself, before any work is done.
    EXPECT_EQ(publish()->text(), QStringLiteral("取消发布"));
    EXPECT_EQ(caption("透明标签_完成提示"), QStringLiteral("正在发布"));

    ASSERT_TRUE(
        ui::wait_until([&] { return result_of(1) == QStringLiteral("发布成功"); }, 20, 20000));
    EXPECT_EQ(caption("透明标签_发布结果"), QStringLiteral("本次共发布了1个平台"));
    EXPECT_TRUE(result_of(3).isEmpty());

    ASSERT_TRUE(
        ui::wait_until([&] { return publish()->text() == QStringLiteral("发布"); }, 20, 20000));
    EXPECT_EQ(caption("透明标签_发布结果"), QStringLiteral("本次共发布了2个平台"));
    EXPECT_EQ(caption("透明标签_完成提示"), QStringLiteral("发布完成"));
    for (int row : {0, 2, 4})
        EXPECT_TRUE(result_of(row).isEmpty()) << row;
    EXPECT_EQ(result_of(3), QStringLiteral("发布成功"));
    // Only two rows were ticked but five connectivity requests were logged: every row is tested,
    // ticked or not.
    EXPECT_EQ(connectivity_tests(), 5u);
    // A run that succeeds shows no message box.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PublishingPage, NoTickedRowAsksToChooseAfterTestingEveryRow)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    sim->clear_log();
    publish()->click();
    ASSERT_TRUE(
        ui::wait_until([&] { return publish()->text() == QStringLiteral("发布"); }, 20, 20000));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("请先选择要发布的平台"));
    EXPECT_EQ(connectivity_tests(), 5u);
    EXPECT_EQ(caption("透明标签_完成提示"), QStringLiteral("发布完成"));
}

TEST_F(PublishingPage, CancelDuringAPauseStopsAtOnce)
{
    // First a pause far longer than the test: only the cancel can end it.
    m_long_pause = true;
    // While `m_long_pause` is set, a call with bounds 3 and 8 gets 800 instead of 3; otherwise it
    // gets the lower bound, as in the base fixture.
    ui::set_random_handler([this](int low, int high) { return m_long_pause ? high * 100 : low; });
    ASSERT_TRUE(open("按钮_信息发布"));
    tick(0);
    sim->clear_log();
    publish()->click();
    ASSERT_EQ(publish()->text(), QStringLiteral("取消发布"));
    // The second click cancels; the caption is checked without any wait, so the cancel must end
    // the pause at once.
    publish()->click();
    EXPECT_EQ(publish()->text(), QStringLiteral("发布"));
    EXPECT_EQ(caption("透明标签_完成提示"), QStringLiteral("发布完成"));

    // A new run starts and ends normally: nothing of the cancelled one shows up.
    m_long_pause = false;
    // Row 0 is unticked, so any result on it after this run could only come from the cancelled
    // one.
    list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    publish()->click();
    ASSERT_TRUE(
        ui::wait_until([&] { return publish()->text() == QStringLiteral("发布"); }, 20, 20000));
    EXPECT_TRUE(result_of(0).isEmpty());
    EXPECT_EQ(caption("透明标签_发布结果"), QStringLiteral("本次共发布了0个平台"));
    // The log was last cleared before the first run, so five requests means the cancelled run
    // logged none of its own.
    EXPECT_EQ(connectivity_tests(), 5u);
}

TEST_F(PublishingPage, FailedConnectivityTestStopsTheRun)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    // Set after opening, so the page load is unaffected and only the connectivity test during the
    // run finds no markers.
    ASSERT_TRUE(sim->set_scenario("no_markers", "baidu_home"));
    tick(0);
    tick(2);
    publish()->click();
    ASSERT_TRUE(ui::wait_until([&] { return !m_boxes.empty(); }, 20, 20000));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("请检查您的网络"));
    EXPECT_EQ(result_of(0), QStringLiteral("发布成功"));
    EXPECT_TRUE(result_of(2).isEmpty());
    // One request, row 0 done and row 2 untouched: the run stops at the first failed test instead
    // of going on to further rows.
    EXPECT_EQ(connectivity_tests(), 1u);
    // The button keeps its caption until the user clicks it.
    EXPECT_EQ(publish()->text(), QStringLiteral("取消发布"));
    publish()->click();
    EXPECT_EQ(publish()->text(), QStringLiteral("发布"));
}

TEST_F(PublishingPage, ListLoadsOnceUntilRefreshed)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    ASSERT_TRUE(open("按钮_信息发布"));
    // The second visit does not fetch the list again.
    EXPECT_EQ(requests("account_server", kPlatformList).size(), 1u);
    EXPECT_EQ(list()->topLevelItemCount(), 5);

    auto* all = control<QCheckBox>("选择框_全选");
    all->click();
    publish()->click();
    ASSERT_EQ(publish()->text(), QStringLiteral("取消发布"));
    // Changed while the run is in progress, so only the refresh below sees three rows.
    ASSERT_TRUE(sim->set_scenario("platform_count", "account_server", {{"count", "3"}}));
    // The rows a run works through go away, so the run ends with them.
    control<QPushButton>("按钮_刷新")->click();
    // The refresh ends the run at once, without any wait.
    EXPECT_EQ(publish()->text(), QStringLiteral("发布"));
    ASSERT_TRUE(ui::wait_until([&] { return buttons_enabled(); }, 20, 30000));
    EXPECT_EQ(requests("account_server", kPlatformList).size(), 2u);
    EXPECT_EQ(list()->topLevelItemCount(), 3);
    // A reload clears the select-all box and every row's tick.
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

TEST_F(PublishingPage, RefreshWhileASecondVisitReloadsKeepsTheButtonsDisabledUntilAllArrived)
{
    ASSERT_TRUE(open("按钮_信息发布"));
    // The second visit reloads the page beside the list, slowly.
    ASSERT_TRUE(sim->set_scenario("slow", "service_site", {{"ms", "2500"}}));
    control<QPushButton>("按钮_信息发布")->click();
    ASSERT_FALSE(buttons_enabled());
    ASSERT_TRUE(sim->set_scenario("platform_count", "account_server", {{"count", "2"}}));
    control<QPushButton>("按钮_刷新")->click();
    // The condition never holds, so this only lets events run for 300 ms.
    ui::wait_until([] { return false; }, 20, 300);
    EXPECT_FALSE(buttons_enabled());
    EXPECT_TRUE(control("透明标签_载入提示")->isVisible());

    // The buttons return only when both the slow page and the refreshed list have arrived.
    ASSERT_TRUE(ui::wait_until([&] { return buttons_enabled(); }, 20, 30000));
    EXPECT_EQ(list()->topLevelItemCount(), 2);
    // Two loads: the first visit and the refresh; the second visit did not fetch the list.
    EXPECT_EQ(requests("account_server", kPlatformList).size(), 2u);
    EXPECT_FALSE(control("透明标签_载入提示")->isVisible());
    EXPECT_TRUE(list()->isVisible());
}

TEST_F(PublishingPage, ReplyThatIsNoJsonGivesAnEmptyList)
{
    // Set before opening, so the first and only list load gets the non-JSON reply.
    ASSERT_TRUE(sim->set_scenario("not_json", "account_server"));
    ASSERT_TRUE(open("按钮_信息发布"));
    EXPECT_EQ(requests("account_server", kPlatformList).size(), 1u);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_TRUE(list()->isVisible());
    // A reply that is not JSON shows no message box.
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
