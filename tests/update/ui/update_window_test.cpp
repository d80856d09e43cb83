/*
 * Drives update_ui::UpdateWindow in-process against local FileServer instances. Message boxes, URL
 * opening and program starting are replaced by recording handlers set in SetUp. Each test builds a
 * seven-field command line with command(), calls begin() with a temp-folder provider and sometimes
 * download options, shows the window, and polls with wait_for until the window hides or a box is
 * recorded. It then checks the install folder, the recorded boxes and opens, the server's
 * requests, the log, and that the temp folder is empty.
 */
#include "update/ui/update_window.h"

#include "platform/log.h"
#include "platform/qt/qt_log.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"
#include "update/install_journal.h"
#include "update/release_signing.h"
#include "update/signature.h"
#include "update/support/file_server.h"
#include "update/support/zip_builder.h"
#include "update/ui/seams.h"
#include "update/update_run.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

// Passed to posix_spawn so the helper started in the stubborn-program test inherits the test's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::FileServer;
using testsupport::FileServerOptions;
using update_ui::UpdateWindow;

// Exact box texts the window is expected to show; tests compare whole strings, so any change to
// the window's wording must be mirrored here.
const QString kUnsupported = QStringLiteral("对不起,本程序只支持zip和exe格式的下载文件");
const QString kSignatureFailed =
    QStringLiteral("更新包签名校验失败，已停止更新。请点击下方链接到官网下载。");
const QString kOtherFile =
    QStringLiteral("更新包与其签名声明的文件名或大小不符，已停止更新。请点击下方链接到官网下载。");
const QString kOlderRelease = QStringLiteral("更新包的发布号低于本机已安装的发布号（可能是旧版本的"
                                             "重放），已停止更新。请点击下方链接到官网下载。");
const QString kDiskFull =
    QStringLiteral("磁盘空间不足，无法下载更新包（disk full）。请点击下方链接到官网下载。");
const QString kInstallFailed =
    QStringLiteral("更新安装失败，原有程序未作改动。请点击下方链接到官网下载。");
const QString kNoTempFolder =
    QStringLiteral("无法创建临时文件夹，自动更新无法进行。请点击下方链接到官网下载。");
const QString kNoProgramFolder =
    QStringLiteral("无法确定更新程序所在的文件夹，自动更新无法进行。请点击下方链接到官网下载。");

// QTest::qWait keeps the Qt event loop running between 20 ms checks, so the window's timers and
// downloads progress while the test waits. It returns false once limit_ms has passed; for example,
// 30000 allows about 1500 checks.
bool wait_for(const std::function<bool()>& done, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Joins the fields with <#> and then encodes each space as <?>, so {"a b", "c"} becomes
// "a<?>b<#>c".
std::string command(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i ? "<#>" : "") + fields[i];
    std::string encoded;
    for (const char c : text)
        encoded += c == ' ' ? std::string("<?>") : std::string(1, c);
    return encoded;
}

