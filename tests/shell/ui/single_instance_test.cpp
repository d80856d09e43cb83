// The real program started while a client of the same user runs.
#include "shell/ui/shell_fixture.h"

#include "client/shell/single_instance.h"
#include "support/sim_process.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QProcess>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using shelltest::ShellFixture;

class SingleInstanceTest : public ShellFixture {
protected:
    // The client as a process over the fixture's folders. Its status and
    // update checks run before it looks for a running client, so it talks to
    // the simulator: a failed check would wait on its message box.
    void start_client(QProcess& process)
    {
        ASSERT_TRUE(m_sim.ok()) << m_sim.error();
        const QString endpoints = m_run_dir + QStringLiteral("/endpoints.ini");
        QFile::remove(endpoints);
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(m_sim.run_dir()) + QStringLiteral("/endpoints.ini"), endpoints));

        start_program(process, QStringLiteral(VARNEL_CLIENT_PATH));
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    testsupport::SimProcess m_sim;
};

TEST_F(SingleInstanceTest, SecondProgramShowsTheFirstWindowAndEndsWithZero)
{
    write_config({{"选择皮肤", "内容", "皮肤3"}});
    start_window();
    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    const QByteArray before = config_bytes();
    ASSERT_FALSE(before.isEmpty());
    const QDateTime modified = QFileInfo(m_run_dir + QStringLiteral("/config.ini")).lastModified();

    QProcess second;
    start_client(second);
    // The window answers from this event loop while the second one waits.
    ASSERT_TRUE(
        ui::wait_until([&second] { return second.state() == QProcess::NotRunning; }, 20, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(ui::wait_until([this] { return !m_window->isMinimized(); }, 10, 5000));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(config_bytes(), before);
    EXPECT_EQ(QFileInfo(m_run_dir + QStringLiteral("/config.ini")).lastModified(), modified);
}

TEST_F(SingleInstanceTest, TwoProgramsOfOneUserLeaveOneRunning)
{
    write_config({{"选择皮肤", "内容", "皮肤3"}});
    QProcess first;
    start_client(first);
    shell::SingleInstance probe(m_config_dir);
    ASSERT_TRUE(ui::wait_until([&probe] { return probe.another_is_running(); }, 100, 60000));
    const QByteArray before = config_bytes();

    QProcess second;
    start_client(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(config_bytes(), before);
    stop(first);
}

TEST_F(SingleInstanceTest, ClientsOfDifferentConfigFoldersDoNotMeet)
{
    shell::SingleInstance mine(m_config_dir);
    ASSERT_TRUE(mine.listen());
    EXPECT_TRUE(shell::SingleInstance(m_config_dir).another_is_running());
    EXPECT_FALSE(
        shell::SingleInstance(m_config_dir + QStringLiteral("-other")).another_is_running());
    // A show request for another window id is not for this one.
    quint32 asked = 1;
    QObject::connect(&mine, &shell::SingleInstance::show_requested,
                     [&asked](quint32 id) { asked = id; });
    EXPECT_TRUE(shell::SingleInstance(m_config_dir).ask_to_show(0));
    EXPECT_TRUE(ui::wait_until([&asked] { return asked == 0; }, 10, 5000));
}

TEST_F(SingleInstanceTest, TheSocketLivesInAFolderOnlyThisUserCanEnter)
{
    const QString path = shell::SingleInstance::socket_path(m_config_dir);
    ASSERT_FALSE(path.isEmpty());
    shell::SingleInstance mine(m_config_dir);
    ASSERT_TRUE(mine.listen());
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
    struct stat socket_file {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &socket_file), 0);
    EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
}

TEST_F(SingleInstanceTest, ANameTakenInTheAbstractNamespaceDoesNotStopTheClient)
{
    // Where the name used to live, open to every local user.
    const QByteArray folder = QDir::cleanPath(QDir(m_config_dir).absolutePath()).toUtf8();
    const QString abstract_name =
        QStringLiteral("varnel-") +
        QString::fromLatin1(
            QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(abstract_name));

    shell::SingleInstance mine(m_config_dir);
    EXPECT_FALSE(mine.another_is_running());
    EXPECT_TRUE(mine.listen());
    EXPECT_TRUE(shell::SingleInstance(m_config_dir).another_is_running());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedClientIsReplacedAndOtherFilesAreNot)
{
    const QString path = shell::SingleInstance::socket_path(m_config_dir);
    ASSERT_FALSE(path.isEmpty());
    {
        // Bound and closed without removing the file, as a crash leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        ASSERT_LT(static_cast<std::size_t>(native.size()), sizeof where.sun_path);
        std::memcpy(where.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ::close(fd);
    }
    {
        shell::SingleInstance mine(m_config_dir);
        EXPECT_FALSE(mine.another_is_running());
        ASSERT_TRUE(mine.listen());
        EXPECT_TRUE(shell::SingleInstance(m_config_dir).another_is_running());
    }
    // A clean end takes the socket with it.
    EXPECT_FALSE(QFileInfo::exists(path));

    // A plain file under the name is not ours to remove.
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a socket");
    plain.close();
    shell::SingleInstance blocked(m_config_dir);
    EXPECT_FALSE(blocked.listen());
    EXPECT_TRUE(QFileInfo(path).isFile());
    QFile::remove(path);
}

}  // namespace
