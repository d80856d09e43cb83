#include "client/shell/single_instance.h"

#include "platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;
constexpr int kLockMs = 5000;
constexpr int kMaxMessage = 64;

// Removes a socket file that nobody listens on any more. Anything else
// under that name (a file, a folder, another user's socket) stays.
bool remove_stale_socket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

}  // namespace

SingleInstance::SingleInstance(const QString& config_dir, QObject* parent)
    : QObject(parent), m_path(socket_path(config_dir))
{
}

QString SingleInstance::socket_path(const QString& config_dir)
{
    const QString folder = QString::fromStdString(platform::private_temp_dir());
    if (folder.isEmpty())
        return {};
    const QByteArray config = QDir::cleanPath(QDir(config_dir).absolutePath()).toUtf8();
    return folder + QStringLiteral("/varnel-") +
           QString::fromLatin1(
               QCryptographicHash::hash(config, QCryptographicHash::Sha256).toHex().left(24)) +
           QStringLiteral(".sock");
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

bool SingleInstance::ask_to_show(quint32 window_id) const
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write("show " + QByteArray::number(window_id) + '\n');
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
    if (!lock.tryLock(kLockMs))
        return false;
    if (m_server->listen(m_path))
        return true;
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
            bool ok = false;
            const quint32 id = line.mid(5).toUInt(&ok);
            if (ok)
                Q_EMIT show_requested(id);
        });
    }
}

}  // namespace shell
