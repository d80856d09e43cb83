/*
 * Tests the ui seams through which the client shows message boxes, opens web addresses, asks for a
 * save file name, draws random integers and waits for a condition. Most seams have a set_*_handler
 * that tests use to replace the real action. TearDown passes an empty handler to each setter, so a
 * handler that captures a test's locals cannot outlive that test. The save dialog, random_int
 * before its handler is set, and wait_until all run with their real behaviour: the dialog is
 * answered from a zero-delay timer.
 */
#include "client/ui/seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class SeamsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ui::set_message_box_handler({});
        ui::set_open_url_handler({});
        ui::set_save_file_handler({});
        ui::set_random_handler({});
    }
};

TEST_F(SeamsTest, MessageBoxesReachTheHandlerWithTheirCaption)
{
    std::vector<ui::MessageBoxRequest> seen;
    ui::set_message_box_handler([&seen](const ui::MessageBoxRequest& request) {
        seen.push_back(request);
        // The handler answers No for Yes/No boxes and Ok for all others, so each return value
        // shows which buttons the request carried.
        return request.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
    });

    EXPECT_EQ(ui::message_box(QStringLiteral("请先登陆"), QStringLiteral("提示")), ui::Answer::Ok);
    EXPECT_EQ(ui::message_box(QStringLiteral("未实现！")), ui::Answer::Ok);
    EXPECT_EQ(ui::message_box(QStringLiteral("您确认要退出吗？"), QStringLiteral("温馨提示："),
                              ui::Buttons::YesNo, ui::Icon::Exclamation),
              ui::Answer::No);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, QStringLiteral("提示"));
    // A box without a title of its own is captioned "信息：".
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    EXPECT_EQ(seen[1].text, QStringLiteral("未实现！"));
    EXPECT_EQ(seen[2].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(seen[2].icon, ui::Icon::Exclamation);
}

TEST_F(SeamsTest, OpenUrlAndSaveFileGoThroughTheirHandlers)
{
    QString opened;
    ui::set_open_url_handler([&opened](const QString& url) {
        opened = url;
        return true;
    });
    ui::set_save_file_handler([](const QString&, const QString& suggested, const QString&) {
        // This handler ignores the caption and filter and returns /tmp/ plus the suggested name,
        // so the result proves save_file_name passes the handler's answer through.
        return QStringLiteral("/tmp/") + suggested;
    });
    EXPECT_TRUE(ui::open_url(QStringLiteral("http://127.0.0.1:1/")));
    EXPECT_EQ(opened, QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(ui::save_file_name(nullptr, QStringLiteral("导出"), QStringLiteral("a.xlsx"), {}),
              QStringLiteral("/tmp/a.xlsx"));
}

TEST_F(SeamsTest, OnlyWebAddressesReachTheDesktopOpener)
{
    std::vector<QString> opened;
    // open_url filters before calling the handler. Only http and https addresses with a host pass,
    // in any letter case and with surrounding spaces. Other schemes, bare paths, schemeless hosts,
    // an empty host and the empty string are refused.
    ui::set_open_url_handler([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    const struct {
        const char* address;
        bool passes;
    } cases[] = {
        {"http://www.qinghe-garden.cn", true},
        {"https://www.qinghe-garden.cn/news/1.html?a=1#top", true},
        {"HTTP://WWW.EXAMPLE.CN/", true},
        {"http://127.0.0.1:8080/s?wd=%61", true},
        {"  http://padded.example/  ", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"www.qinghe-garden.cn", false},
        {"relative/path.html", false},
        {"javascript:alert(1)", false},
        {"mailto:service@qinghe-garden.cn", false},
        {"ftp://files.example/a.zip", false},
        {"smb://server/share", false},
        {"data:text/html,<b>x</b>", false},
        {"http://", false},
        {"http:///path", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        opened.clear();
        EXPECT_EQ(ui::open_url(QString::fromUtf8(c.address)), c.passes);
        // A refused address must return false without calling the handler at all.
        EXPECT_EQ(opened.size(), c.passes ? 1u : 0u);
    }
}

TEST_F(SeamsTest, TheSaveDialogCompletesANameWithItsDefaultSuffix)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The user types a bare name and presses Save.
    bool answered = false;
    QTimer::singleShot(0, [&answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A bare name with no extension, as a user would type it.
        dialog->selectFile(QStringLiteral("排名"));
        QMetaObject::invokeMethod(dialog, "accept");
        answered = true;
    });
    // No save handler is set, so the real dialog runs, blocking in its own event loop until the
    // timer accepts it. The default suffix "xlsx" completes the typed name.
    const QString chosen = ui::save_file_name(
        nullptr, QStringLiteral("导出查询结果"), dir.filePath(QStringLiteral("关键词排名.xlsx")),
        QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"));
    // false here means no modal QFileDialog was active when the timer fired.
    ASSERT_TRUE(answered);
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("排名.xlsx")));
}

TEST_F(SeamsTest, RandomIntegersStayInTheirRangeAndReachBothEnds)
{
    struct Case {
        int low, high;
    };
    // {4, 1} gives the bounds reversed and must still yield 1..4. {7, 7} allows a single value.
    for (const Case& c : {Case{1, 4}, Case{1, 100}, Case{4, 1}, Case{7, 7}}) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        const int low = std::min(c.low, c.high);
        const int high = std::max(c.low, c.high);
        std::set<int> seen;
        // If draws are uniform, 5000 of them miss a given end of 1..100 with probability
        // 0.99^5000, about 1.5e-22, so a missing end points to a range error rather than chance.
        for (int i = 0; i < 5000; ++i) {
            const int value = ui::random_int(c.low, c.high);
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
            seen.insert(value);
        }
        EXPECT_EQ(*seen.begin(), low);
        EXPECT_EQ(*seen.rbegin(), high);
    }
    // Once a handler is set, random_int returns its answer, here the low bound 3.
    ui::set_random_handler([](int low, int) { return low; });
    EXPECT_EQ(ui::random_int(3, 9), 3);
}

TEST_F(SeamsTest, WaitUntilSeesEventsAndGivesUpAtItsLimit)
{
    bool fired = false;
    // The 30 ms timer can only fire if wait_until processes events while it polls.
    QTimer::singleShot(30, [&fired] { fired = true; });
    EXPECT_TRUE(ui::wait_until([&fired] { return fired; }, 10, 10000));

    int polls = 0;
    // A condition that never holds must give false once the limit of 60 passes, after at least two
    // polls.
    EXPECT_FALSE(ui::wait_until([&polls] { return ++polls < 0; }, 10, 60));
    EXPECT_GE(polls, 2);

    // A condition that is already true succeeds even with a limit of 0.
    EXPECT_TRUE(ui::wait_until([] { return true; }, 10, 0));
}

}  // namespace
