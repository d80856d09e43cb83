// The ranking page's competitors and alerts: the two menu entries and
// their dialogs, a search that ranks the competitors too, and its alerts
// on the desktop as one notification (a private session bus with a
// notification service of the test's own).
#include "client/account/account_session.h"
#include "client/ranking/history/history_store.h"
#include "client/ranking/ui/ranking_page.h"
#include "client/ranking/ui/trend_chart.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"
#include "client/web/endpoints.h"

#include "support/session_bus.h"
#include "support/sim_suite.h"
#include "support/temp_dir.h"
#include "support/ui/controls.h"
#include "support/ui/message_boxes.h"
#include "support/xlsx_sheet.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A signed-in session and a ranking page over the simulator's endpoints, with the configuration
// kept in a temporary directory that the tests open themselves through store().
class CompetitorsTest : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        // A fatal failure in the simulator's setup leaves `sim` unusable, so the rest is skipped.
        if (HasFatalFailure())
            return;
        context.endpoints = web::load_endpoints(sim->run_dir());
        // store() opens history.sqlite in this same "varnel" directory, so the tests read what the
        // page wrote and seed what it reads.
        context.config_dir = QString::fromStdString((config.path() / "varnel").string());
        session = std::make_unique<account::AccountSession>(context.endpoints);
        session->record().username = "qinghe";
        session->record().site_url = sim->url("customer_site");
        session->set_signed_in(true);
        // The context keeps raw pointers to the session and the events, which are fixture members
        // that outlive the page.
        context.session = session.get();
        context.events = &events;
        page = std::make_unique<ranking::RankingPage>(context);
        page->resize(900, 465);
    }
    void TearDown() override
    {
        // The page goes first, before the base class's teardown runs.
        page.reset();
        SimSuite::TearDown();
    }

    // Each call opens a new handle, so it sees what has been saved up to that moment. A failed
    // open is recorded as a test failure carrying the store's error text.
    std::unique_ptr<history::HistoryStore> store() const
    {
        history::OpenedStore opened =
            history::HistoryStore::open((config.path() / "varnel" / "history.sqlite").string());
        EXPECT_TRUE(opened.store) << opened.error;
        return std::move(opened.store);
    }
    // The account's site address is the key under which competitors and alert rules are saved and
    // read back.
    std::string site() const { return session->record().site_url; }

    template <typename T>
    T* control(const char* name) const
    {
        return testsupport::control_below<T>(page.get(), name);
    }
    // The results menu's entry `name`: the dialog it opened.
    QDialog* open_from_menu(const char* name)
    {
        // The menu is built in answer to the context-menu signal and found by its object name. It
        // is null if nothing was built.
        QTreeWidget* results = control<QTreeWidget>("超级列表框_检索结果");
        Q_EMIT results->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = results->findChild<QMenu*>(QStringLiteral("检索结果"));
        if (!menu)
            return nullptr;
        // The entry is found by its text, and triggering it opens its dialog; the menu is then
        // hidden so it does not stay open.
        menu->findChild<QAction*>(QString::fromUtf8(name))->trigger();
        menu->hide();
        // Dialogs are named after their entry, except that the dialog for "竞争对手…" is named without
        // the ellipsis.
        return page->findChild<QDialog*>(
            QString::fromUtf8(name == std::string("竞争对手…") ? "竞争对手" : name));
    }
    // Only the one keyword and all three engine boxes are checked, so each search looks the
    // keyword up on every engine.
    void search(const char* keyword)
    {
        QTreeWidget* list = control<QTreeWidget>("超级列表框_要检索的关键字");
        list->clear();
        page->set_keywords({keyword});
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        for (const char* box : {"选择框_百度", "选择框_360", "选择框_搜狗"})
            control<QCheckBox>(box)->setChecked(true);
        control<QPushButton>("按钮_检索")->click();
        // The search is over once the button shows "立即检索" again. An ASSERT in this void helper
        // ends only the helper, not the calling test.
        ASSERT_TRUE(ui::wait_until(
            [&] { return control<QPushButton>("按钮_检索")->text() == QStringLiteral("立即检索"); },
            10, 20000));
    }

    // Members are destroyed in reverse order, so the page goes before the session, the events and
    // the context, and the temporary directory goes last.
    testsupport::TempDir config;
    testsupport::MessageBoxes boxes;
    ui::AppContext context;
    ui::SessionEvents events;
    std::unique_ptr<account::AccountSession> session;
    std::unique_ptr<ranking::RankingPage> page;
};

