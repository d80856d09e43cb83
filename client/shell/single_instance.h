#pragma once
// One client per user: the first one listens on a local socket inside the
// user's private runtime folder (platform::private_runtime_dir: 0700, ours,
// never a stand-in elsewhere, so no other user can take the name first or
// split the clients apart), named from the per-user config folder; a later
// one finds it there and asks it to show its window. A socket a crashed
// client left behind is removed, under a lock, once nobody answers on it.

#include <QObject>
#include <QString>

class QLocalServer;

namespace shell {

class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    explicit SingleInstance(const QString& config_dir, QObject* parent = nullptr);

    // Full path of the socket file; empty when there is no private folder.
    static QString socket_path(const QString& config_dir);
    // What the desktop gave this start to bring a window forward with (the
    // Wayland activation token); empty when none.
    static QByteArray activation_token();

    // True when another client of this user is running.
    bool another_is_running() const;
    // Asks the running client to show its window; `window_id` is the id it
    // published, `token` lets it take the focus where the desktop asks for
    // one (only letters, digits and -._:/+= travel; empty when none).
    bool ask_to_show(quint32 window_id, const QByteArray& token = {}) const;
    // Becomes the running client; false when the name is taken.
    bool listen();

Q_SIGNALS:
    void show_requested(quint32 window_id, const QByteArray& token);

private:
    void on_connection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

}  // namespace shell