// Records every box and every "open" instead of showing or opening anything.
class UpdateWindowTest : public ::testing::Test {
protected:
    // The static initializer routes Qt messages to the log only once per process, however many
    // tests run.
    void SetUp() override
    {
        // The window's own lines reach the log as in the program.
        static const bool routed = (platform_qt::route_qt_messages_to_log(), true);
        (void)routed;
        fs::create_directories(temp());
        fs::create_directories(client());
        testsupport::write_file(client() / "varnel", "old");
        // Besides recording each box, it notes whether varnel already reads "new" at that moment.
        // That lets tests prove a success box comes only after the install.
        update_ui::set_message_box_handler([this](const update_ui::MessageBoxRequest& request) {
            m_boxes.push_back(request);
            m_installed_at_box = testsupport::read_file(client() / "varnel") == "new";
        });
        // Returns true as a successful open, and records whether the install had already happened
        // when the open was asked for.
        update_ui::set_open_url_handler([this](const QString& address) {
            m_opened.push_back(address);
            m_installed_at_open = testsupport::read_file(client() / "varnel") == "new";
            return true;
        });
        // Records programs the window starts instead of starting them.
        update_ui::set_start_program_handler([this](const QString& program) {
            m_started.push_back(program);
            return true;
        });
    }
    // The SetUp handlers capture this, which dies with the test, so they are replaced by no-op
    // recorders that still keep any real box from appearing.
    void TearDown() override
    {
        // Keep recording: a real box would block an offscreen run.
        update_ui::set_message_box_handler([](const update_ui::MessageBoxRequest&) {});
        update_ui::set_open_url_handler([](const QString&) { return true; });
        update_ui::set_start_program_handler([](const QString&) { return true; });
    }
    fs::path temp() const { return m_root.path() / "tmp"; }
    fs::path client() const { return m_root.path() / "Apps" / "varnel-test-client"; }
    // Every call returns the same tmp folder, used as the window's private folder.
    UpdateWindow::TempDirProvider provider() const
    {
        return [this] { return temp(); };
    }
    // Rewrites package.zip on each call with one entry, varnel-test-client/varnel containing "new"
    // with mode 0100755, and returns the archive's bytes.
    std::string package()
    {
        const fs::path zip = m_root.path() / "package.zip";
        testsupport::write_zip(zip, {{"varnel-test-client/varnel", "new", 0100755}});
        return testsupport::read_file(zip);
    }
    // The seven fields in order: caption, link text, a manual page URL on port 1 that is never
    // served, install path (index 3), download URL (index 4), message and open flag.
    std::vector<std::string> fields(const FileServer& server, const std::string& message,
                                    const std::string& open)
    {
        return {"自动更新",
                "如果自动更新失败，请点此至官网下载",
                "http://127.0.0.1:1/manual page",
                client().string(),
                server.url(),
                message,
                open};
    }

    // A key pair, its public half installed as the window's key file.
    update::KeyPair install_key()
    {
        // The public half is written to key_file(), so any window given set_key_file(key_file())
        // checks signatures against this pair.
        const auto keys = update::generate_key_pair();
        EXPECT_TRUE(keys);
        testsupport::write_file(key_file(), update::public_key_text(keys->public_key));
        return *keys;
    }
    fs::path key_file() const { return m_root.path() / "update-key.pub"; }
    // Only the texts, so a test can compare the whole sequence of boxes in one expectation.
    std::vector<QString> box_texts() const
    {
        std::vector<QString> texts;
        for (const auto& box : m_boxes)
            texts.push_back(box.text);
        return texts;
    }

    testsupport::TempDir m_root;
    std::vector<update_ui::MessageBoxRequest> m_boxes;
    std::vector<QString> m_opened;
    std::vector<QString> m_started;
    bool m_installed_at_box = false;
    bool m_installed_at_open = false;
};

TEST_F(UpdateWindowTest, LayoutFollowsTheDesign)
{
    UpdateWindow window;
    // 319 by 103 is the outer size, checked again below once the window is shown.
    EXPECT_EQ(window.size(), QSize(319, 103));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("启动窗口标题"));
    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"进度条_下载进度", {7, 8, 299, 20}},
        {"透明标签_百分比", {131, 8, 50, 20}},
        {"标签_状态", {7, 30, 299, 22}},
        {"超级链接", {7, 54, 299, 20}},
    };
    // Each control is found by its object name and must sit exactly at its design geometry.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = window.findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
    }
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("进度条_下载进度"));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("透明标签_百分比"))->text().isEmpty());
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("标签_状态"))->text().isEmpty());
    auto* timer = window.findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    // The size is the outer one, the frame included.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits up to 2 s for the frame geometry to reach the design size after exposure, and prints
    // the size it had on failure.
    ASSERT_TRUE(wait_for([&] { return window.frameGeometry().size() == QSize(319, 103); }, 2000))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}

