/*
 * Keeps one client per user through a local socket named from a hash of the absolute config
 * folder, so clients with different config folders do not see each other. A starting client uses
 * another_is_running or ask_to_show to reach a running one, and listen to become it. The listening
 * side reads one line per connection, checks it as "show <id> [token]", and emits show_requested.
 */
#include "client/shell/single_instance.h"

#include "platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;
constexpr int kLockMs = 5000;
// A request line is at most kMaxMessage bytes. "show ", a 10-digit id, a space and a kMaxToken
// token make 416, which fits.
constexpr int kMaxMessage = 512;
constexpr int kMaxToken = 400;

// Removes a socket file that nobody listens on any more. Anything else
// under that name (a file, a folder, another user's socket) stays.
bool remove_stale_socket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    // lstat does not follow links, so a symlink under the name is not a socket and stays.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

// Tokens are opaque texts of the compositor; anything that could be more
// than one word or reach beyond the line is no token.
bool plausible_token(const QByteArray& token)
{
    if (token.size() > kMaxToken)
        return false;
    // The '\0' test is needed because strchr also finds the terminator. An empty token passes, and
    // callers read it as no token.
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr("-._:/+=", c));
    });
}

}  // namespace

SingleInstance::SingleInstance(const QString& config_dir, QObject* parent)
    : QObject(parent), m_path(socket_path(config_dir))
{
}

QString SingleInstance::socket_path(const QString& config_dir)
{
    const platform::PrivateDir folder = platform::private_runtime_dir();
    if (!folder)
        return {};
    // cleanPath of the absolute path makes equivalent spellings of one folder give one socket. The
    // name keeps 24 hex digits of the hash.
    const QByteArray config = QDir::cleanPath(QDir(config_dir).absolutePath()).toUtf8();
    return QString::fromStdString(folder.path) + QStringLiteral("/varnel-") +
           QString::fromLatin1(
               QCryptographicHash::hash(config, QCryptographicHash::Sha256).toHex().left(24)) +
           QStringLiteral(".sock");
}

QByteArray SingleInstance::activation_token()
{
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    return plausible_token(token) ? token : QByteArray();
}

bool SingleInstance::another_is_running() const
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    const bool running = socket.waitForConnected(kConnectMs);
    socket.abort();
    return running;
}

bool SingleInstance::ask_to_show(quint32 window_id, const QByteArray& token) const
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray line = "show " + QByteArray::number(window_id);
    if (!token.isEmpty() && plausible_token(token))
        line += ' ' + token;
    socket.write(line + '\n');
    const bool sent = socket.waitForBytesWritten(kWriteMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return sent;
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    if (m_path.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::on_connection);
    // Two clients starting at once must not both find the name stale and
    // remove each other's socket.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // The lock is released when this function returns. A lock not taken within kLockMs gives up
    // without listening.
    if (!lock.tryLock(kLockMs))
        return false;
    if (m_server->listen(m_path))
        return true;
    // Only a name in use that nobody answers on is treated as left behind. Any other error, or a
    // live listener, gives false.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError || another_is_running())
        return false;
    return remove_stale_socket(m_path) && m_server->listen(m_path);
}

void SingleInstance::on_connection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage).trimmed();
            socket->disconnectFromServer();
            if (!line.startsWith("show "))
                return;
            const QList<QByteArray> words = line.mid(5).split(' ');
            bool ok = false;
            const quint32 id = words.value(0).toUInt(&ok);
            const QByteArray token = words.value(1);
            // At most an id and one token. "show 42 abc" emits (42, "abc") and "show 42" emits
            // (42, empty), while "show x" or "show 42 a b" emit nothing.
            if (ok && words.size() <= 2 && plausible_token(token))
                Q_EMIT show_requested(id, token);
        });
    }
}

}  // namespace shell