TEST_F(CompetitorsTest, TheCompetitorsDialogSavesTheAccountsListAndRefusesMoreThanTen)
{
    // The saved competitor is seeded first, to check that the dialog shows what the store already
    // holds.
    ASSERT_TRUE(store()->set_competitors(site(), {"http://www.lvhua-rival.cn"}));
    QDialog* dialog = open_from_menu("竞争对手…");
    ASSERT_NE(dialog, nullptr);
    auto* list = testsupport::control_below<QPlainTextEdit>(dialog, "竞争对手列表");
    EXPECT_EQ(list->toPlainText(), QStringLiteral("http://www.lvhua-rival.cn"));

    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += QStringLiteral("http://www.r%1.cn\n").arg(i);
    list->setPlainText(eleven);
    testsupport::control_below<QPushButton>(dialog, "保存竞争对手")->click();
    // Eleven lines are one over the limit of ten. The refusal shows exactly one box and leaves the
    // dialog open, so the list can be corrected.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("最多只能设置 10 个竞争对手"));
    EXPECT_TRUE(dialog->isVisible());

    // Lines are trimmed, blank lines dropped and repeats dropped, with first-seen order kept: " b
    // ", blank, a, b gives b, a.
    list->setPlainText(QStringLiteral(" http://www.b.cn \n\nhttp://www.a.cn\nhttp://www.b.cn"));
    testsupport::control_below<QPushButton>(dialog, "保存竞争对手")->click();
    EXPECT_EQ(store()->competitors(site()),
              (std::vector<std::string>{"http://www.b.cn", "http://www.a.cn"}));
}

TEST_F(CompetitorsTest, TheAlertRulesDialogShowsAndSavesTheRules)
{
    history::AlertRules saved;
    // Both fields are set away from the other rules, so the dialog's boxes show whether it reads
    // the saved values.
    saved.move_places = 0;
    saved.failed_twice = false;
    ASSERT_TRUE(store()->set_alert_rules(site(), saved));
    QDialog* dialog = open_from_menu("排名提醒");
    ASSERT_NE(dialog, nullptr);
    auto box = [dialog](const char* name) {
        return testsupport::control_below<QCheckBox>(dialog, name);
    };
    // A move_places of 0 shows as an unchecked 提醒_变动, and the rules left untouched show checked.
    EXPECT_TRUE(box("提醒_开启")->isChecked());
    EXPECT_FALSE(box("提醒_变动")->isChecked());
    EXPECT_FALSE(box("提醒_失败")->isChecked());
    EXPECT_TRUE(box("提醒_对手")->isChecked());

    box("提醒_变动")->setChecked(true);
    testsupport::control_below<QSpinBox>(dialog, "提醒_变动名次")->setValue(3);
    box("提醒_对手")->setChecked(false);
    testsupport::control_below<QPushButton>(dialog, "保存提醒")->click();
    // Only the two changed fields differ from what was saved, so saving keeps every other rule as
    // it was.
    history::AlertRules expected = saved;
    expected.move_places = 3;
    expected.competitor_ahead = false;
    EXPECT_EQ(store()->alert_rules(site()), expected);
}

// The simulator's drift moves the site and the rivals at every look-up:
// the second search raises alerts, told in one notification.
TEST_F(CompetitorsTest, ASearchRanksTheCompetitorsAndNotifiesItsAlertsOnce)
{
    testsupport::SessionBus bus;
    // Once the private bus is up, the standard DBUS_SESSION_BUS_ADDRESS variable points the page's
    // notifications at it. This must happen before the searches.
    ASSERT_TRUE(bus.ok()) << bus.error();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ASSERT_TRUE(sim->set_scenario("drift"));
    ASSERT_TRUE(store()->set_competitors(site(), {"http://www.lvhua-rival.cn"}));
    history::AlertRules rules;
    // A rule of moving two places; Baidu's move from 第3个 to 第1个 is one that meets it.
    rules.move_places = 2;
    ASSERT_TRUE(store()->set_alert_rules(site(), rules));

    // The first search only records ranks. The second, made after the drift has moved them, is
    // compared with it and raises the alerts.
    search("绿化工程");
    search("绿化工程");
    ASSERT_TRUE(bus.wait_for(1));
    const auto notices = bus.notices();
    EXPECT_EQ(notices[0].summary, QStringLiteral("Varnel 排名提醒").toStdString());
    // The body lists the keyword, the engine and the old and new places of each alert.
    EXPECT_NE(notices[0].body.find("绿化工程 · 百度 第3个 → 第1个"), std::string::npos)
        << notices[0].body;
    const auto rivals = store()->competitor_history("qinghe", site(), "绿化工程");
    // 1 competitor × 3 engines × 2 searches = 6 competitor checks, each carrying the competitor's
    // address.
    ASSERT_EQ(rivals.size(), 6u);  // one competitor, three engines, two searches
    for (const history::Check& rival : rivals)
        EXPECT_EQ(rival.competitor, "http://www.lvhua-rival.cn");
    EXPECT_EQ(store()->keyword_alerts("qinghe", site(), "绿化工程").size(), 3u);
    // One notification per search, never one per keyword or engine.
    QTest::qWait(300);
    // The pause before counting gives any late second notification time to arrive.
    EXPECT_EQ(bus.notices().size(), 1u);
}

}  // namespace

