// scripts/install into a temporary home, then what it installed: the desktop
// files validated, the installed client against varnel-sim, an update through
// the installed updater, and scripts/uninstall.
#include "client/settings/config_file.h"
#include "client/settings/credentials.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/ui/offscreen.h"
#include "update/support/file_server.h"
#include "update/support/zip_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = VARNEL_SOURCE_DIR;

bool wait_until(const std::function<bool()>& done, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

bool write(const fs::path& file, const std::string& data)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return testsupport::write_file(file, data);
}

// Every file and link under `root`, relative to it.
std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec))
            found.insert(fs::relative(it->path(), root).string());
    }
    return found;
}

class PerUserInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_root.path().empty());
        fs::create_directories(home());
        fs::create_directories(m_root.path() / "tmp");
        fs::create_directories(m_root.path() / "runtime");
        fs::permissions(m_root.path() / "runtime", fs::perms::owner_all);
    }

    fs::path home() const { return m_root.path() / "home"; }
    fs::path default_prefix() const { return home() / ".local/share/varnel"; }
    fs::path data_home() const { return home() / ".local/share"; }

    // The user's session: a home of its own, no display, nothing of the
    // caller's desktop folders.
    QProcessEnvironment session() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home().string()));
        env.insert(QStringLiteral("TMPDIR"),
                   QString::fromStdString((m_root.path() / "tmp").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                   QString::fromStdString((m_root.path() / "runtime").string()));
        testsupport::run_offscreen(env);
        return env;
    }

    void start(QProcess& process, const fs::path& program, const QStringList& arguments) const
    {
        process.setProcessEnvironment(session());
        process.setWorkingDirectory(QString::fromStdString(home().string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString(program.string()), arguments);
    }

    // Runs a program to its end; the exit code, or -1 when it did not end in time.
    int run(const fs::path& program, const QStringList& arguments, int limit_ms = 120000)
    {
        QProcess process;
        start(process, program, arguments);
        const bool ended = process.waitForStarted(10000) && process.waitForFinished(limit_ms);
        m_output = QString::fromUtf8(process.readAll()).toStdString();
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    int install(const QStringList& more = {})
    {
        return run(kSource / "scripts/install",
                   QStringList{QStringLiteral("--no-build"), QStringLiteral("--build-dir"),
                               QStringLiteral(VARNEL_BUILD_DIR)} +
                       more);
    }

    int uninstall(const QStringList& arguments = {})
    {
        return run(kSource / "scripts/uninstall", arguments);
    }

    testsupport::TempDir m_root;
    std::string m_output;
};

TEST_F(PerUserInstallTest, InstallsValidDesktopFilesUpgradesInPlaceAndUninstallKeepsTheUsersData)
{
    for (const fs::path& packaged : {kSource / "packaging/varnel.desktop",
                                     kSource / "packaging/invalid.varnel.Varnel.metainfo.xml.in"})
        ASSERT_TRUE(fs::exists(packaged)) << packaged;

    ASSERT_EQ(install(), 0) << m_output;
    const fs::path prefix = default_prefix();
    for (const char* file : {"varnel", "update", "皮肤资源/皮肤1.jpg", "皮肤资源/皮肤6@2x.jpg"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(prefix / file));
    }
    // Without endpoints.ini the installed client talks to the service's own hosts.
    EXPECT_FALSE(fs::exists(prefix / "endpoints.ini"));
    EXPECT_EQ(fs::read_symlink(home() / ".local/bin/varnel"), prefix / "varnel");
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(fs::is_regular_file(data_home() / "icons/hicolor" / size / "apps/varnel.png"));
    }
    EXPECT_TRUE(fs::is_regular_file(data_home() / "icons/hicolor/scalable/apps/varnel.svg"));
    const fs::path entry = data_home() / "applications/varnel.desktop";
    const std::string entry_text = testsupport::read_file(entry);
    EXPECT_NE(entry_text.find("\nExec=\"" + (prefix / "varnel").string() + "\"\n"),
              std::string::npos)
        << entry_text;
    EXPECT_NE(entry_text.find("\nName[zh_CN]=Varnel智能营销网站\n"), std::string::npos);
    // One main category: a menu lists the program once.
    EXPECT_NE(entry_text.find("\nCategories=Network;\n"), std::string::npos);
    const fs::path metainfo = data_home() / "metainfo/invalid.varnel.Varnel.metainfo.xml";
    EXPECT_NE(testsupport::read_file(metainfo).find("<release version=\"V3.0.6\""),
              std::string::npos);

    // The validators' errors and warnings fail; hints and infos do not.
    const struct {
        const char* tool;
        QStringList arguments;
    } checks[] = {
        {"desktop-file-validate",
         {QString::fromStdString((kSource / "packaging/varnel.desktop").string())}},
        {"desktop-file-validate", {QString::fromStdString(entry.string())}},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"),
          QString::fromStdString(metainfo.string())}},
    };
    for (const auto& check : checks) {
        SCOPED_TRACE(check.arguments.last().toStdString());
        EXPECT_EQ(run(fs::path("/usr/bin") / check.tool, check.arguments), 0) << m_output;
        EXPECT_EQ(m_output.find("error"), std::string::npos) << m_output;
        EXPECT_EQ(m_output.find("warning"), std::string::npos) << m_output;
        EXPECT_EQ(m_output.find("\nE: "), std::string::npos) << m_output;
        EXPECT_EQ(m_output.find("\nW: "), std::string::npos) << m_output;
        EXPECT_EQ(m_output.find("more than one main category"), std::string::npos) << m_output;
    }

    // The user's files, and a file an older version shipped.
    ASSERT_TRUE(write(prefix / "config.ini", "[选择皮肤]\r\n内容=皮肤3\r\n"));
    ASSERT_TRUE(write(prefix / "endpoints.ini", "[endpoints]\naccount_server=127.0.0.1:9\n"));
    ASSERT_TRUE(write(home() / ".config/varnel/history.sqlite", "rows"));
    ASSERT_TRUE(write(prefix / "retired-tool", "old"));
    {
        std::string record = testsupport::read_file(prefix / ".install-manifest");
        ASSERT_FALSE(record.empty());
        ASSERT_TRUE(write(prefix / ".install-manifest", record + "retired-tool\n"));
    }
    ASSERT_TRUE(write(prefix / "varnel", "an older client"));

    ASSERT_EQ(install(), 0) << m_output;
    EXPECT_NE(testsupport::read_file(prefix / "varnel"), "an older client");
    EXPECT_FALSE(fs::exists(prefix / "retired-tool"));
    EXPECT_EQ(testsupport::read_file(prefix / "config.ini"), "[选择皮肤]\r\n内容=皮肤3\r\n");
    EXPECT_EQ(testsupport::read_file(prefix / "endpoints.ini"),
              "[endpoints]\naccount_server=127.0.0.1:9\n");

    ASSERT_EQ(uninstall(), 0) << m_output;
    EXPECT_EQ(files_under(home()), (std::set<std::string>{".config/varnel/history.sqlite",
                                                          ".local/share/varnel/config.ini",
                                                          ".local/share/varnel/endpoints.ini"}));
    // Installing again over what the user kept is an install like the first.
    ASSERT_EQ(install(), 0) << m_output;
    EXPECT_TRUE(fs::is_regular_file(prefix / "varnel"));
    EXPECT_EQ(testsupport::read_file(prefix / "config.ini"), "[选择皮肤]\r\n内容=皮肤3\r\n");

    ASSERT_EQ(uninstall({QStringLiteral("--purge")}), 0) << m_output;
    EXPECT_EQ(files_under(home()), std::set<std::string>{});
}

