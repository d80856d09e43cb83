/*
 * Checks what the main window does as it starts: which background it picks from the stored skin,
 * its fixed layout and icon, how the sign-in form and option boxes follow config.ini, and how
 * foreign or unusable config files are handled. StartupTest goes through the fixture's
 * start_window. StartupHooksTest instead builds the window with make_window, replaces the
 * context's hooks with lambdas that log their calls, and calls start() itself, so the order of the
 * start-up steps and the two points where start-up waits become visible. The final test parses
 * folder options from a command line without any window.
 */
#include "shell/ui/shell_fixture.h"

#include "client/shell/application.h"
#include "client/shell/skin_center.h"
#include "client/ui/artwork.h"
#include "client/ui/picture_box.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <unistd.h>

namespace {

using shelltest::ShellFixture;

class StartupTest : public ShellFixture {};

// The picture the background must show: the stored skin file, the built-in background, or the
// design background.
enum class Expect { Skin, Builtin, Design };

TEST_F(StartupTest, StoredSkinAndItsFallBacks)
{
    struct Case {
        const char* name;
        // false: no skin folder is written before start.
        bool folder;
        int removed_file;  // 0: none
        std::string stored;
        // false: config.ini is written as belonging to another machine.
        bool this_machine;
        Expect expect;
        // Skin number to compare with; read only for Expect::Skin.
        int skin;
    };
    // Rules shown by the table: an empty or unknown name (皮肤7, one past the six skins) gives the
    // design background. A known name whose file or whole folder is missing gives the built-in
    // one. A foreign config is deleted, so nothing stored survives and the design background
    // shows.
    const Case cases[] = {
        {"stored skin shown", true, 0, "皮肤6", true, Expect::Skin, 6},
        {"stored file deleted: built-in background", true, 2, "皮肤2", true, Expect::Builtin, 0},
        {"no name: the design background", true, 0, "", true, Expect::Design, 0},
        {"unknown name: the design background", true, 0, "皮肤7", true, Expect::Design, 0},
        {"folder missing: made again, built-in background", false, 0, "皮肤1", true,
         Expect::Builtin, 0},
        {"config.ini of another machine: deleted, design background", true, 0, "皮肤3", false,
         Expect::Design, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty run folder, so files from the previous case cannot leak
        // into it.
        QDir(m_run_dir).removeRecursively();
        QDir().mkpath(m_run_dir);
        if (c.folder)
            write_skins();
        if (c.removed_file) {
            ASSERT_TRUE(QFile::remove(skin_path(c.removed_file)));
        }
        write_config({{"选择皮肤", "内容", c.stored}}, c.this_machine);

        start_window();
        ui::PictureBox* background = m_window->background();
        const QImage shown = plain(background->picture().toImage());
        switch (c.expect) {
        case Expect::Skin: EXPECT_EQ(shown, plain(QImage(skin_path(c.skin)))); break;
        case Expect::Builtin:
            EXPECT_EQ(shown, plain(ui::art::image(ui::art::builtin_background)));
            break;
        case Expect::Design:
            EXPECT_EQ(shown, plain(ui::art::image(ui::art::design_background)));
            break;
        }
        // Start-up keeps the display mode and the caption as built.
        EXPECT_EQ(background->mode(), ui::PictureBox::Mode::Natural);
        EXPECT_EQ(m_window->skin_label()->text(), QStringLiteral("皮肤1"));
        // The skin folder exists afterwards even in the case that wrote none, so start-up
        // recreates it.
        EXPECT_TRUE(QDir(m_run_dir + QStringLiteral("/皮肤资源")).exists());
        // config.ini survives only when it belongs to this machine.
        EXPECT_EQ(QFile::exists(m_run_dir + QStringLiteral("/config.ini")), c.this_machine);
        // Releases the window so each case builds and starts one of its own.
        m_window.reset();
    }
}

TEST_F(StartupTest, ARestartShowsTheSkinChosenBefore)
{
    write_skins();
    // An empty config, so that the choice made below is what gets stored.
    write_config({});
    start_window();
    ASSERT_NE(m_window->findChild<QWidget*>(QStringLiteral("按钮_换皮肤")), nullptr);
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    ASSERT_NE(m_window->skin_center(), nullptr);
    // 透明标签8 is tile 6's target in the chooser, so the restart must show skin 6.
    QTest::mousePress(ui::find_control(m_window->skin_center(), QStringLiteral("透明标签8")),
                      Qt::LeftButton, {}, {60, 40});
    // Dropping the window ends this run; the second start_window only sees what the choice wrote
    // to config.ini.
    m_window.reset();

    start_window();
    EXPECT_EQ(plain(m_window->background()->picture().toImage()), plain(QImage(skin_path(6))));
}

TEST_F(StartupTest, LayoutAfterStart)
{
    start_window();
    EXPECT_EQ(m_window->size(), QSize(900, 600));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Varnel智能营销网站"));
    EXPECT_EQ(find<QLabel>("透明标签_标题")->text(), QStringLiteral("Quenta V3.0.6"));
    EXPECT_EQ(find<QLabel>("透明标签_版本")->text(), QStringLiteral("主程序版本：V3.0.6"));
    EXPECT_EQ(find<QLabel>("云状态")->text(), QStringLiteral("连接"));
    EXPECT_EQ(find<QLabel>("连接状态")->pixmap().toImage(),
              ui::art::pixmap(ui::art::connected).toImage());
    EXPECT_EQ(find<QLabel>("电脑图")->pixmap().toImage(),
              ui::art::pixmap(ui::art::computer_warning).toImage());
    for (const char* tabs : {"主窗口选择夹", "体验选择夹"}) {
        SCOPED_TRACE(tabs);
        auto* control = find<QTabWidget>(tabs);
        EXPECT_EQ(control->currentIndex(), 0);
        EXPECT_FALSE(control->tabBar()->isVisible());
    }
    // The main tab widget starts at y 111 and is 465 high, ending at 576 of the 600; 外形框1 starts
    // at x 650 with the same height.
    EXPECT_EQ(find<QTabWidget>("主窗口选择夹")->geometry(), QRect(0, 111, 900, 465));
    EXPECT_EQ(find("外形框1")->geometry(), QRect(650, 0, 251, 465));
    // Nine pages exist even though the tab bar is hidden.
    EXPECT_EQ(find<QTabWidget>("主窗口选择夹")->count(), 9);
}

TEST_F(StartupTest, WindowIconIsTheApplicationIconAtEveryThemeSize)
{
    // Built on its own, and after main() has given the application its icon.
    for (const bool application_has_icon : {false, true}) {
        SCOPED_TRACE(application_has_icon);
        // Sets or clears the application-wide icon before each build; the window's icon must be
        // complete either way.
        QApplication::setWindowIcon(application_has_icon ? ui::art::application_icon() : QIcon());
        start_window();
        const QIcon icon = m_window->windowIcon();
        // Each theme size must be its own entry and match :/art/icon/<size>.png. The pixmap is
        // taken at device pixel ratio 1.0 so that no scaling enters the comparison.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            SCOPED_TRACE(size);
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
            // Brings both sides to one pixel format before QImage's comparison.
            const auto argb = [](const QImage& image) {
                return image.convertToFormat(QImage::Format_ARGB32);
            };
            EXPECT_EQ(argb(icon.pixmap(QSize(size, size), 1.0).toImage()),
                      argb(QPixmap(QStringLiteral(":/art/icon/%1.png").arg(size)).toImage()));
        }
        m_window.reset();
    }
    // Clears the application icon so later tests do not inherit it.
    QApplication::setWindowIcon(QIcon());
}

TEST_F(StartupTest, SignInFormIsRestoredFromConfig)
{
    struct Case {
        const char* name;
        std::string remember;
        std::string automatic;
        bool remember_ticked;
        bool remember_enabled;
        bool automatic_ticked;
        bool filled;
    };
    // Rules shown by the table: remember is trimmed before comparing (" 是 " ticks), automatic is
    // not (" 是" stays unticked). A ticked automatic box disables the remember box whatever its
    // state. The form is filled only when remember is ticked, so "automatic without remember"
    // leaves it empty.
    const Case cases[] = {
        {"remember only", "是", "否", true, true, false, true},
        {"blanks around: remember trims, automatic does not", " 是 ", " 是", true, true, false,
         true},
        {"automatic without remember", "否", "是", false, false, true, false},
        {"both", "是", "是", true, false, true, true},
        {"neither", "", "", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a config.ini.
        QFile::remove(m_run_dir + QStringLiteral("/config.ini"));
        write_config({{"登录设置", "记住密码", c.remember},
                      {"登录设置", "自动登录", c.automatic},
                      {"用户信息", "用户名", "青禾园林"},
                      {"用户信息", "密码", settings::encipher("s3cret&=")}});
        start_window();
        auto* remember = find<QCheckBox>("选择框_记住密码");
        EXPECT_EQ(remember->isChecked(), c.remember_ticked);
        EXPECT_EQ(remember->isEnabled(), c.remember_enabled);
        EXPECT_EQ(find<QCheckBox>("选择框_自动登录")->isChecked(), c.automatic_ticked);
        EXPECT_EQ(find<QLineEdit>("编辑框_用户名")->text(),
                  c.filled ? QStringLiteral("青禾园林") : QString());
        EXPECT_EQ(find<QLineEdit>("编辑框_密码")->text(),
                  c.filled ? QStringLiteral("s3cret&=") : QString());
        // Restoring the form does not sign in, in any of the cases.
        EXPECT_FALSE(m_session->signed_in());
        m_window.reset();
    }
}

TEST_F(StartupTest, ConfigFromAnotherMachineIsDeletedAndAutomaticSignInCleared)
{
    // false writes the file as another machine's. Start-up must delete it and untick both boxes
    // even though both say 是.
    write_config({{"登录设置", "记住密码", "是"}, {"登录设置", "自动登录", "是"}}, false);
    start_window();
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));
    EXPECT_FALSE(find<QCheckBox>("选择框_自动登录")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("选择框_记住密码")->isChecked());
}

