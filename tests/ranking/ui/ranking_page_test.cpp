// The ranking page on its own: its controls, the select-all boxes, the
// refusals, the row menu with its openers, the export, the keyword refresh
// of the whole-network marketing button and sign-out.
#include "client/account/account_session.h"
#include "client/ranking/shared_text.h"
#include "client/ranking/ui/ranking_page.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/ui/controls.h"
#include "support/ui/message_boxes.h"
#include "support/xlsx_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace {

// Builds a QStringList from UTF-8 literals in the given order, so the Chinese literals in these
// tables compare equal to the QStrings the widgets hold.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Each test gets a fresh page over a signed-in session with made-up endpoint hosts. The
// URL-opening and save-file seams are replaced: every opened URL is recorded in `opened`, and
// every save dialog is counted in `save_dialogs` and answered with `save_answer`.
class RankingPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler reports success after recording, so a test sees exactly the URLs the row
        // menu asked for and nothing is really opened.
        ui::set_open_url_handler([this](const QString& url) {
            opened.push_back(url);
            return true;
        });
        // The dialog's arguments are ignored; only the count and the answer matter. Until a test
        // sets `save_answer`, the export test treats the answer as a cancelled dialog.
        ui::set_save_file_handler([this](const QString&, const QString&, const QString&) {
            ++save_dialogs;
            return save_answer;
        });
        // The row-menu test expects these hosts inside the URLs it checks: b.test for Baidu,
        // r.test for the 360 result pages and g.test for Sogou.
        context.endpoints.baidu = "b.test";
        context.endpoints.so360 = "s.test";
        context.endpoints.so360_results = "r.test";
        context.endpoints.sogou = "g.test";
        // The session is built and signed in, and the context is filled in, before the page is
        // constructed from that context.
        session = std::make_unique<account::AccountSession>(context.endpoints);
        session->set_signed_in(true);
        context.session = session.get();
        context.events = &events;
        page = std::make_unique<ranking::RankingPage>(context);
        page->resize(900, 465);
    }

    // The page goes first, while the seams still point at handlers that capture this fixture. The
    // seams are then reset, so that nothing run later calls into a destroyed fixture.
    void TearDown() override
    {
        page.reset();
        ui::set_open_url_handler({});
        ui::set_save_file_handler({});
    }

    template <typename T>
    T* control(const char* name) const
    {
        return testsupport::control_below<T>(page.get(), name);
    }

    // The keyword list holds a check column (0) and the keyword text (1). The result list holds
    // seven columns, with the running number first.
    QTreeWidget* keywords() const { return control<QTreeWidget>("超级列表框_要检索的关键字"); }
    QTreeWidget* results() const { return control<QTreeWidget>("超级列表框_检索结果"); }

    // Puts a row straight into the result list without a search, so the menu and export tests
    // choose every cell text. The tree takes ownership of the new item.
    void add_result(std::initializer_list<const char*> cells)
    {
        results()->addTopLevelItem(new QTreeWidgetItem(texts(cells)));
    }

    // Opens the row menu on `row` (-1: no current row) and picks `item`.
    void pick(int row, const char* item)
    {
        // The current item alone decides which row the menu acts on, because the signal below is
        // sent with a fixed point rather than coming from a click on a row.
        results()->setCurrentItem(row < 0 ? nullptr : results()->topLevelItem(row));
        Q_EMIT results()->customContextMenuRequested(QPoint(5, 5));
        // The menu is found as a child of the result list named 检索结果 and must be showing. The
        // search test uses the same lookup to see it stay hidden during a search.
        auto* menu = results()->findChild<QMenu*>(QStringLiteral("检索结果"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        // Actions are found by object name, which is the item text passed in, such as S_百度 or
        // 导出查询结果.
        auto* action = menu->findChild<QAction*>(QString::fromUtf8(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        // Hiding the menu after the trigger lets a later pick in the same test open it again from
        // scratch.
        menu->hide();
    }

    // Captures each message box the page shows: its text, title and buttons. Queued `answers` are
    // handed back to questions in order.
    testsupport::MessageBoxes boxes;
    ui::AppContext context;
    ui::SessionEvents events;
    std::unique_ptr<account::AccountSession> session;
    std::unique_ptr<ranking::RankingPage> page;
    std::vector<QString> opened;
    QString save_answer;
    // Counts every save dialog shown, cancelled or not.
    int save_dialogs = 0;
};

// Every listed control must exist with exactly this rectangle. Text is compared only on labels and
// buttons. An entry that carries text on any other kind of widget fails rather than passing
// unchecked.
TEST_F(RankingPageTest, ControlsSitAtTheirPlacesWithTheirTexts)
{
    struct Place {
        const char* name;
        QRect rect;
        const char* text;
    } const places[] = {
        {"标签2", {197, 29, 121, 32}, "要检索的关键词："},
        {"超级列表框_要检索的关键字", {190, 70, 304, 120}, nullptr},
        {"选择框1", {192, 193, 80, 16}, "全选"},
        {"透明标签1", {541, 57, 100, 32}, "选择搜索引擎："},
        {"选择框_百度", {539, 95, 48, 24}, "百度"},
        {"选择框_360", {621, 95, 48, 24}, "360"},
        {"选择框_谷歌", {687, 95, 48, 24}, "谷歌"},
        {"选择框_搜狗", {539, 125, 48, 24}, "搜狗"},
        {"选择框_必应", {621, 125, 48, 24}, "必应"},
        {"选择框2", {688, 124, 48, 24}, "全选"},
        {"标签1",
         {539, 156, 307, 45},
         "注 "
         "意：由于目前国内封锁谷歌的所有服务，暂时不支持谷\r\n\r\n歌查询，如有特殊需要请联系客服"},
        {"按钮_检索", {523, 105, 80, 32}, "立即检索"},
        {"图形按钮_检索", {766, 48, 89, 31}, nullptr},
        {"图片框1", {24, 49, 128, 128}, nullptr},
        {"外形框3", {20, 215, 852, 227}, nullptr},
        {"超级列表框_检索结果", {21, 217, 850, 224}, nullptr},
    };
    // A null text means only the rectangle is checked for that entry.
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        QWidget* w = control<QWidget>(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.rect);
        if (!p.text)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(p.text));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(p.text));
        } else {
            ADD_FAILURE() << "no text to compare";
        }
    }

    // Columns 2 to 6 hold the engines in the order Baidu, 360, Google, Sogou, Bing. The row-menu
    // and export tests rely on this order.
    const QStringList result_titles =
        texts({"序号", "关键词", "百度", "360", "谷歌", "搜狗", "必应"});
    const int result_widths[] = {50, 200, 120, 120, 120, 120, 120};
    ASSERT_EQ(results()->columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(results()->headerItem()->text(i), result_titles[i]);
        EXPECT_EQ(results()->columnWidth(i), result_widths[i]);
    }
    ASSERT_EQ(keywords()->columnCount(), 2);
    EXPECT_EQ(keywords()->headerItem()->text(0), QStringLiteral("选择"));
    EXPECT_EQ(keywords()->headerItem()->text(1), QStringLiteral("关键词"));
    EXPECT_EQ(keywords()->columnWidth(0), 40);
    EXPECT_EQ(keywords()->columnWidth(1), 240);
}

