// The real program started while a client of the same user runs.
#include "shell/ui/shell_fixture.h"

#include "client/shell/single_instance.h"
#include "platform/platform.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using shelltest::ShellFixture;

// Adds a simulator and helpers for running the real client binary next to the in-process window
// that the fixture builds.
class SingleInstanceTest : public ShellFixture {
protected:
    // The client as a process over the fixture's folders. Its status and
    // update checks run before it looks for a running client, so it talks to
    // the simulator: a failed check would wait on its message box.
    void start_client(QProcess& process)
    {
        ASSERT_TRUE(m_sim.ok()) << m_sim.error();
        const QString endpoints = m_run_dir + QStringLiteral("/endpoints.ini");
        // Any endpoints.ini left from an earlier start is removed first, because QFile::copy fails
        // when the target already exists.
        QFile::remove(endpoints);
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(m_sim.run_dir()) + QStringLiteral("/endpoints.ini"), endpoints));

        start_program(process, QStringLiteral(VARNEL_CLIENT_PATH));
        // waitForStarted only confirms that the process began; the tests wait on other signs
        // before relying on the client's single-instance step.
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    static void stop(QProcess& process)
    {
        // A process that never started or has already ended is left alone. Otherwise terminate
        // sends SIGTERM and waits up to 10 s, then kill follows with 5 s more.
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // These are the servers that the spawned client's status and update checks reach. ok() and
    // error() report whether the simulator came up.
    testsupport::SimProcess m_sim;
};

TEST_F(SingleInstanceTest, SecondProgramShowsTheFirstWindowAndEndsWithZero)
{
    write_config({{"选择皮肤", "内容", "皮肤3"}});
    start_window();
    // The window is minimised so the test can see the second program's show request bring it back.
    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    // The bytes and modification time of config.ini are captured so the test can show the second
    // start wrote nothing to it.
    const QByteArray before = config_bytes();
    ASSERT_FALSE(before.isEmpty());
    const QDateTime modified = QFileInfo(m_run_dir + QStringLiteral("/config.ini")).lastModified();

    QProcess second;
    start_client(second);
    // The window answers from this event loop while the second one waits.
    ASSERT_TRUE(
        ui::wait_until([&second] { return second.state() == QProcess::NotRunning; }, 20, 60000));
    // A normal exit with code 0 is the expected end for a start that finds a client already
    // running.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(ui::wait_until([this] { return !m_window->isMinimized(); }, 10, 5000));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(config_bytes(), before);
    EXPECT_EQ(QFileInfo(m_run_dir + QStringLiteral("/config.ini")).lastModified(), modified);
}

