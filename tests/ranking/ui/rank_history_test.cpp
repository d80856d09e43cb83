// The rank history seen from the ranking page: the 排名走势 entry after the
// menu's own, the trend dialog and its export, the rank cells' tooltips,
// and history problems that never get in the search's way.
#include "client/account/account_session.h"
#include "client/ranking/history/history_store.h"
#include "client/ranking/ui/ranking_page.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"
#include "client/web/endpoints.h"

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
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using history::Check;
using ranking::Engine;

// One day in milliseconds, used to date the seeded checks.
constexpr std::int64_t kDay = 24 * 3600 * 1000LL;

// Unlike the page in CompetitorsTest, this page is built only by make_page, so a test can first
// seed or damage the history file or change config_dir.
class RankHistoryTest : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Every save-file question is recorded with its suggested name and answered with
        // save_answer, which stays empty until a test sets it.
        ui::set_save_file_handler([this](const QString&, const QString& suggested, const QString&) {
            suggested_names << suggested;
            return save_answer;
        });
        context.endpoints = web::load_endpoints(sim->run_dir());
        context.config_dir = QString::fromStdString((config.path() / "varnel").string());
        session = std::make_unique<account::AccountSession>(context.endpoints);
        session->record().username = "qinghe";
        session->record().site_url = sim->url("customer_site");
        session->set_signed_in(true);
        context.session = session.get();
        context.events = &events;
    }

    void TearDown() override
    {
        page.reset();
        // Reset after the page is gone, so the handler never outlives the fixture it captures.
        ui::set_save_file_handler({});
        SimSuite::TearDown();
    }

    void make_page()
    {
        page = std::make_unique<ranking::RankingPage>(context);
        page->resize(900, 465);
    }

    fs::path history_path() const { return config.path() / "varnel" / "history.sqlite"; }

    // A check for the account's site dated days_ago days back. An empty address is the default.
    Check earlier(std::int64_t days_ago, const char* keyword, Engine engine, const char* rank,
                  const char* address = "")
    {
        Check c =
            *history::check_of({keyword, engine, {rank, address}}, "qinghe",
                               session->record().site_url, history::utc_now_ms() - days_ago * kDay);
        return c;
    }

    // The history is written through a handle of the test's own before the page is made. Its
    // ASSERTs end only this helper.
    void remember(const std::vector<Check>& checks)
    {
        history::OpenedStore opened = history::HistoryStore::open(history_path().string());
        ASSERT_TRUE(opened.store) << opened.error;
        ASSERT_TRUE(opened.store->add(checks));
    }

    // A store that cannot be opened reads as no history.
    std::vector<Check> remembered(const char* keyword)
    {
        history::OpenedStore opened = history::HistoryStore::open(history_path().string());
        if (!opened.store)
            return {};
        return opened.store->keyword_history("qinghe", session->record().site_url, keyword);
    }

    template <typename T>
    T* control(const char* name) const
    {
        return testsupport::control_below<T>(page.get(), name);
    }
    QTreeWidget* results() const { return control<QTreeWidget>("超级列表框_检索结果"); }
    QString caption() const { return control<QPushButton>("按钮_检索")->text(); }

    void search(const std::vector<std::string>& keywords, bool baidu, bool so360, bool sogou)
    {
        QTreeWidget* list = control<QTreeWidget>("超级列表框_要检索的关键字");
        list->clear();
        page->set_keywords(keywords);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        control<QCheckBox>("选择框_百度")->setChecked(baidu);
        control<QCheckBox>("选择框_360")->setChecked(so360);
        control<QCheckBox>("选择框_搜狗")->setChecked(sogou);
        control<QPushButton>("按钮_检索")->click();
        ASSERT_TRUE(
            ui::wait_until([&] { return caption() == QStringLiteral("立即检索"); }, 10, 20000));
    }

    QMenu* open_menu(int row)
    {
        // A negative row clears the current item, the case with no row chosen.
        results()->setCurrentItem(row < 0 ? nullptr : results()->topLevelItem(row));
        Q_EMIT results()->customContextMenuRequested(QPoint(5, 5));
        return results()->findChild<QMenu*>(QStringLiteral("检索结果"));
    }

    // A result row for `keyword`, its menu, 排名走势: the dialog it opened.
    QDialog* open_trend(const char* keyword)
    {
        // The new row holds the keyword in column 1, which is what enables 排名走势.
        results()->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QStringLiteral("1"), QString::fromUtf8(keyword)}));
        QMenu* menu = open_menu(results()->topLevelItemCount() - 1);
        if (!menu)
            return nullptr;
        menu->findChild<QAction*>(QStringLiteral("排名走势"))->trigger();
        menu->hide();
        return page->findChild<QDialog*>(QStringLiteral("排名走势"));
    }

    testsupport::TempDir config;
    testsupport::MessageBoxes boxes;
    ui::AppContext context;
    ui::SessionEvents events;
    std::unique_ptr<account::AccountSession> session;
    std::unique_ptr<ranking::RankingPage> page;
    QStringList suggested_names;
    // The path answered to the export's save question.
    QString save_answer;
};