// Tab walks the page as it reads: the keywords, the engines, the search
// button, then what the search found.
TEST_F(RankingPageTest, TabFollowsTheReadingOrderOfThePage)
{
    // The page is shown so that visibility under the page reflects the real layout while the focus
    // chain is walked.
    page->show();
    QStringList order;
    // Walks the focus chain once round, from the page back to the page. It keeps only widgets Tab
    // can reach: TabFocus in their policy, visible under the page, and enabled. The expected order
    // leaves out 按钮_检索 and every label, so none of them may pass these filters.
    for (QWidget* widget = page->nextInFocusChain(); widget != page.get();
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(page.get()) &&
            widget->isEnabled())
            order << widget->objectName();
    }
    const QStringList reading_order =
        texts({"超级列表框_要检索的关键字", "选择框1", "选择框_百度", "选择框_360", "选择框_谷歌",
               "选择框_搜狗", "选择框_必应", "选择框2", "图形按钮_检索", "超级列表框_检索结果"});
    // Joined into one string each, so a failure prints both whole orders side by side.
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
              reading_order.join(QLatin1Char(' ')).toStdString());
}

TEST_F(RankingPageTest, SelectAllKeywordsTicksAndClearsEveryRow)
{
    auto* all = control<QCheckBox>("选择框1");
    all->click();  // an empty list: nothing to do, nothing breaks
    EXPECT_EQ(keywords()->topLevelItemCount(), 0);
    // The second click puts the box back to unticked, so the next click on a filled list ticks.
    all->click();

    page->set_keywords({"水泵", "阀门", "管道"});
    // One row is ticked beforehand. The select-all click must still leave all three ticked, not
    // toggle each row.
    keywords()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    all->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keywords()->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    all->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keywords()->topLevelItem(i)->checkState(0), Qt::Unchecked) << i;
}