// The README has the user copy the varnel-rank units into the systemd user
// folder and enable the timer; uninstalling the client takes them away, or
// the timer would go on starting a program that is gone. Units that start
// another install's varnel-rank stay.
TEST_F(PerUserInstallTest, UninstallDisablesAndRemovesTheRankCheckUnits)
{
    struct Case {
        const char* name;
        const char* exec_start;  // nullptr: as packaged
        bool removed;
    } const cases[] = {
        {"as the README puts them", nullptr, true},
        {"another install's", "/opt/other/varnel-rank", false},
    };
    ASSERT_EQ(install(), 0) << m_output;
    const fs::path units = home() / ".config/systemd/user";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string service =
            testsupport::read_file(kSource / "packaging/systemd/varnel-rank.service");
        if (c.exec_start) {
            const std::string packaged = "%h/.local/share/varnel/varnel-rank";
            service.replace(service.find(packaged), packaged.size(), c.exec_start);
        }
        ASSERT_TRUE(write(units / "varnel-rank.service", service));
        fs::copy_file(kSource / "packaging/systemd/varnel-rank.timer", units / "varnel-rank.timer",
                      fs::copy_options::overwrite_existing);
        // What `systemctl --user enable varnel-rank.timer` leaves.
        fs::create_directories(units / "timers.target.wants");
        fs::remove(units / "timers.target.wants/varnel-rank.timer");
        fs::create_symlink(units / "varnel-rank.timer",
                           units / "timers.target.wants/varnel-rank.timer");

        ASSERT_EQ(uninstall(), 0) << m_output;
        for (const char* unit :
             {"varnel-rank.service", "varnel-rank.timer", "timers.target.wants/varnel-rank.timer"})
            EXPECT_EQ(fs::symlink_status(units / unit).type() != fs::file_type::not_found,
                      !c.removed)
                << unit;
        ASSERT_EQ(install(), 0) << m_output;
    }
}