TEST_F(RankHistoryTest, TheTrendEntryFollowsTheMenusOwnEntriesAndNeedsAKeyword)
{
    make_page();
    results()->addTopLevelItem(new QTreeWidgetItem(QStringList{
        QStringLiteral("1"), QStringLiteral("园林绿化"), QStringLiteral("第7个"),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
    // The second row has no keyword column, so 排名走势 must stay disabled on it, as it must with no
    // row chosen (-1).
    results()->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("2")}));

    struct Case {
        int row;
        bool enabled;
    } const cases[] = {{0, true}, {1, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QMenu* menu = open_menu(c.row);
        ASSERT_NE(menu, nullptr);
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << action->text();
        EXPECT_EQ(entries, (QStringList{QStringLiteral("S_百度"), QStringLiteral("S_360"),
                                        QStringLiteral("S_谷歌"), QStringLiteral("S_搜狗"),
                                        QStringLiteral("导出查询结果"), QStringLiteral("排名走势"),
                                        QStringLiteral("竞争对手…"), QStringLiteral("排名提醒")}));
        // Entry 5 is 排名走势, the only one that depends on the row. The entries before and after it
        // are enabled in every case.
        EXPECT_EQ(menu->actions().at(5)->isEnabled(), c.enabled);
        // The account's entries need no row.
        for (QAction* action : menu->actions().mid(0, 5) + menu->actions().mid(6))
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        menu->hide();
    }
}

TEST_F(RankHistoryTest, TheTrendDialogShowsTheKeywordsHistoryAndExportsIt)
{
    // Three days of 园林绿化 on two engines, with Sogou's middle check failed, plus one check of
    // another keyword that must stay out of the dialog.
    remember({
        earlier(3, "园林绿化", Engine::Baidu, "第9个", "qinghe/a"),
        earlier(3, "园林绿化", Engine::Sogou, "第4个", "http://qinghe/b"),
        earlier(2, "园林绿化", Engine::Baidu, "第5个", "qinghe/a"),
        earlier(2, "园林绿化", Engine::Sogou, "查询失败"),
        earlier(1, "园林绿化", Engine::Baidu, "第6个", "qinghe/a"),
        earlier(1, "园林绿化", Engine::Sogou, "第3个", "http://qinghe/b"),
        earlier(1, "绿化工程", Engine::Baidu, "第1个"),
    });
    make_page();
    QDialog* dialog = open_trend("园林绿化");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("排名走势 - 园林绿化"));

    // Baidu one line; Sogou two pieces around its failure, one legend entry.
    auto* view = dialog->findChild<QChartView*>(QStringLiteral("走势图"));
    ASSERT_NE(view, nullptr);
    QChart* chart = view->chart();
    // Baidu gives one series. Sogou gives one series on each side of its failure, 3 in all.
    ASSERT_EQ(chart->series().size(), 3);
    int shown_markers = 0;
    for (QLegendMarker* marker : chart->legend()->markers())
        shown_markers += marker->isVisible() ? 1 : 0;
    // The second Sogou piece hides its legend marker, so each engine has one entry.
    EXPECT_EQ(shown_markers, 2);
    std::vector<qsizetype> points;
    for (QAbstractSeries* series : chart->series())
        points.push_back(static_cast<QLineSeries*>(series)->count());
    // Baidu's three checks, then Sogou's day-3 and day-1 checks, one each.
    EXPECT_EQ(points, (std::vector<qsizetype>{3, 1, 1}));
    auto* positions = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(positions, nullptr);
    EXPECT_TRUE(positions->isReverse());
    // Seen 3 to 9: a place of room either side, and half a place more.
    EXPECT_EQ(positions->min(), 1.5);
    EXPECT_EQ(positions->max(), 10.5);

    auto label = [dialog](const char* name) {
        auto* found = dialog->findChild<QLabel*>(QString::fromUtf8(name));
        return found ? found->text() : QStringLiteral("(missing)");
    };
    // Baidu's latest check is 第6个 and its best 第5个. Its last change goes from 5 to 6, a fall of 1.
    EXPECT_EQ(label("最新_baidu"), QStringLiteral("最新：第6个"));
    EXPECT_TRUE(label("最佳_baidu").startsWith(QStringLiteral("最佳：第5个（")))
        << label("最佳_baidu").toStdString();
    // Sogou's failure is passed over, so its change goes from 4 to 3, a rise of 1.
    EXPECT_TRUE(
        label("最近变化_baidu").startsWith(QStringLiteral("最近变化：下降1位（第5个 → 第6个，")));
    EXPECT_TRUE(
        label("最近变化_sogou").startsWith(QStringLiteral("最近变化：上升1位（第4个 → 第3个，")));
    // With no 360 checks there are no 360 labels.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("最新_360")), nullptr);

    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("排名记录"));
    ASSERT_NE(table, nullptr);
    // Newest first.
    ASSERT_EQ(table->rowCount(), 6);
    // The 6 rows are the six 园林绿化 checks, the failure included. Row 0 is Sogou's newest and row 5
    // Baidu's oldest.
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("搜狗"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("第3个"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("http://qinghe/b"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("第6个"));
    EXPECT_EQ(table->item(5, 1)->text(), QStringLiteral("百度"));
    EXPECT_EQ(table->item(5, 2)->text(), QStringLiteral("第9个"));

    testsupport::TempDir out;
    // The answer has no extension, and the file is read back below as 走势.xlsx.
    save_answer = QString::fromStdString((out.path() / "走势").string());
    dialog->findChild<QPushButton*>(QStringLiteral("导出走势"))->click();
    // The suggested name is the keyword followed by 排名走势.xlsx.
    EXPECT_EQ(suggested_names, QStringList{QStringLiteral("园林绿化排名走势.xlsx")});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("导出成功"));
    const testsupport::Sheet sheet = testsupport::Sheet::read((out.path() / "走势.xlsx").string());
    // Row 1 is the header, so the six checks fill rows 2 to 7, newest first.
    EXPECT_EQ(sheet.cells.at("D2").text, "第3个");
    EXPECT_EQ(sheet.cells.at("D7").text, "第9个");
    dialog->close();
}