TEST_F(RankingPageTest, SelectAllEnginesLeavesGoogleAlone)
{
    auto* all = control<QCheckBox>("选择框2");
    const char* four[] = {"选择框_百度", "选择框_360", "选择框_搜狗", "选择框_必应"};
    // Runs once with Google off and once with it on. Either way the four other engines follow
    // select-all, and Google's box keeps exactly the state set here.
    for (const bool google : {false, true}) {
        SCOPED_TRACE(google);
        control<QCheckBox>("选择框_谷歌")->setChecked(google);
        // 360 is ticked first, so the ticking click must keep it ticked rather than flip it.
        control<QCheckBox>("选择框_360")->setChecked(true);
        // Makes sure the next click ticks, whatever state the previous round left the box in.
        if (all->isChecked())
            all->click();
        all->click();  // ticks
        for (const char* name : four)
            EXPECT_TRUE(control<QCheckBox>(name)->isChecked()) << name;
        EXPECT_EQ(control<QCheckBox>("选择框_谷歌")->isChecked(), google);
        all->click();  // clears
        for (const char* name : four)
            EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name;
        EXPECT_EQ(control<QCheckBox>("选择框_谷歌")->isChecked(), google);
    }
}

// Each case must show exactly one OK box titled 信息： and leave the page idle with the idle caption.
// The second case shows that Google and Bing together do not count as an engine to search.
TEST_F(RankingPageTest, SearchIsRefusedWithoutKeywordOrEngine)
{
    page->set_keywords({"水泵", "阀门"});
    struct Case {
        const char* name;
        bool keyword;
        std::vector<const char*> ticked;
        const char* message;
    } const cases[] = {
        {"no keyword chosen", false, {"选择框_百度"}, "请先选择要检索的关键词"},
        {"only Google and Bing", true, {"选择框_谷歌", "选择框_必应"}, "请选择要搜索的引擎"},
        {"no engine at all", true, {}, "请选择要搜索的引擎"},
    };
    // Both search controls are tried against every case, and each case starts from all engines
    // cleared.
    for (const char* trigger : {"按钮_检索", "图形按钮_检索"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(trigger) + ": " + c.name);
            boxes.clear();
            for (const char* name :
                 {"选择框_百度", "选择框_360", "选择框_谷歌", "选择框_搜狗", "选择框_必应"})
                control<QCheckBox>(name)->setChecked(false);
            for (const char* name : c.ticked)
                control<QCheckBox>(name)->setChecked(true);
            // Only row 1 is set here. The no-keyword case therefore also needs row 0 to have come
            // from set_keywords unticked.
            keywords()->topLevelItem(1)->setCheckState(0, c.keyword ? Qt::Checked : Qt::Unchecked);

            control<QPushButton>(trigger)->click();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes[0].title, QStringLiteral("信息："));
            EXPECT_EQ(boxes[0].buttons, ui::Buttons::Ok);
            EXPECT_EQ(control<QPushButton>("按钮_检索")->text(), QStringLiteral("立即检索"));
            EXPECT_FALSE(page->searching());
        }
    }
}