TEST_F(SingleInstanceTest, AMinimisedWindowComesBackWhateverIdTheSecondStartRead)
{
    start_window();
    // published + 1 stands for an id that no longer matches the window. The window must restore
    // itself and take focus for every id, so the id read by a second start does not decide whether
    // it is shown.
    const quint32 published = m_window->window_id();
    const struct {
        const char* what;
        quint32 id;
    } cases[] = {
        {"the id it published", published},
        {"no id stored", 0},
        {"an id of a native window since replaced", published + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->showMinimized();
        ASSERT_TRUE(ui::wait_until([this] { return m_window->isMinimized(); }, 10, 5000));
        // A fresh SingleInstance on the same config folder sends the request the way a second
        // program does, and sending must succeed.
        ASSERT_TRUE(shell::SingleInstance(m_config_dir).ask_to_show(c.id));
        EXPECT_TRUE(ui::wait_until(
            [this] { return !m_window->isMinimized() && m_window->isActiveWindow(); }, 10, 5000));
        EXPECT_TRUE(m_window->isVisible());
    }
}

TEST_F(SingleInstanceTest, TheActivationTokenTravelsAsOneWordOrNotAtAll)
{
    // mine listens for m_config_dir. Each case writes one raw line to its socket and counts the
    // show_requested emissions.
    shell::SingleInstance mine(m_config_dir);
    ASSERT_TRUE(mine.listen());
    // A line holds show, a numeric id and at most one token word. The accepted token shows that -
    // _ : / + = pass, while a second word, angle brackets, a 401-byte token or a non-numeric id
    // all make the line ignored.
    const struct {
        const char* what;
        QByteArray line;
        bool shown;
        QByteArray token;
    } cases[] = {
        {"no token", "show 7\n", true, ""},
        {"a token", "show 7 kwin-4213_TIME0:a/b+c=\n", true, "kwin-4213_TIME0:a/b+c="},
        {"more than one word", "show 7 a b\n", false, ""},
        {"a token with markup", "show 7 <b>\n", false, ""},
        {"a token too long", "show 7 " + QByteArray(401, 'a') + "\n", false, ""},
        {"no id", "show x tok\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int shown = 0;
        // token starts as unset so the no-token case proves that the signal carried an empty token
        // instead of never touching the value.
        QByteArray token = "unset";
        // The connection is removed at the end of each case so emissions from one line never count
        // toward the next.
        const QMetaObject::Connection connection = QObject::connect(
            &mine, &shell::SingleInstance::show_requested, [&](quint32, const QByteArray& t) {
                ++shown;
                token = t;
            });
        QLocalSocket socket;
        // socket_path is static and derived from the config folder, so the raw socket reaches the
        // same listener that mine opened.
        socket.connectToServer(shell::SingleInstance::socket_path(m_config_dir));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.line);
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        // The running client hangs up once it has read the line.
        EXPECT_TRUE(ui::wait_until(
            [&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 10, 5000));
        EXPECT_EQ(shown, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(token, c.token);
        }
        QObject::disconnect(connection);
    }
    // What a start sends is what arrives.
    QByteArray arrived;
    // The token is passed through ask_to_show unchanged, and the wait ends at the first non-empty
    // token that arrives.
    QObject::connect(&mine, &shell::SingleInstance::show_requested,
                     [&arrived](quint32, const QByteArray& t) { arrived = t; });
    ASSERT_TRUE(shell::SingleInstance(m_config_dir).ask_to_show(3, "gnome-shell/varnel/42"));
    EXPECT_TRUE(ui::wait_until([&arrived] { return !arrived.isEmpty(); }, 10, 5000));
    EXPECT_EQ(arrived, QByteArray("gnome-shell/varnel/42"));
}

// Another local user made $TMPDIR/varnel-<uid> first, where clients used to
// meet: they still find each other and no start leaves a folder behind.
TEST_F(SingleInstanceTest, ASquattedTemporaryFolderNeitherSplitsClientsNorGrows)
{
    const bool superuser = ::geteuid() == 0;
    const uid_t stranger = 65534;
    const struct {
        const char* what;
        bool needs_superuser;  // to make a folder another user owns
        // Each squat puts its own kind of entry at the name before any SingleInstance exists.
        std::function<void(const QString&)> squat;
    } cases[] = {
        {"another user's folder", true,
         [stranger](const QString& path) {
             QDir().mkpath(path);
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), stranger, stranger), 0);
         }},
        {"another user's folder open to all", true,
         [stranger](const QString& path) {
             QDir().mkpath(path);
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), stranger, stranger), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
         }},
        {"a link to a folder", false,
         [](const QString& path) {
             // The link leads to a folder this user owns, yet the socket must still end up in the
             // private runtime folder.
             QDir().mkpath(path + QStringLiteral("-target"));
             ASSERT_TRUE(QFile::link(path + QStringLiteral("-target"), path));
         }},
        {"a plain file", false,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_superuser && !superuser)
            continue;  // only the superuser can hand a folder to another user
        testsupport::TempDir tmp;
        const QByteArray old_tmpdir = qgetenv("TMPDIR");
        // TMPDIR is pointed at a fresh folder so the squatted name sits under $TMPDIR.
        qputenv("TMPDIR", QByteArray::fromStdString(tmp.str()));
        const QString squatted =
            QString::fromStdString(tmp.str()) + QStringLiteral("/varnel-%1").arg(::getuid());
        c.squat(squatted);
        // The listing taken before the clients start is compared with the one taken after, so
        // anything a start leaves under TMPDIR shows up as a difference.
        const QStringList before =
            QDir(QString::fromStdString(tmp.str()))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        {
            // The inner scope destroys both instances before the second listing, so what they
            // leave behind at destruction is part of the check.
            shell::SingleInstance first(m_config_dir);
            EXPECT_FALSE(first.another_is_running());
            ASSERT_TRUE(first.listen());
            shell::SingleInstance second(m_config_dir);
            EXPECT_TRUE(second.another_is_running());
            // The second instance detects the first and cannot listen while the first holds the
            // socket.
            EXPECT_FALSE(second.listen());
            const platform::PrivateDir runtime = platform::private_runtime_dir();
            ASSERT_TRUE(runtime) << runtime.error;
            // Wherever TMPDIR points, the socket's folder must be the platform's private runtime
            // folder.
            EXPECT_EQ(QFileInfo(shell::SingleInstance::socket_path(m_config_dir)).path(),
                      QString::fromStdString(runtime.path));
        }
        EXPECT_EQ(
            QDir(QString::fromStdString(tmp.str()))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            before);
        // qgetenv returns a null array for an unset variable, so an absent TMPDIR is unset again
        // instead of being set to empty.
        if (old_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_tmpdir);
        ::chown(QFile::encodeName(squatted).constData(), ::getuid(), ::getgid());
    }
}