TEST_F(StartupTest, AConfigThatCannotBeReadOrWrittenIsKeptAndNamedOnce)
{
    const QString path = m_run_dir + QStringLiteral("/config.ini");
    // The superuser reads a file of mode 0000 but, like everybody, leaves
    // a file without write bits unwritten.
    const bool superuser = ::geteuid() == 0;
    const struct {
        const char* what;
        bool folder;  // a folder in place of the file, else the file with `mode`
        QFile::Permissions mode;
        const char* problem;
    } cases[] = {
        {"mode 0000", false, {}, superuser ? "无法写入设置文件" : "无法读取设置文件"},
        {"a folder in its place", true, {}, "无法读取设置文件"},
        {"read-only", false, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
         "无法写入设置文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        // Removes a folder that the folder case left at the path, so write_config can create the
        // file again.
        QDir(path).removeRecursively();
        write_config({{"登录设置", "记住密码", "是"},
                      {"登录设置", "自动登录", "是"},
                      {"用户信息", "用户名", "青禾园林"},
                      {"用户信息", "密码", settings::encipher("s3cret")}});
        // Snapshot used to prove start-up left the file byte for byte. It is cleared for the
        // folder case, which has no file content to compare.
        QByteArray before = config_bytes();
        if (c.folder) {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().mkpath(path));
            before.clear();
        } else {
            // An empty Permissions set is mode 0000.
            ASSERT_TRUE(QFile::setPermissions(path, c.mode));
        }
        m_boxes.clear();
        start_window();
        // Exactly one message box must appear; the joined texts are printed when the count is
        // wrong.
        ASSERT_EQ(m_boxes.size(), 1u) << m_boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
        EXPECT_TRUE(m_boxes[0].text.startsWith(QString::fromUtf8(c.problem)))
            << m_boxes[0].text.toStdString();
        EXPECT_TRUE(m_boxes[0].text.contains(path)) << m_boxes[0].text.toStdString();
        // Left in place, untouched, and nothing of it used.
        EXPECT_EQ(QFileInfo(path).isDir(), c.folder);
        EXPECT_TRUE(QFileInfo::exists(path));
        if (!c.folder) {
            // Gives the owner read and write back so config_bytes can read the file, mode 0000
            // included.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            EXPECT_EQ(config_bytes(), before);
        }
        EXPECT_TRUE(find<QLineEdit>("编辑框_用户名")->text().isEmpty());
        EXPECT_TRUE(find<QLineEdit>("编辑框_密码")->text().isEmpty());
        EXPECT_FALSE(find<QCheckBox>("选择框_记住密码")->isChecked());
        EXPECT_FALSE(find<QCheckBox>("选择框_自动登录")->isChecked());
        EXPECT_FALSE(m_session->signed_in());
        m_window.reset();
    }
    // Removes the folder left by the last folder case.
    QDir(path).removeRecursively();
}