// Each engine item opens one URL for the chosen row's keyword. For example, 360's cell 第3页第4个 in
// row 0 gives pn=3, while 100名以外 in row 1 and - in row 2 both give pn=0. The keyword is
// percent-encoded byte by byte even when ASCII, so abc becomes %61%62%63. Google's item opens
// nothing and shows no box.
TEST_F(RankingPageTest, RowMenuOpensTheEnginesPagesForItsRow)
{
    // The 360 psid is shared state outside the page. Setting it first makes it the last parameter
    // of every 360 URL below.
    ranking::so360_psid().set("5e1c0a77");
    add_result({"1", "abc", "第7个", "第3页第4个", "-", "第2个", "-"});
    add_result({"2", "水泵", "100名以外", "100名以外", "-", "-", "-"});
    add_result({"3", "阀门", "-", "-", "-", "-", "-"});

    struct Case {
        int row;
        const char* item;
        const char* url;  // nullptr: nothing opened
    } const cases[] = {
        {0, "S_百度", "http://b.test/s?wd=%61%62%63"},
        {0, "S_360",
         "http://r.test/"
         "s?q=%61%62%63&pn=3&j=0&ls=0&src=srp_paging&fr=360sou_newhome&psid=5e1c0a77"},
        {0, "S_搜狗", "http://g.test/web?&query=%61%62%63"},
        {0, "S_谷歌", nullptr},
        {1, "S_360",
         "http://r.test/"
         "s?q=%E6%B0%B4%E6%B3%B5&pn=0&j=0&ls=0&src=srp_paging&fr=360sou_newhome&psid=5e1c0a77"},
        {2, "S_360",
         "http://r.test/"
         "s?q=%E9%98%80%E9%97%A8&pn=0&j=0&ls=0&src=srp_paging&fr=360sou_newhome&psid=5e1c0a77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " row " + std::to_string(c.row));
        opened.clear();
        boxes.clear();
        pick(c.row, c.item);
        // No pick on a real row shows a box, Google's included.
        EXPECT_TRUE(boxes.empty());
        if (c.url)
            EXPECT_EQ(opened, std::vector<QString>{QString::fromUtf8(c.url)});
        else
            EXPECT_TRUE(opened.empty());
    }
}

// With no current row, each opener shows 没有数据 under 信息： and opens nothing, even though the list
// holds a row.
TEST_F(RankingPageTest, RowMenuWithoutARowHasNoData)
{
    add_result({"1", "abc", "第7个", "-", "-", "-", "-"});
    for (const char* item : {"S_百度", "S_360", "S_搜狗"}) {
        SCOPED_TRACE(item);
        boxes.clear();
        pick(-1, item);
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("没有数据"));
        EXPECT_EQ(boxes[0].title, QStringLiteral("信息："));
    }
}

TEST_F(RankingPageTest, ExportWritesTheListAndSaysSoOnlyOnceWritten)
{
    // The directory is removed when the test ends, taking the written workbooks with it.
    testsupport::TempDir dir;
    add_result({"1", "水泵", "第7个", "第3页第4个", "-", "查询失败", "-"});

    // A cancelled dialog does nothing.
    pick(0, "导出查询结果");
    // The dialog was shown once, and with no answer chosen no file and no message follow.
    EXPECT_EQ(save_dialogs, 1);
    EXPECT_TRUE(boxes.empty());

    // A name without extension gets the workbook's.
    save_answer = QString::fromStdString((dir.path() / "排名").string());
    pick(0, "导出查询结果");
    // Exactly one box, the success message; no overwrite question, since 排名.xlsx did not exist
    // yet.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出成功")});
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "排名.xlsx"));
    // The sheet holds the list's columns in their places, the running
    // number left out.
    const testsupport::Sheet sheet = testsupport::Sheet::read((dir.path() / "排名.xlsx").string());
    // Data begins in sheet row 3. Columns A to F carry list columns 1 to 6, keyword first and then
    // the five engines, with cell texts such as 查询失败 copied unchanged.
    const std::map<std::string, std::string> row = {{"A3", "水泵"},       {"B3", "第7个"},
                                                    {"C3", "第3页第4个"}, {"D3", "-"},
                                                    {"E3", "查询失败"},   {"F3", "-"}};
    for (const auto& [ref, text] : row) {
        SCOPED_TRACE(ref);
        ASSERT_TRUE(sheet.cells.count(ref));
        EXPECT_EQ(sheet.cells.at(ref).text, text);
    }
    // Nothing in G3 shows that the running number did not shift the row by one column.
    EXPECT_EQ(sheet.cells.count("G3"), 0u);

    // A folder that does not exist: told so, never "导出成功".
    boxes.clear();
    // The parent folder is never created, so the write fails. Exactly one box then follows, and
    // its text begins with 导出失败.
    save_answer = QString::fromStdString((dir.path() / "missing" / "r.xlsx").string());
    pick(0, "导出查询结果");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("导出失败")));
    EXPECT_EQ(boxes[0].title, QStringLiteral("信息："));
}