TEST_F(PerUserInstallTest, LeavesAFolderHoldingSomethingElseAlone)
{
    const fs::path elsewhere = home() / "Documents";
    const QString at_elsewhere = QString::fromStdString(elsewhere.string());
    ASSERT_TRUE(write(elsewhere / "letter.txt", "dear"));
    ASSERT_TRUE(write(elsewhere / "config.ini", "[mine]\n"));
    const std::set<std::string> before{"Documents/config.ini", "Documents/letter.txt"};
    EXPECT_EQ(install({QStringLiteral("--prefix"), at_elsewhere}), 1) << m_output;
    EXPECT_EQ(files_under(home()), before);
    // Nor does uninstall empty a folder it did not fill, even to purge.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--prefix"), at_elsewhere},
          QStringList{QStringLiteral("--purge"), QStringLiteral("--prefix"), at_elsewhere}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(uninstall(arguments), 0) << m_output;
        EXPECT_EQ(files_under(home()), before);
    }
}

TEST_F(PerUserInstallTest, InstalledClientSignsInAndTheInstalledUpdaterReplacesItsFiles)
{
    // A folder name with a blank, as a user may choose.
    const fs::path prefix = home() / "Apps/Varnel Client";
    const QStringList at_prefix{QStringLiteral("--prefix"),
                                QString::fromStdString(prefix.string())};
    ASSERT_EQ(install(at_prefix), 0) << m_output;

    testsupport::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    fs::copy_file(fs::path(sim.run_dir()) / "endpoints.ini", prefix / "endpoints.ini");
    // A remembered sign-in with automatic sign-in, as the client writes it on this machine.
    settings::ConfigFile config(prefix.string());
    ASSERT_TRUE(
        config.write("用户信息", "LLL", settings::encipher(settings::machine_fingerprint())));
    ASSERT_TRUE(config.write("用户信息", "用户名", "qinghe"));
    ASSERT_TRUE(config.write("用户信息", "密码", settings::encipher("demo2024")));
    ASSERT_TRUE(config.write("登录设置", "记住密码", "是"));
    ASSERT_TRUE(config.write("登录设置", "自动登录", "是"));

    // Started the way the user's shell starts it: through the link.
    QProcess client;
    start(client, home() / ".local/bin/varnel", {});
    ASSERT_TRUE(client.waitForStarted(10000));
    const auto requested = [&sim](const char* role, const char* method, const char* part) {
        for (const auto& entry : sim.log(role))
            if (entry.method == method && entry.target.find(part) != std::string::npos)
                return true;
        return false;
    };
    const fs::path keys = home() / ".config/varnel/keys.ini";
    ASSERT_TRUE(wait_until(
        [&] {
            return requested("account_server", "POST", "a=clientlogin") &&
                   requested("customer_site", "GET", "a=sendclientinfo") &&
                   testsupport::read_file(keys).find("ridoraza") != std::string::npos;
        },
        90000))
        << "the installed client did not come up and sign in; it said:\n"
        << client.readAll().toStdString();
    EXPECT_EQ(client.state(), QProcess::Running);

    // A second start hands over to the running window and ends with 0.
    EXPECT_EQ(run(home() / ".local/bin/varnel", {}, 60000), 0) << m_output;
    EXPECT_EQ(client.state(), QProcess::Running);
    // The user quits; the update below needs the program's file free of it.
    client.terminate();
    if (!client.waitForFinished(10000))
        client.kill();
    ASSERT_TRUE(client.state() == QProcess::NotRunning || client.waitForFinished(5000));

    // A package whose top folder is the install folder, as the updater wants
    // for the run directory the client hands it.
    const std::string top = prefix.filename().string();
    const fs::path package = m_root.path() / "package.zip";
    ASSERT_TRUE(testsupport::write_zip(
        package, {{top + "/varnel", "#!/bin/sh\necho Quenta V3.1.0\n", 0755, true},
                  {top + "/皮肤资源/皮肤1.jpg", "a new sky", 0644, true},
                  {top + "/更新说明.txt", "V3.1.0", 0644, true}}));
    testsupport::FileServer server(testsupport::read_file(package));
    ASSERT_TRUE(server.listening());
    const std::string address = server.url("/Download/varnel_V3.1.0.zip");
    std::string fields = "自动更新<#>如果自动更新失败，请点此至官网下载<#>" + address + "<#>" +
                         prefix.string() + "<#>" + address + "<#>不提示<#>假";
    for (std::size_t at = fields.find(' '); at != std::string::npos; at = fields.find(' ', at))
        fields.replace(at, 1, "<?>");
    // The updater's trust check has tests of its own; a key from the build
    // would refuse this unsigned package.
    fs::remove(prefix / "update-key.pub");
    EXPECT_EQ(run(prefix / "update", {QString::fromStdString(fields)}, 120000), 0) << m_output;
    EXPECT_EQ(testsupport::read_file(prefix / "varnel"), "#!/bin/sh\necho Quenta V3.1.0\n");
    EXPECT_EQ(testsupport::read_file(prefix / "皮肤资源/皮肤1.jpg"), "a new sky");
    EXPECT_EQ(testsupport::read_file(prefix / "更新说明.txt"), "V3.1.0");
    EXPECT_TRUE(fs::is_regular_file(prefix / "皮肤资源/皮肤2.jpg"));

    // Uninstall takes the program, what the update added included, and leaves
    // the user's data: config.ini, endpoints.ini and the per-user folder.
    ASSERT_EQ(uninstall(at_prefix), 0) << m_output;
    std::set<std::string> left = files_under(home());
    std::set<std::string> outside_config;
    for (const std::string& file : left)
        if (file.rfind(".config/varnel/", 0) != 0)
            outside_config.insert(file);
    EXPECT_EQ(outside_config, (std::set<std::string>{"Apps/Varnel Client/config.ini",
                                                     "Apps/Varnel Client/endpoints.ini"}));
    EXPECT_EQ(left.count(".config/varnel/keys.ini"), 1u);
    EXPECT_EQ(settings::ConfigFile(prefix.string()).read("用户信息", "用户名"), "qinghe");
}

}  // namespace