TEST_F(UpdateWindowTest, RejectedCommandLinesEndSilently)
{
    FileServer server(package());
    auto https = fields(server, "不提示", "假");
    https[4] = "https://127.0.0.1/pkg/client.zip";
    auto upper = fields(server, "不提示", "假");
    upper[4] = "HTTP://127.0.0.1/pkg/client.zip";
    auto relative = fields(server, "不提示", "假");
    relative[3] = "Apps/varnel-test-client";
    // A valid seven-field set used as the base for the field-count cases.
    const std::vector<std::string> seven = fields(server, "不提示", "假");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // True for the three cases that have seven fields but a bad address or path, where the
        // caption is expected to be set before the rejection.
        bool captions_set;
    } cases[] = {
        {"no arguments", {}, false},
        {"eight fields", {command(seven) + "<#>extra"}, false},
        {"empty seventh field", {command(seven).substr(0, command(seven).size() - 3)}, false},
        {"https", {command(https)}, true},
        {"upper-case HTTP", {command(upper)}, true},
        {"relative install path", {command(relative)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWindow window;
        bool asked_for_folder = false;
        EXPECT_FALSE(window.begin(c.arguments, [&] {
            asked_for_folder = true;
            return temp();
        }));
        // Rejection must come before the window asks for its private folder.
        EXPECT_FALSE(asked_for_folder);
        // A rejected begin leaves the window with no run.
        EXPECT_EQ(window.run(), nullptr);
        EXPECT_EQ(window.windowTitle() == QStringLiteral("自动更新"), c.captions_set);
    }
    EXPECT_TRUE(m_boxes.empty());
    // No box was shown and the server saw no request in any case.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateWindowTest, UnsupportedKindShowsTheMessageThenEnds)
{
    FileServer server(package());
    auto rar = fields(server, "不提示", "假");
    // Only the extension differs from a valid task, and .rar is not a kind the window accepts.
    rar[4] = server.url("/pkg/client.rar");
    UpdateWindow window;
    // The unsupported kind is reported from inside begin, which returns false, and nothing is
    // downloaded.
    EXPECT_FALSE(window.begin({command(rar)}, provider()));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, kUnsupported);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("友情提醒"));
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateWindowTest, CompletionInstallsThenShowsMessageOpensAndCloses)
{
    const struct {
        const char* name;
        std::string message;
        std::string open;
    } cases[] = {
        {"message and open", "自动更新 完成", "真"},
        {"no message, no open", "不提示", "假"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the old program and no recorded boxes or opens.
        testsupport::write_file(client() / "varnel", "old");
        m_boxes.clear();
        m_opened.clear();
        FileServer server(package());
        UpdateWindow window;
        window.set_key_file(key_file());  // none there: unsigned, as before
        // Without a key file at key_file(), the unsigned package is accepted.
        ASSERT_TRUE(window.begin({command(fields(server, c.message, c.open))}, provider()));
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("自动更新"));
        auto* link = window.findChild<QLabel*>(QStringLiteral("超级链接"));
        EXPECT_EQ(link->text(), QStringLiteral("如果自动更新失败，请点此至官网下载"));
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("进度条_下载进度"));
        // The progress bar uses this highlight colour while the update runs.
        EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(147, 201, 255));
        // The monitor timer starts as soon as begin succeeds.
        EXPECT_TRUE(window.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());

        // A completed update closes the window by itself; 30 s is the upper bound.
        ASSERT_TRUE(wait_for([&] { return !window.isVisible(); }, 30000));
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "new");
        if (c.message == "不提示") {
            EXPECT_TRUE(m_boxes.empty());
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, QString::fromStdString(c.message));
            EXPECT_EQ(m_boxes[0].title, QStringLiteral("友情提醒"));
            EXPECT_EQ(m_boxes[0].owner, &window);
            EXPECT_TRUE(m_installed_at_box);  // success is told only once it is true
        }
        if (c.open == "真") {
            // The install path is a folder: the desktop opens it.
            ASSERT_EQ(m_opened.size(), 1u);
            // The open flag hands the install folder itself to the desktop.
            EXPECT_EQ(m_opened[0], QString::fromStdString(client().string()));
            EXPECT_TRUE(m_installed_at_open);
        } else {
            EXPECT_TRUE(m_opened.empty());
        }
        EXPECT_TRUE(m_started.empty());
        const QString status = window.findChild<QLabel*>(QStringLiteral("标签_状态"))->text();
        // The status line and the percentage label show progress text after the run.
        EXPECT_TRUE(status.startsWith(QStringLiteral("正在更新："))) << status.toStdString();
        EXPECT_TRUE(
            window.findChild<QLabel*>(QStringLiteral("透明标签_百分比"))->text().endsWith(u'%'));
        // A successful run leaves nothing in the private folder.
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateWindowTest, InstalledProgramIsStartedDirectlyWhenAskedToOpen)
{
    FileServer server("#!/bin/sh\necho new\n");
    // Makes the existing program readable, writable and executable for the owner before it is
    // replaced.
    fs::permissions(client() / "varnel", fs::perms::owner_all);  // the program it replaces
    auto task = fields(server, "不提示", "真");
    // The install path names the program itself, and the download has the exe kind.
    task[3] = (client() / "varnel").string();
    task[4] = server.url("/pkg/setup.exe");
    UpdateWindow window;
    window.set_key_file(key_file());
    ASSERT_TRUE(window.begin({command(task)}, provider()));
    window.show();
    ASSERT_TRUE(wait_for([&] { return !window.isVisible(); }, 30000));
    // The program now holds exactly the downloaded bytes.
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "#!/bin/sh\necho new\n");
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], QString::fromStdString((client() / "varnel").string()));
    EXPECT_TRUE(m_opened.empty());  // not handed to the desktop's opener, which would not run it
}