TEST_F(RankHistoryTest, AKeywordWithoutHistoryShowsAnEmptyDialog)
{
    make_page();
    QDialog* dialog = open_trend("苗木基地");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("走势摘要")), nullptr);
    // No history leaves an empty table and chart, but the summary label is still there.
    EXPECT_EQ(dialog->findChild<QTableWidget*>(QStringLiteral("排名记录"))->rowCount(), 0);
    EXPECT_TRUE(
        dialog->findChild<QChartView*>(QStringLiteral("走势图"))->chart()->series().isEmpty());
    // Export is disabled when there is nothing to export, and no box is shown.
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("导出走势"))->isEnabled());
    EXPECT_TRUE(boxes.empty());
    dialog->close();
}

TEST_F(RankHistoryTest, RankCellsTellTheChangeSinceTheLastCheckAndKeepTheirTexts)
{
    // Baidu's last check failed, so the comparison has to reach past it to 第11个. Sogou's last
    // check was outside the first 100.
    remember({
        earlier(2, "园林绿化", Engine::Baidu, "第11个"),
        earlier(1, "园林绿化", Engine::Baidu, "查询失败"),  // says nothing about the place
        earlier(1, "园林绿化", Engine::Sogou, "100名以外"),
    });
    make_page();
    // All three engine boxes are ticked, so the search fills the rank columns 2 to 6.
    search({"园林绿化"}, true, true, true);
    ASSERT_EQ(results()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = results()->topLevelItem(0);
    // Column 2 compares 第7个 with 第11个 across the failure: 11 − 7 = 4 places up. Columns showing
    // "-" get no tooltip.
    struct Cell {
        int column;
        const char* text;
        const char* tooltip;
    } const cells[] = {
        {2, "第7个", "上升4位，上次：第11个"},
        {3, "第1页第4个", "首次记录"},
        {4, "-", ""},
        {5, "第5个", "进入前100名，上次：100名以外"},
        {6, "-", ""},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(row->text(c.column), QString::fromUtf8(c.text));
        EXPECT_EQ(row->toolTip(c.column), QString::fromUtf8(c.tooltip));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(results()->toolTip().isEmpty());

    // The search was recorded; the next one compares with it, not with itself.
    EXPECT_EQ(remembered("园林绿化").size(), 3u + 3u);
    // Three seeded checks plus three from the search. The next search, Baidu only, compares with
    // the 第7个 just recorded.
    search({"园林绿化"}, true, false, false);
    EXPECT_EQ(results()->topLevelItem(0)->toolTip(2), QStringLiteral("排名不变，上次：第7个"));
    // The Baidu-only search adds exactly one check.
    EXPECT_EQ(remembered("园林绿化").size(), 3u + 3u + 1u);
}

TEST_F(RankHistoryTest, AHistoryThatCannotBeWrittenIsToldOnceAndTheSearchGoesOn)
{
    // The config directory is a plain file, so no history can be written under it.
    std::ofstream(config.path() / "plain-file") << "x";
    context.config_dir = QString::fromStdString((config.path() / "plain-file").string());
    make_page();
    // The ranks still arrive although nothing can be recorded.
    search({"园林绿化", "绿化工程"}, true, false, true);
    ASSERT_EQ(results()->topLevelItemCount(), 2);
    EXPECT_EQ(results()->topLevelItem(1)->text(2), QStringLiteral("第3个"));
    EXPECT_EQ(results()->topLevelItem(1)->text(5), QStringLiteral("第12个"));
    // The problem is told in the results list's tooltip, not in a box.
    ASSERT_TRUE(ui::wait_until([&] { return !results()->toolTip().isEmpty(); }, 10, 5000));
    EXPECT_TRUE(results()->toolTip().startsWith(QStringLiteral("排名历史")))
        << results()->toolTip().toStdString();
    const QString told = results()->toolTip();
    // A second search leaves the tooltip exactly as it was, so the problem is told once. The short
    // wait gives any second notice time to appear.
    search({"园林绿化"}, true, false, false);
    QTest::qWait(50);
    EXPECT_EQ(results()->toolTip(), told);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RankHistoryTest, ABrokenFileIsMovedAsideWithOneMessageAndTheSearchRecorded)
{
    fs::create_directories(history_path().parent_path());
    // 4096 bytes of one character are not a database the store can read.
    std::ofstream(history_path(), std::ios::binary) << std::string(4096, '#');
    make_page();
    search({"园林绿化"}, true, false, false);
    // One box titled 提示 says the file could not be read. The search still shows its result and
    // records it in a fresh file as a first record.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("排名历史文件无法读取")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(results()->topLevelItem(0)->text(2), QStringLiteral("第7个"));
    EXPECT_EQ(results()->topLevelItem(0)->toolTip(2), QStringLiteral("首次记录"));
    EXPECT_EQ(remembered("园林绿化").size(), 1u);

    // A second search shows no second box.
    search({"园林绿化"}, true, false, false);
    EXPECT_EQ(boxes.size(), 1u);
}

// Addresses and rank texts come from the engines' pages: the trend
// dialog's tooltips show them as they are, never as markup.
TEST_F(RankHistoryTest, TheTrendDialogsTooltipsShowPageTextLiterally)
{
    // Markup and entity texts, used as addresses, plus a rank text with markup on Sogou.
    const char* const texts[] = {"<b>x</b>", "http://qinghe/?a=1&lt;b&gt;", "<img src=x>y",
                                 "http://qinghe/a&amp;b"};
    std::vector<Check> checks;
    int day = 9;
    for (const char* text : texts)
        checks.push_back(earlier(day--, "园林绿化", Engine::Baidu, "第6个", text));
    Check odd_rank = earlier(1, "园林绿化", Engine::Sogou, "第<i>2</i>个", "qinghe/c");
    checks.push_back(odd_rank);
    remember(checks);
    make_page();
    QDialog* dialog = open_trend("园林绿化");
    ASSERT_NE(dialog, nullptr);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("排名记录"));
    ASSERT_NE(table, nullptr);
    // What a tooltip shows: rich text rendered, anything else as it is.
    auto shown = [](const QString& tooltip) {
        // The tooltip is rendered the way Qt decides: as rich text when mightBeRichText says so,
        // otherwise as plain text.
        QTextDocument document;
        if (Qt::mightBeRichText(tooltip))
            document.setHtml(tooltip);
        else
            document.setPlainText(tooltip);
        return document.toPlainText();
    };
    // The five rows are the four Baidu checks and the one Sogou check.
    ASSERT_EQ(table->rowCount(), 5);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (const int column : {2, 3}) {
            const QTableWidgetItem* item = table->item(row, column);
            SCOPED_TRACE(item->text().toStdString());
            // The rendered tooltip must equal the cell's literal text, so no markup in it may be
            // interpreted.
            EXPECT_EQ(shown(item->toolTip()), item->text());
        }
    }
    dialog->close();
}

