/*
 * Builds the Notify method call by hand and sends it without waiting for a reply. An empty alert
 * list or an unconnected session bus sends nothing.
 */
#include "client/ranking/ui/alert_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace ranking {

void send_alert_notice(const std::vector<history::AlertEvent>& alerts)
{
    if (alerts.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const std::string_view title = history::kAlertTitle;
    // The arguments follow the Notify signature in order: app name, replaces-id 0 (a new
    // notification), icon, summary, body, no actions, no hints, and -1 for the server's default
    // timeout.
    notify << QStringLiteral("Varnel") << 0u << QStringLiteral("varnel")
           << QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))
           << QString::fromStdString(history::alert_summary(alerts)) << QStringList()
           << QVariantMap() << -1;
    bus.send(notify);
}

}  // namespace ranking
