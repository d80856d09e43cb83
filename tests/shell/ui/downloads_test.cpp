/*
 * Drives downloads from the main window's embedded web views against a local HTTP server, and
 * checks how they are asked for and where they land. SetUp routes /export to an attachment and
 * /news.html to a small page. It then installs a save-file handler that counts each ask, keeps its
 * caption and suggested path, and answers with m_answer, so each test sets m_answer before it
 * loads anything. A connection to the default profile's downloadRequested keeps the latest request
 * in a QPointer, which reads null once that request object is deleted. TearDown removes the
 * handler before the fixture's own teardown.
 */
#include "shell/ui/shell_fixture.h"

#include "support/files.h"
#include "support/local_server.h"
#include "support/ui/web_view.h"

#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <filesystem>
#include <string>

namespace {

using shelltest::ShellFixture;

// The saved file is compared byte for byte with these contents.
const std::string kSheet = "PK sheet bytes of the order export";

// Downloads from the embedded browsers and viewers, answered by the save
// dialog the way a test says, from a server on 127.0.0.1.
class DownloadsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_site.ok());
        m_site.route("/export", [](const httplib::Request&, httplib::Response& r) {
            // The attachment disposition makes the web engine treat the reply as a download that
            // suggests the name orders.xlsx, rather than as a page to show.
            r.set_header("Content-Disposition", "attachment; filename=\"orders.xlsx\"");
            r.set_content(kSheet,
                          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        });
        m_site.reply("/news.html", "<html><body><p>公司新闻 2024-05-01</p></body></html>");
        ui::set_save_file_handler(
            [this](const QString& caption, const QString& suggested, const QString&) {
                ++m_asked;
                m_caption = caption;
                m_suggested = suggested;
                return m_answer;
            });
        start_window();
        // m_window is the context object, so the connection ends when the window is destroyed.
        QObject::connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested,
                         m_window.get(),
                         [this](QWebEngineDownloadRequest* download) { m_download = download; });
    }

    void TearDown() override
    {
        ui::set_save_file_handler({});
        ShellFixture::TearDown();
    }

    QUrl url(const char* path) const { return QUrl(QString::fromStdString(m_site.base() + path)); }

    // Resolves `name` inside the fixture's m_root folder.
    QString in_temp(const char* name) const
    {
        return QString::fromStdString((m_root.path() / name).string());
    }

    testsupport::LocalServer m_site;
    QString m_answer;
    int m_asked = 0;
    QString m_caption;
    QString m_suggested;
    QPointer<QWebEngineDownloadRequest> m_download;
};

TEST_F(DownloadsTest, AttachmentsOfEveryPaneAskWhereAndLandThere)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Each pane saves to its own file under m_root, for example "超文本浏览框1.xlsx", so one pane's
    // result cannot satisfy another's wait.
    for (const char* pane : {"互联网浏览器_订单查询", "互联网浏览器_分站营销", "超文本浏览框1"}) {
        SCOPED_TRACE(pane);
        const std::string file_name = std::string(pane) + ".xlsx";
        m_answer = in_temp(file_name.c_str());
        m_asked = 0;
        auto* view = find<QWebEngineView>(pane);
        view->load(url("/export"));
        // Polls every 20 ms for up to 30 s until the saved file holds kSheet. The handler must
        // then have been asked once, with the suggested path being the downloads folder plus the
        // server's filename.
        ASSERT_TRUE(ui::wait_until(
            [&] { return testsupport::read_file(m_answer.toStdString()) == kSheet; }, 20, 30000));
        EXPECT_EQ(m_asked, 1);
        EXPECT_EQ(m_caption, QStringLiteral("保存文件"));
        EXPECT_EQ(m_suggested, downloads + QStringLiteral("/orders.xlsx"));
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DownloadsTest, SavePageOfTheNewsPaneWritesThePage)
{
    auto* news = find<QWebEngineView>("超文本浏览框1");
    ASSERT_EQ(testsupport::load_page(*news, url("/news.html")), std::optional<bool>(true));
    m_answer = in_temp("news.html");
    // SavePage also goes through the save handler. Its wait checks for the date text of the served
    // page in the written file.
    news->page()->triggerAction(QWebEnginePage::SavePage);
    ASSERT_TRUE(ui::wait_until(
        [&] {
            return testsupport::read_file(m_answer.toStdString()).find("2024-05-01") !=
                   std::string::npos;
        },
        20, 30000));
    EXPECT_EQ(m_asked, 1);
}

TEST_F(DownloadsTest, CancelledOrFailedDownloadsLeaveNoFileAndFailuresSaySo)
{
    // A regular file where the folder should be: the download cannot be written.
    ASSERT_TRUE(testsupport::write_file(m_root.path() / "blocked", "file"));
    struct Case {
        QString answer;
        bool reported;
    };
    // An empty answer cancels and must show no box. A path below a regular file cannot be created
    // and must produce a failure box titled as shown.
    const Case cases[] = {{QString(), false},
                          {in_temp("blocked") + QStringLiteral("/orders.xlsx"), true}};
    auto* view = find<QWebEngineView>("互联网浏览器_订单查询");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        m_boxes.clear();
        m_asked = 0;
        m_answer = c.answer;
        view->load(url("/export"));
        // Waits for the ask first, so the outcome checks below only start once the answer has been
        // given.
        ASSERT_TRUE(ui::wait_until([&] { return m_asked == 1; }, 20, 30000));
        if (c.reported) {
            ASSERT_TRUE(ui::wait_until([&] { return !m_boxes.empty(); }, 20, 30000));
            EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("文件“orders.xlsx”下载失败")))
                << m_boxes[0].text.toStdString();
            EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
        } else {
            ASSERT_TRUE(ui::wait_until(
                [&] {
                    // The request can already be deleted, so the QPointer is tested before its
                    // state is read.
                    return m_download &&
                           m_download->state() == QWebEngineDownloadRequest::DownloadCancelled;
                },
                20, 30000));
            EXPECT_TRUE(m_boxes.empty());
        }
        // In neither case may orders.xlsx appear directly in m_root.
        EXPECT_FALSE(std::filesystem::exists(m_root.path() / "orders.xlsx"));
    }
}

}  // namespace