// A result text longer than a cell holds is cut and the export goes on;
// after the export's own message one more box says how many were cut.
TEST_F(RankingPageTest, ExportCutsCellsLongerThanExcelHoldsAndSaysHowMany)
{
    struct Case {
        const char* name;
        int long_cells;
    } const cases[] = {{"none too long", 0}, {"one too long", 1}, {"two too long", 2}};
    // Each case writes a fresh workbook from a single row, so only that row's cells can be cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        results()->clear();
        boxes.clear();
        // 40000 characters is over the 32767-character limit of an Excel cell.
        const QString long_text(40000, QLatin1Char('x'));
        auto* item = new QTreeWidgetItem(texts({"1", "水泵", "第7个", "-", "-", "-", "-"}));
        // List column 1, the keyword, lands in A3, and column 5, Sogou, in E3. The case with two
        // long cells therefore cuts two cells.
        if (c.long_cells > 0)
            item->setText(1, long_text);
        if (c.long_cells > 1)
            item->setText(5, long_text);
        results()->addTopLevelItem(item);
        save_answer = QString::fromStdString((dir.path() / "r.xlsx").string());
        pick(0, "导出查询结果");
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("导出成功"));
        if (c.long_cells == 0) {
            EXPECT_EQ(boxes.size(), 1u);
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].title, QStringLiteral("提示"));
            // The count in the second box matches the number of cells cut: 1 or 2.
            EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("有%1个单元格").arg(c.long_cells)))
                << boxes[1].text.toStdString();
        }
        const testsupport::Sheet sheet = testsupport::Sheet::read(save_answer.toStdString());
        const std::string a3 = sheet.cells.at("A3").text;
        // A cut cell keeps 32766 characters followed by an ellipsis, 32767 in all, the most a cell
        // holds.
        if (c.long_cells > 0)
            EXPECT_TRUE(a3 == std::string(32766, 'x') + "…") << a3.size();
        // Short cells beside a cut one are written unchanged.
        EXPECT_EQ(sheet.cells.at("B3").text, "第7个");
    }
}

TEST_F(RankingPageTest, ExportAsksBeforeReplacingAFileUnderTheCompletedName)
{
    testsupport::TempDir dir;
    add_result({"1", "水泵", "第7个", "-", "-", "-", "-"});
    const auto target = dir.path() / "排名.xlsx";
    // A file already sits under the name the page will complete to.
    std::ofstream(target) << "earlier work";

    // Chosen without the extension: the dialog never saw 排名.xlsx.
    save_answer = QString::fromStdString((dir.path() / "排名").string());
    // The first export answers No: one YesNo box naming the full completed path, and the earlier
    // file left as it was.
    boxes.answers = {ui::Answer::No};
    pick(0, "导出查询结果");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(target.string())));
    EXPECT_EQ(testsupport::read_file(target), "earlier work");

    boxes.clear();
    boxes.answers = {ui::Answer::Yes};
    pick(0, "导出查询结果");
    // With Yes, the question comes first and then the success message. The question's text is read
    // back from the box, so only its place in the order is checked.
    EXPECT_EQ(boxes.texts(), (QStringList{boxes.at(0).text, QStringLiteral("导出成功")}));
    // The old file has been replaced by a workbook holding the row.
    EXPECT_EQ(testsupport::Sheet::read(target.string()).cells.at("A3").text, "水泵");

    // Chosen with it: the dialog has asked already.
    boxes.clear();
    save_answer = QString::fromStdString(target.string());
    pick(0, "导出查询结果");
    // No question this time, because the name already ends in .xlsx.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("导出成功")});
}