// Three installs that fail at different steps, each expected to leave the install folder as it was
// and the window open.
TEST_F(UpdateWindowTest, InstallThatFailsSaysSoKeepsTheWindowAndChangesNothing)
{
    const fs::path zip = m_root.path() / "hostile.zip";
    ASSERT_TRUE(testsupport::write_zip(
        zip, {{"varnel-test-client/varnel", "new", 0100755}, {"../../evil.txt", "evil"}}));
    // The slip archive's bytes are read before the same path is overwritten for the truncated
    // case.
    const std::string slip = testsupport::read_file(zip);
    ASSERT_TRUE(testsupport::write_zip(
        zip, {{"varnel-test-client/varnel", testsupport::pseudo_random_bytes(70000)}}));
    // Pseudo-random data barely compresses, so cutting the archive at 40000 of its roughly 70000
    // bytes removes the directory kept at the end of a zip.
    const std::string truncated = testsupport::read_file(zip).substr(0, 40000);
    const struct {
        const char* name;
        std::string body;
        bool read_only_program;
        std::vector<std::string> logged;  // what went wrong, in one line of the log
    } cases[] = {
        {"zip slip",
         slip,
         false,
         {"install failed: unpack: an entry outside the folder; entry \"../../evil.txt\""}},
        {"truncated archive",
         truncated,
         false,
         {"install failed: unpack: not an archive, or its directory is damaged"}},
        {"program that cannot be replaced",
         package(),
         true,
         {"warning varnel.update: install failed: copy failed, everything restored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // Restores the folder's permissions so remove_all can clear whatever the previous case
        // left.
        fs::permissions(client(), fs::perms::owner_all);
        fs::remove_all(client());
        fs::create_directories(client());
        testsupport::write_file(client() / "varnel", "old");
        // With only owner read, the program cannot be overwritten, so the copy step fails and must
        // restore everything.
        if (c.read_only_program)
            fs::permissions(client() / "varnel", fs::perms::owner_read);
        FileServer server(c.body);
        testsupport::TempDir logs;
        // The log session writes into logs, which the window names in its box and the test reads
        // back below.
        platform::LogSession log("update", logs.str());
        UpdateWindow window;
        window.set_key_file(key_file());
        window.set_log_folder(QString::fromStdString(logs.str()));
        ASSERT_TRUE(window.begin({command(fields(server, "自动更新完成", "真"))}, provider()));
        window.show();
        // After the first box, the test waits 300 ms more to see that the window stays open and no
        // second box follows.
        ASSERT_TRUE(wait_for([&] { return !m_boxes.empty(); }, 30000));
        QTest::qWait(300);
        EXPECT_TRUE(window.isVisible());
        // Exactly one box, the install failure; the success message from the command line never
        // appears.
        EXPECT_EQ(box_texts(), std::vector<QString>{kInstallFailed});  // never "自动更新完成"
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("友情提醒"));
        // The box names the log folder, where the detail is.
        EXPECT_TRUE(m_boxes[0].detail.contains(QString::fromStdString(logs.str())))
            << m_boxes[0].detail.toStdString();
        // Flushes buffered log lines so the files hold them before they are read.
        platform::log_flush();
        const auto lines = testsupport::log_lines(logs.path());
        EXPECT_TRUE(testsupport::logged(lines, c.logged)) << testsupport::shown(lines);
        EXPECT_TRUE(testsupport::logged(lines, {"varnel.update: told the user: 更新安装失败"}))
            << testsupport::shown(lines);
        EXPECT_EQ(m_boxes[0].owner, &window);
        EXPECT_TRUE(m_opened.empty());
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        // Only varnel remains in the install folder, so nothing was partly unpacked.
        EXPECT_EQ(std::distance(fs::directory_iterator(client()), fs::directory_iterator()), 1);
        // Neither the test root nor the folder above it received the ../../ entry.
        EXPECT_FALSE(fs::exists(m_root.path() / "evil.txt"));
        EXPECT_FALSE(fs::exists(temp().parent_path().parent_path() / "evil.txt"));
        window.close();
        EXPECT_FALSE(window.isVisible());
        // Closing the window after a failure still empties the private folder.
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateWindowTest, AProgramThatDoesNotEndFailsTheInstallWithNothingChanged)
{
    // A program inside the install folder that ignores SIGTERM.
    const fs::path shell = client() / "helper";
    // The helper is a copy of /bin/sh inside the install folder, so it counts as a program being
    // updated.
    fs::copy_file("/bin/sh", shell);
    std::string script = "trap '' TERM; while :; do sleep 1; done";
    char arg0[] = "helper";
    char arg1[] = "-c";
    char* argv[] = {arg0, arg1, script.data(), nullptr};
    pid_t stubborn = 0;
    ASSERT_EQ(::posix_spawn(&stubborn, shell.c_str(), nullptr, nullptr, argv, environ), 0);
    // Kills and reaps the helper when the test leaves scope, whether it passes or fails.
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ender{stubborn};
    QTest::qWait(300);  // let exec replace the image

    FileServer server(package());
    testsupport::TempDir logs;
    platform::LogSession log("update", logs.str());
    UpdateWindow window;
    window.set_key_file(key_file());
    ASSERT_TRUE(window.begin({command(fields(server, "自动更新完成", "假"))}, provider()));
    window.show();
    // Up to 60 s, since the window waits about 10 s for the helper to end before giving up.
    ASSERT_TRUE(wait_for([&] { return !m_boxes.empty(); }, 60000));
    EXPECT_EQ(box_texts(), std::vector<QString>{kInstallFailed});
    // The one sentence stands for several failures; the log says which.
    platform::log_flush();
    const auto lines = testsupport::log_lines(logs.path());
    // The log line names the exact cause behind the single box.
    EXPECT_TRUE(testsupport::logged(
        lines, {"warning varnel.update: install failed: a program being updated did not end "
                "within 10 s"}))
        << testsupport::shown(lines);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    // A WNOHANG waitpid returning 0 means the helper is still running, so the window never killed
    // it.
    EXPECT_EQ(::waitpid(stubborn, nullptr, WNOHANG), 0);  // still there, never killed
    window.close();
    // The failed install also leaves the private folder empty once the window closes.
    EXPECT_TRUE(fs::is_empty(temp()));
}

TEST_F(UpdateWindowTest, ExeKindInstallsIntoTheFolderOrOntoTheProgram)
{
    const struct {
        const char* name;
        std::string install_path;
        fs::path installed;
    } cases[] = {
        {"into the install folder, under its own name", client().string(), client() / "setup.exe"},
        {"onto the program", (client() / "varnel").string(), client() / "varnel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::write_file(client() / "varnel", "old");
        fs::permissions(client() / "varnel", fs::perms::owner_all);
        // Removes setup.exe so the folder case starts without it.
        fs::remove(client() / "setup.exe");
        // A new file is executable when it starts like a program; a replaced one keeps its mode.
        FileServer server("#!new");
        auto task = fields(server, "不提示", "假");
        task[3] = c.install_path;
        task[4] = server.url("/pkg/setup.exe");
        UpdateWindow window;
        window.set_key_file(key_file());
        ASSERT_TRUE(window.begin({command(task)}, provider()));
        window.show();
        ASSERT_TRUE(wait_for([&] { return !window.isVisible(); }, 30000));
        EXPECT_EQ(testsupport::read_file(c.installed), "#!new");
        // In both cases the result is executable: the new file because it starts with #!, the
        // replaced one because it kept the owner_all mode set above.
        EXPECT_NE(fs::status(c.installed).permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateWindowTest, PackageTheStatementDoesNotVouchForIsRefusedWithTheLinkLeft)
{
    const update::KeyPair keys = install_key();
    const std::string zip = package();
    // Signs a statement describing the given bytes, file name and release number with the
    // installed key's secret half.
    const auto statement = [&](const std::string& bytes, const std::string& name,
                               std::int64_t release) {
        return update::sign_statement(update::describe_bytes(bytes, name, release, "V3.1.0"),
                                      keys.secret_key);
    };
    std::string other_bytes = zip;
    // Flipping the low bit of the middle byte gives content of the same size that the statement
    // does not describe.
    other_bytes[other_bytes.size() / 2] ^= 1;
    update::DownloadOptions no_room;
    // Asks for 2^62 bytes of free space beyond the package, so the space check fails before the
    // download.
    no_room.free_space_margin = std::int64_t{1} << 62;
    const struct {
        const char* name;
        std::optional<std::string> statement;
        // Written to update-release before the run as the folder's current release; with "5\n", a
        // statement for release 4 is a replay.
        std::optional<std::string> accepted;  // the install folder's release number
        update::DownloadOptions engine;
        std::optional<QString> refusal;  // nothing: installs
    } cases[] = {
        {"signed", statement(zip, "client.zip", 5), "5\n", {}, std::nullopt},
        {"not signed", std::nullopt, std::nullopt, {}, kSignatureFailed},
        {"signed for other bytes of its size",
         statement(other_bytes, "client.zip", 5),
         std::nullopt,
         {},
         kSignatureFailed},
        {"signed for another file name",
         statement(zip, "client-v0.zip", 5),
         std::nullopt,
         {},
         kOtherFile},
        {"replay of a lower release", statement(zip, "client.zip", 4), "5\n", {}, kOlderRelease},
        {"no room for the package", statement(zip, "client.zip", 5), std::nullopt, no_room,
         kDiskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_opened.clear();
        testsupport::write_file(client() / "varnel", "old");
        // Each case starts from its own release state, not from what the previous case left.
        fs::remove(client() / "update-release");
        if (c.accepted)
            testsupport::write_file(client() / "update-release", *c.accepted);
        FileServerOptions options;
        options.statement = c.statement;
        FileServer server(zip, options);
        UpdateWindow window;
        window.set_key_file(key_file());
        ASSERT_TRUE(
            window.begin({command(fields(server, "自动更新完成", "假"))}, provider(), c.engine));
        window.show();
        // Success path: the window closes by itself after showing the message from the command
        // line.
        if (!c.refusal) {
            ASSERT_TRUE(wait_for([&] { return !window.isVisible(); }, 30000));
            EXPECT_EQ(box_texts(), std::vector<QString>{QStringLiteral("自动更新完成")});
            EXPECT_EQ(testsupport::read_file(client() / "varnel"), "new");
            continue;
        }
        // Refusal path: the test waits for the box, then 300 ms more to see that the window stays.
        ASSERT_TRUE(wait_for([&] { return !m_boxes.empty(); }, 30000));
        QTest::qWait(300);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(box_texts(), std::vector<QString>{*c.refusal});
        EXPECT_EQ(m_boxes[0].owner, &window);
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        // The release file keeps the contents it had before the run.
        EXPECT_EQ(testsupport::read_file(client() / "update-release"), c.accepted.value_or(""));
        // The refused download is already gone from the private folder when the box is shown.
        EXPECT_FALSE(fs::exists(temp() / "Temp.zip"));  // deleted at once
        // The monitor timer has stopped, so nothing more happens until the user acts.
        EXPECT_FALSE(window.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());
        auto* link = window.findChild<QLabel*>(QStringLiteral("超级链接"));
        // Clicking the link's centre must hand the manual page address to the open handler.
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        EXPECT_EQ(m_opened, std::vector<QString>{QStringLiteral("http://127.0.0.1:1/manual page")});
        window.close();
        // Closing the window after a refusal leaves the private folder empty.
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

// Stands for the kill of a run at the point where it throws.
struct Killed {};

TEST_F(UpdateWindowTest, NothingIsTrustedBeforeAKilledInstallIsSettled)
{
    const auto keys = update::generate_key_pair();
    ASSERT_TRUE(keys);
    const std::string key_text = update::public_key_text(keys->public_key);
    const fs::path key = client() / "update-key.pub";
    const struct {
        const char* name;
        bool key_set_aside;
        bool program_folder_known;
        QString box;
    } cases[] = {
        {"killed while the key was set aside", true, true, kSignatureFailed},
        {"program folder unknown", false, false, kNoProgramFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        testsupport::write_file(client() / "varnel", "old");
        testsupport::write_file(key, key_text);
        if (c.key_set_aside) {
            // An earlier run replacing the key, killed after the old key was
            // renamed aside and before the new copy was renamed into place.
            const update::UpdatePaths paths(temp());
            ASSERT_TRUE(testsupport::write_zip(paths.download_file(update::DownloadKind::Zip),
                                               {{"varnel-test-client/update-key.pub", "other"}}));
            update::InstallHooks hooks;
            // On the first file, the hook reads the journal and renames the key to the saved name
            // it records, then throws to simulate the kill.
            hooks.before_file = [&](std::size_t) -> bool {
                const auto journal =
                    update::parse_journal(testsupport::read_file(paths.journal_file()));
                for (const auto& entry : journal->entries)
                    if (entry.target == key)
                        fs::rename(key, entry.saved);
                throw Killed{};
            };
            EXPECT_THROW(update::install_zip(paths, client().string(), {}, hooks), Killed);
            // The key is now missing from its place, as after the interrupted replacement.
            ASSERT_FALSE(fs::exists(key));
        }
        FileServer server(package());  // not signed
        UpdateWindow window;
        // An empty path means the window has no program folder, so it has no key file to check
        // with.
        window.set_key_file(c.program_folder_known ? key : fs::path());
        ASSERT_TRUE(window.begin({command(fields(server, "自动更新完成", "假"))}, provider()));
        window.show();
        ASSERT_TRUE(wait_for([&] { return !m_boxes.empty(); }, 30000));
        QTest::qWait(300);
        // Case 1 fails the signature check of the unsigned package; case 2 stops at the unknown
        // program folder.
        EXPECT_EQ(box_texts(), std::vector<QString>{c.box});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        // In both cases the original key is back in place after the run.
        EXPECT_EQ(testsupport::read_file(key), key_text);
        window.close();
        EXPECT_TRUE(fs::is_empty(temp()));
    }
}

TEST_F(UpdateWindowTest, WithoutAPrivateFolderItSaysSoAndKeepsTheLink)
{
    FileServer server(package());
    UpdateWindow window;
    window.set_key_file(key_file());
    ASSERT_TRUE(
        window.begin({command(fields(server, "自动更新完成", "假"))}, [] { return fs::path(); }));
    window.show();
    ASSERT_TRUE(wait_for([&] { return !m_boxes.empty(); }, 5000));
    EXPECT_EQ(box_texts(), std::vector<QString>{kNoTempFolder});
    EXPECT_EQ(m_boxes[0].owner, &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("超级链接"))->text(),
              QStringLiteral("如果自动更新失败，请点此至官网下载"));
    // The timer never started and nothing was requested, so the failure came before the download.
    EXPECT_FALSE(window.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    window.close();
    // The window stays open until it is closed here.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UpdateWindowTest, SecondUpdaterLeavesTheFirstOneAlone)
{
    FileServerOptions slow;
    // At 100 kB/s per connection, the first window's download stays in progress while the second
    // starts.
    slow.bytes_per_second = 100 * 1000;
    FileServer server(package(), slow);
    UpdateWindow first;
    first.set_key_file(key_file());
    ASSERT_TRUE(first.begin({command(fields(server, "不提示", "假"))}, provider()));
    first.show();
    // Temp.zip appearing in the shared folder shows the first window's download has begun.
    ASSERT_TRUE(wait_for([&] { return fs::exists(temp() / "Temp.zip"); }, 10000));
    // The package is one small GET: once it is asked for, the first one asks
    // for nothing more.
    const auto package_asked = [&] {
        for (const auto& request : server.requests())
            if (request.method == "GET")
                return true;
        return false;
    };
    ASSERT_TRUE(wait_for(package_asked, 10000));
    // A snapshot of the server's request count; the second window must not add to it.
    const std::size_t requests = server.requests().size();

    UpdateWindow second;
    second.set_key_file(key_file());
    // The second window uses the same private folder as the first and is refused silently: no box
    // and no run.
    EXPECT_FALSE(second.begin({command(fields(server, "不提示", "假"))}, provider()));
    EXPECT_EQ(second.run(), nullptr);
    EXPECT_TRUE(fs::exists(temp() / "Temp.zip"));  // the first one's download is untouched
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_TRUE(m_boxes.empty());

    // The first window still completes its install undisturbed.
    ASSERT_TRUE(wait_for([&] { return !first.isVisible(); }, 30000));
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "new");
    EXPECT_TRUE(fs::is_empty(temp()));
}

TEST_F(UpdateWindowTest, ClosingDuringTheDownloadClosesAtOnceLeavesNothingAndInstallsNothing)
{
    const struct {
        const char* name;
        std::int64_t rate;  // bytes per second and connection
    } cases[] = {
        {"slow transfer", 20 * 1000}, {"hung transfer", 1},  // one slice of 16 KiB, then nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileServerOptions options;
        options.bytes_per_second = c.rate;
        // About 400 kB of extra bytes after the package keep the download running long after the
        // first progress.
        FileServer server(package() + testsupport::pseudo_random_bytes(400 * 1000), options);
        UpdateWindow window;
        window.set_key_file(key_file());
        ASSERT_TRUE(window.begin({command(fields(server, "自动更新完成", "假"))}, provider()));
        window.show();
        // The download must have received bytes before the close, so the close interrupts a
        // transfer in progress.
        ASSERT_TRUE(wait_for([&] { return window.run()->progress().done > 0; }, 10000));
        const auto closing = std::chrono::steady_clock::now();
        window.close();
        // Closing must not wait for the slow or stalled transfer; it has to return within 3 s.
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(fs::is_empty(temp()));
        // After 1.5 s more, nothing has reappeared in the folder and nothing has been installed.
        QTest::qWait(1500);  // nothing happens afterwards either
        EXPECT_TRUE(fs::is_empty(temp()));
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(UpdateWindowTest, IncompleteDownloadKeepsTheWindowOpenWithItsLink)
{
    FileServerOptions cut;
    // cut_at = 100 makes the server cut the body, which the test expects to end in
    // DownloadState::Incomplete.
    cut.cut_at = 100;
    const std::string body = testsupport::pseudo_random_bytes(500 * 1000);
    FileServer server(body, cut);
    UpdateWindow window;
    ASSERT_TRUE(window.begin({command(fields(server, "自动更新完成", "假"))}, provider()));
    window.show();
    ASSERT_TRUE(wait_for([&] { return window.run()->state() == update::DownloadState::Incomplete; },
                         30000));
    // Several monitor ticks pass to show that an incomplete download never closes the window.
    QTest::qWait(1500);  // a few more ticks: nothing closes the window
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    // The cut may come before the first monitor tick, so the status line may
    // never have seen the size; it must not claim the whole file either way.
    const QString status = window.findChild<QLabel*>(QStringLiteral("标签_状态"))->text();
    // 500 KB is the full body of 500 * 1000 bytes, which must not be claimed as downloaded.
    EXPECT_FALSE(status.contains(QStringLiteral("已下载：500 KB"))) << status.toStdString();
    // The progress bar must stay below 100, so it never shows the download as complete.
    EXPECT_LT(window.findChild<QProgressBar*>(QStringLiteral("进度条_下载进度"))->value(), 100);

    auto* link = window.findChild<QLabel*>(QStringLiteral("超级链接"));
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QStringLiteral("http://127.0.0.1:1/manual page"));

    window.close();
    EXPECT_FALSE(window.isVisible());
    // Closing after the incomplete download removes what was downloaded from the private folder.
    EXPECT_TRUE(fs::is_empty(temp()));
}

}  // namespace