TEST_F(SingleInstanceTest, TwoProgramsOfOneUserLeaveOneRunning)
{
    write_config({{"选择皮肤", "内容", "皮肤3"}});
    QProcess first;
    start_client(first);
    shell::SingleInstance probe(m_config_dir);
    // Once probe sees a running client, the first process holds the socket, so the second start
    // cannot race it for the name.
    ASSERT_TRUE(ui::wait_until([&probe] { return probe.another_is_running(); }, 100, 60000));
    const QByteArray before = config_bytes();

    QProcess second;
    start_client(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first client keeps running and config.ini keeps its bytes. stop then ends the first
    // client so it does not outlive the test.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(config_bytes(), before);
    stop(first);
}

TEST_F(SingleInstanceTest, ClientsOfDifferentConfigFoldersDoNotMeet)
{
    shell::SingleInstance mine(m_config_dir);
    ASSERT_TRUE(mine.listen());
    EXPECT_TRUE(shell::SingleInstance(m_config_dir).another_is_running());
    // Socket names follow the config folder, so a folder with -other appended finds no listener.
    EXPECT_FALSE(
        shell::SingleInstance(m_config_dir + QStringLiteral("-other")).another_is_running());
    // A show request for another window id is not for this one.
    quint32 asked = 1;
    QObject::connect(&mine, &shell::SingleInstance::show_requested,
                     [&asked](quint32 id) { asked = id; });
    // asked starts at 1, so only a delivered request can make it 0: a request with id 0 must still
    // reach the listener.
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
    // lstat does not follow links, so the folder must itself be a directory. Masking with 07777
    // means mode 0700 also rules out the setuid, setgid and sticky bits.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
    struct stat socket_file {};
    // Here lstat checks that the name is the socket itself and not a link to one.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &socket_file), 0);
    EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
}

TEST_F(SingleInstanceTest, ANameTakenInTheAbstractNamespaceDoesNotStopTheClient)
{
    // Where the name used to live, open to every local user.
    const QByteArray folder = QDir::cleanPath(QDir(m_config_dir).absolutePath()).toUtf8();
    // The name is varnel- followed by the first 24 hex digits of the SHA-256 of the cleaned
    // absolute config folder path. squatter takes that name in the abstract namespace.
    const QString abstract_name =
        QStringLiteral("varnel-") +
        QString::fromLatin1(
            QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(abstract_name));

    shell::SingleInstance mine(m_config_dir);
    // mine must not mistake the squatter for a running client and must still be able to listen,
    // and a later instance must then find mine.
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
        // sun_path must hold the path plus a terminating zero, which the zeroed sockaddr_un
        // supplies, hence the strict less-than.
        ASSERT_LT(static_cast<std::size_t>(native.size()), sizeof where.sun_path);
        std::memcpy(where.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ::close(fd);
    }
    {
        shell::SingleInstance mine(m_config_dir);
        // Nothing answers on the stale socket, so it counts as no client running, and listen takes
        // the path over.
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
    // listen must refuse instead of deleting a regular file at the socket path, and the file must
    // survive. The test removes the file itself afterwards.
    EXPECT_FALSE(blocked.listen());
    EXPECT_TRUE(QFileInfo(path).isFile());
    QFile::remove(path);
}

}  // namespace