namespace {

// The trend dialog draws each competitor's line per engine, lighter, which
// its legend entry switches off and on; the alerts are marked; the export
// holds the competitors' checks too.
TEST_F(CompetitorsTest, TheTrendShowsCompetitorLinesAndAlertMarks)
{
    // One day in milliseconds: 24 × 3600 × 1000 = 86,400,000.
    const std::int64_t day = 24 * 3600 * 1000LL;
    const std::int64_t now = history::utc_now_ms();
    // A Baidu check of 园林绿化 dated days_ago days back. A non-empty competitor turns it into that
    // competitor's check, with state and position read by the competitor rules for the same rank
    // text.
    auto made = [&](std::int64_t days_ago, const char* rank, const char* competitor) {
        history::Check c = *history::check_of({"园林绿化", ranking::Engine::Baidu, {rank, ""}},
                                              "qinghe", site(), now - days_ago * day);
        if (*competitor) {
            c.competitor = competitor;
            const ranking::RankReading r = ranking::read_competitor_rank(c.engine, rank);
            c.state = r.state;
            c.position = r.position;
        }
        return c;
    };
    // A top-ten entry a day back, from 第12个 to 第5个, matching the site's own two checks.
    const history::AlertEvent alert{
        now - day, "园林绿化", ranking::Engine::Baidu, history::AlertKind::EnteredTopTen, "",
        "第12个",  "第5个"};
    // Two days of checks: the site at 12 then 5, the rival at 3 then 4, saved together with the
    // alert.
    ASSERT_TRUE(store()->add({made(2, "第12个", ""), made(2, "第3个", "http://www.rival.cn"),
                              made(1, "第5个", ""), made(1, "第4个", "http://www.rival.cn")},
                             "qinghe", site(), {alert}));

    // A row holding the keyword is added by hand so that 排名走势 has a keyword to open, without a
    // search.
    QTreeWidget* results = control<QTreeWidget>("超级列表框_检索结果");
    results->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QStringLiteral("1"), QStringLiteral("园林绿化")}));
    results->setCurrentItem(results->topLevelItem(0));
    QDialog* dialog = open_from_menu("排名走势");
    ASSERT_NE(dialog, nullptr);
    auto* view = testsupport::control_below<QChartView>(dialog, "走势图");
    // The series is found by an object name that holds the full address, while the name it shows
    // is the shortened one checked below.
    auto* rival =
        view->chart()->findChild<QLineSeries*>(QStringLiteral("百度 · http://www.rival.cn"));
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->points().size(), 2);
    EXPECT_EQ(rival->name(), QStringLiteral("百度 · rival.cn"));
    // Competitor lines are dashed and drawn in the engine's colour made lighter by
    // QColor::lighter(150).
    EXPECT_EQ(rival->pen().style(), Qt::DashLine);
    EXPECT_EQ(rival->pen().color(), ranking::engine_colour(ranking::Engine::Baidu).lighter(150));
    QLegendMarker* entry = view->chart()->legend()->markers(rival).at(0);
    // Clicking the legend entry hides the line while the entry itself stays visible, so a second
    // click can bring the line back.
    Q_EMIT entry->clicked();
    EXPECT_FALSE(rival->isVisible());
    EXPECT_TRUE(entry->isVisible());
    Q_EMIT entry->clicked();
    EXPECT_TRUE(rival->isVisible());
    // The alert's mark sits at the new place of the alert, 5.
    auto* marks = view->chart()->findChild<QScatterSeries*>(QStringLiteral("提醒标记"));
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->points().size(), 1);
    EXPECT_EQ(marks->points()[0].y(), 5);

    const QString target = QString::fromStdString((config.path() / "走势.xlsx").string());
    // The save-file question answers with the target path and is reset right after, so no later
    // test gets this answer.
    ui::set_save_file_handler(
        [&](const QString&, const QString&, const QString&) { return target; });
    testsupport::control_below<QPushButton>(dialog, "导出走势")->click();
    ui::set_save_file_handler({});
    const testsupport::Sheet sheet = testsupport::Sheet::read(target.toStdString());
    // Column F holds the competitor, and the rival's own check carries its address and rank text.
    EXPECT_EQ(sheet.cells.at("F1").text, "竞争对手");
    EXPECT_EQ(sheet.cells.at("F4").text, "http://www.rival.cn");
    EXPECT_EQ(sheet.cells.at("D4").text, "第4个");
}

}  // namespace