// A history whose pages were overwritten (as with `dd`): the file goes
// aside with one box, and the trend dialog says the history could not be
// read and where the old file is, not "search once".
TEST_F(RankHistoryTest, ADamagedHistoryIsToldInTheTrendDialogWithWhereItWent)
{
    {
        // 60 keywords × 20 days = 1200 checks with long addresses, enough to spread the file over
        // many pages.
        std::vector<Check> many;
        for (int k = 0; k < 60; ++k)
            for (int i = 0; i < 20; ++i)
                many.push_back(earlier(30 - i, ("k" + std::to_string(100 + k)).c_str(),
                                       Engine::Baidu, "第6个", "http://qinghe/a-long-address"));
        remember(many);
    }
    const fs::path pattern = config.path() / "pattern";
    // 4 pages of one repeated byte.
    std::ofstream(pattern, std::ios::binary) << std::string(4 * 4096, '\x5a');
    // With seek=2, dd writes from byte 8192 onwards over 4 blocks, and notrunc keeps the rest of
    // the file, so pages in the middle are overwritten.
    const std::string command = "dd if='" + pattern.string() + "' of='" + history_path().string() +
                                "' bs=4096 seek=2 conv=notrunc status=none";
    ASSERT_EQ(std::system(command.c_str()), 0);

    make_page();
    QDialog* dialog = open_trend("k100");
    ASSERT_NE(dialog, nullptr);
    // Opening the trend reads the history and finds the damage: one box naming the file moved
    // aside.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("history.sqlite.broken-")))
        << boxes[0].text.toStdString();
    auto* summary = dialog->findChild<QLabel*>(QStringLiteral("走势摘要"));
    ASSERT_NE(summary, nullptr);
    // The summary says the history could not be read and names the moved file, instead of asking
    // for a search.
    EXPECT_TRUE(summary->text().contains(QStringLiteral("无法读取")))
        << summary->text().toStdString();
    EXPECT_TRUE(summary->text().contains(QStringLiteral("history.sqlite.broken-")))
        << summary->text().toStdString();
    EXPECT_FALSE(summary->text().contains(QStringLiteral("检索一次")));
    dialog->close();

    // The fresh file takes the next search, and no second box comes.
    search({"园林绿化"}, true, false, false);
    // The damaged file was already moved aside, so the search records into a fresh file without
    // another box.
    EXPECT_EQ(boxes.size(), 1u);
    // The fresh file holds only this search's one check.
    EXPECT_EQ(remembered("园林绿化").size(), 1u);
}

}  // namespace
