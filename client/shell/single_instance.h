#pragma once
// One client per user: the first one listens on a local socket, a file
// inside the private per-user folder (mode 0700, so no other user can take
// the name first) named from the per-user config folder; a later one finds
// it there and asks it to show its window. A socket a crashed client left
// behind is removed, under a lock, once nobody answers on it.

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

    // True when another client of this user is running.
    bool another_is_running() const;
    // Asks the running client to show the window `window_id` normally.
    bool ask_to_show(quint32 window_id) const;
    // Becomes the running client; false when the name is taken.
    bool listen();

Q_SIGNALS:
    void show_requested(quint32 window_id);

private:
    void on_connection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

}  // namespace shell