TEST_F(StartupTest, SignInOptionBoxesWriteTheirSettings)
{
    start_window();
    auto* remember = find<QCheckBox>("选择框_记住密码");
    auto* automatic = find<QCheckBox>("选择框_自动登录");
    // Starting without a config does not create one; only the clicks below write it.
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));

    // Each click at 8,8 toggles the box and stores 是 or 否 at once.
    QTest::mouseClick(remember, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(read_config("登录设置", "记住密码"), "是");
    QTest::mouseClick(remember, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(read_config("登录设置", "记住密码"), "否");

    // Ticking automatic also ticks and stores remember and disables its box. Unticking automatic
    // unticks remember, stores 否 for both and enables the box again.
    QTest::mouseClick(automatic, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(read_config("登录设置", "自动登录"), "是");
    EXPECT_EQ(read_config("登录设置", "记住密码"), "是");
    EXPECT_TRUE(remember->isChecked());
    EXPECT_FALSE(remember->isEnabled());

    QTest::mouseClick(automatic, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(read_config("登录设置", "自动登录"), "否");
    EXPECT_EQ(read_config("登录设置", "记住密码"), "否");
    EXPECT_FALSE(remember->isChecked());
    EXPECT_TRUE(remember->isEnabled());
}

}  // namespace

namespace {

class StartupHooksTest : public ShellFixture {
protected:
    // Builds the window with hooks that log their calls.
    void make_logging_window(bool update_lets_run = true)
    {
        // make_window builds the window without starting it, so the hooks can be replaced before
        // start() calls them.
        make_window();
        ui::ShellHooks& hooks = m_context->hooks;
        hooks.check_service_status = [this] { m_log.push_back("status"); };
        hooks.check_for_update = [this, update_lets_run] {
            m_log.push_back("update");
            return update_lets_run;
        };
        // show_news_and_wait and automatic_sign_in keep their continuation in m_pending instead of
        // calling it, so start-up halts there until finish_pending runs it.
        hooks.show_news_and_wait = [this](std::function<void()> loaded) {
            m_log.push_back("news");
            m_pending = std::move(loaded);
        };
        hooks.automatic_sign_in = [this](std::function<void()> done) {
            // The form is restored and the boxes set before the sign-in.
            m_log.push_back(find<QLineEdit>("编辑框_用户名")->text().isEmpty()
                                ? "sign-in, empty form"
                                : "sign-in");
            m_pending = std::move(done);
        };
        hooks.timed_sign_in = [this] { m_log.push_back("timed sign-in"); };
        hooks.reload_news = [this] { m_log.push_back("news reload"); };
        // started and exit_requested are logged too, so m_log shows where start-up ended.
        QObject::connect(m_window.get(), &shell::MainWindow::started,
                         [this] { m_log.push_back("started"); });
        QObject::connect(m_window.get(), &shell::MainWindow::exit_requested,
                         [this](int code) { m_log.push_back("exit " + std::to_string(code)); });
    }

    // Lets the step that waits go on.
    void finish_pending()
    {
        // The continuation is moved out and m_pending cleared before the call. A continuation that
        // stores the next one in m_pending therefore keeps it instead of having it wiped
        // afterwards.
        auto pending = std::move(m_pending);
        m_pending = nullptr;
        ASSERT_TRUE(pending);
        pending();
    }

    // Hook and signal calls, in the order they happened.
    std::vector<std::string> m_log;
    // The continuation of the step currently waiting; empty when nothing waits.
    std::function<void()> m_pending;
};

TEST_F(StartupHooksTest, StepsRunInOrderAndWaitForTheNewsAndTheSignIn)
{
    write_skins();
    write_config({{"登录设置", "记住密码", "是"},
                  {"登录设置", "自动登录", "是"},
                  {"用户信息", "用户名", "青禾园林"},
                  {"选择皮肤", "内容", "皮肤4"}});
    make_logging_window();
    m_window->start();
    // Status and update run first, then the news waits; the sign-in hook has not run yet.
    EXPECT_EQ(m_log, (std::vector<std::string>{"status", "update", "news"}));
    // Nothing after the wait has happened yet.
    EXPECT_EQ(m_window->height(), 624);
    finish_pending();
    // "sign-in" rather than "sign-in, empty form": the user name was restored before the hook ran.
    EXPECT_EQ(m_log.back(), "sign-in");
    EXPECT_TRUE(find<QCheckBox>("选择框_自动登录")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("选择框_记住密码")->isEnabled());
    finish_pending();
    EXPECT_EQ(m_log.back(), "started");
    // The height is 624 while start-up waits and 600 once started is logged.
    EXPECT_EQ(m_window->height(), 600);
    EXPECT_EQ(plain(m_window->background()->picture().toImage()), plain(QImage(skin_path(4))));
}

TEST_F(StartupHooksTest, WithoutStoredOptionsNothingWaits)
{
    make_logging_window();
    m_window->start();
    // With no config, neither waiting hook runs and started follows update at once.
    EXPECT_EQ(m_log, (std::vector<std::string>{"status", "update", "started"}));
    EXPECT_FALSE(QFile::exists(m_run_dir + QStringLiteral("/config.ini")));
}

TEST_F(StartupHooksTest, HandingOverToTheUpdaterEndsBeforeAnythingElse)
{
    write_config({{"选择皮肤", "内容", "皮肤2"}});
    const QByteArray before = config_bytes();
    // The update hook returns false here.
    make_logging_window(false);
    m_window->start();
    // exit 0 comes right after update; no news, sign-in or started follows.
    EXPECT_EQ(m_log, (std::vector<std::string>{"status", "update", "exit 0"}));
    // m_config_dir is never created and config.ini keeps its bytes, so this path writes nothing.
    EXPECT_FALSE(QDir(m_config_dir).exists());
    QFile file(m_run_dir + QStringLiteral("/config.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(StartupHooksTest, TimersRepeatTheSignInDailyAndTheNewsHourly)
{
    make_logging_window();
    m_window->start();
    m_window->start_timers();
    auto* sign_in = m_window->findChild<QTimer*>(QStringLiteral("时钟_定时登录"));
    auto* news = m_window->findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(sign_in, nullptr);
    ASSERT_NE(news, nullptr);
    EXPECT_TRUE(sign_in->isActive());
    // 86,400,000 ms is 24 hours; 3,600,000 ms is one hour.
    EXPECT_EQ(sign_in->interval(), 86'400'000);
    EXPECT_EQ(news->interval(), 3'600'000);
    // Drops the start-up entries so only the timer handlers' calls are compared.
    m_log.clear();
    // QTimer::timeout carries a QPrivateSignal argument, supplied here as {}, so the handlers run
    // now without waiting for the interval.
    Q_EMIT sign_in->timeout({});
    Q_EMIT news->timeout({});
    EXPECT_EQ(m_log, (std::vector<std::string>{"timed sign-in", "news reload"}));
}

TEST(Folders, CommandLineOverridesTheDefaults)
{
    struct Case {
        QStringList arguments;
        QString run_dir;     // empty: the executable's folder
        QString config_dir;  // empty: the per-user default
    };
    // The cases show that --run-dir takes its value as the next argument or after "=", that the
    // path is cleaned ("/tmp/r/../a" gives "/tmp/a"), that an unknown option is skipped, and that
    // --config-dir may come before --run-dir.
    const Case cases[] = {
        {{QStringLiteral("varnel")}, {}, {}},
        {{QStringLiteral("varnel"), QStringLiteral("--run-dir"), QStringLiteral("/tmp/a")},
         QStringLiteral("/tmp/a"),
         {}},
        {{QStringLiteral("varnel"), QStringLiteral("--config-dir=/tmp/c"),
          QStringLiteral("--run-dir=/tmp/r/../a")},
         QStringLiteral("/tmp/a"),
         QStringLiteral("/tmp/c")},
        {{QStringLiteral("varnel"), QStringLiteral("--unknown"), QStringLiteral("--run-dir"),
          QStringLiteral("/tmp/b")},
         QStringLiteral("/tmp/b"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const shell::Folders folders = shell::folders_from_arguments(c.arguments);
        EXPECT_EQ(folders.run_dir, c.run_dir.isEmpty()
                                       ? QString::fromStdString(platform::executable_dir())
                                       : c.run_dir);
        EXPECT_EQ(folders.config_dir, c.config_dir.isEmpty()
                                          ? QString::fromStdString(platform::user_config_dir())
                                          : c.config_dir);
    }
}

}  // namespace