// run_page_work signs in again with the user-name and password texts exactly as given, spaces
// kept. It then refills the keyword list from seo_keywords followed by seo_extarea, both split on
// commas with spaces kept: 管道 ,配件 gives 管道 with its space, then 配件. It also clears the select-all
// box, emits select_requested once, calls the callback once and shows no box.
TEST_F(RankingPageTest, MarketingWorkRefreshesTheAccountAndOffersItsKeywords)
{
    std::vector<std::pair<QString, QString>> sign_ins;
    context.user_name_text = [] { return QStringLiteral(" demo "); };
    context.password_text = [] { return QStringLiteral("pa ss "); };
    // Records the credentials it is handed and fills the session record with keyword strings
    // before reporting success.
    context.sign_in_request = [&](const QString& user, const QString& password, QString*) {
        sign_ins.emplace_back(user, password);
        session->record().seo_keywords = "水泵,阀门";
        session->record().seo_extarea = "管道 ,配件";
        return true;
    };
    // A stale keyword and a ticked select-all box, which the work must replace and clear.
    page->set_keywords({"old"});
    control<QCheckBox>("选择框1")->setChecked(true);
    QSignalSpy selected(page.get(), &ui::FeaturePage::select_requested);
    int done = 0;

    page->run_page_work([&] { ++done; });

    EXPECT_EQ(done, 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(sign_ins.size(), 1u);
    EXPECT_EQ(sign_ins[0].first, QStringLiteral(" demo "));
    EXPECT_EQ(sign_ins[0].second, QStringLiteral("pa ss "));
    EXPECT_FALSE(control<QCheckBox>("选择框1")->isChecked());
    const QStringList expected = texts({"水泵", "阀门", "管道 ", "配件"});
    ASSERT_EQ(keywords()->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(keywords()->topLevelItem(i)->text(1), expected[i]);
        EXPECT_EQ(keywords()->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
}

TEST_F(RankingPageTest, MissingKeywordsAskToFetchAgain)
{
    int sign_ins = 0;
    context.user_name_text = [] { return QStringLiteral("demo"); };
    context.password_text = [] { return QStringLiteral("pw"); };
    context.sign_in_request = [&](const QString&, const QString&, QString*) {
        ++sign_ins;
        // The second attempt brings the keywords.
        session->record().seo_keywords = sign_ins == 1 ? "null" : "水泵";
        return true;
    };
    QSignalSpy selected(page.get(), &ui::FeaturePage::select_requested);
    int done = 0;

    // No: the buttons come back, nothing is offered.
    boxes.answers = {ui::Answer::No};
    // On No, the callback still runs once, exactly one YesNo question appears, no keyword is
    // offered and the page does not ask to be selected.
    page->run_page_work([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("获取关键词失败，是否重新获取")});
    EXPECT_EQ(boxes.at(0).buttons, ui::Buttons::YesNo);
    EXPECT_EQ(keywords()->topLevelItemCount(), 0);
    EXPECT_EQ(selected.count(), 0);

    // Yes: the whole work runs again and this time finds the keywords.
    sign_ins = 0;
    boxes.clear();
    boxes.answers = {ui::Answer::Yes};
    page->run_page_work([&] { ++done; });
    // The second round is not over when run_page_work returns, so the sign-ins and the selection
    // request are polled for.
    ASSERT_TRUE(ui::wait_until([&] { return sign_ins == 2; }, 10, 5000));
    ASSERT_TRUE(ui::wait_until([&] { return selected.count() == 1; }, 10, 5000));
    // Only the one question is shown; the successful second round asks nothing more.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(keywords()->topLevelItemCount(), 1);
    EXPECT_EQ(keywords()->topLevelItem(0)->text(1), QStringLiteral("水泵"));
}

TEST_F(RankingPageTest, SignOutEmptiesTheResults)
{
    add_result({"1", "水泵", "第7个", "-", "-", "-", "-"});
    add_result({"2", "阀门", "-", "-", "-", "-", "-"});
    // Sign-out arrives through the events object given to the page in SetUp, and the result list
    // is emptied at once.
    Q_EMIT events.signed_out();
    EXPECT_EQ(results()->topLevelItemCount(), 0);
}

}  // namespace
