/*
 * Keeps three labels in step with the account session through the context's events. Each account
 * refresh writes the site name and address from the session record and makes the address
 * clickable. Each sign-in writes the greeting. Without an events object nothing is connected and
 * the labels stay as they are. A left press on the address opens the record's site_url when it is
 * non-empty.
 */
#include "client/shell/session_status.h"

#include "client/account/account_session.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace shell {

SessionStatus::SessionStatus(ui::AppContext& context, QLabel* site_name, QLabel* domain,
                             QLabel* greeting, QObject* parent)
    : QObject(parent), m_context(context), m_site_name(site_name), m_domain(domain),
      m_greeting(greeting)
{
    if (!context.events)
        return;
    connect(context.events, &ui::SessionEvents::account_refreshed, this,
            &SessionStatus::show_account);
    connect(context.events, &ui::SessionEvents::signed_in, this, &SessionStatus::greet);
}

void SessionStatus::show_account()
{
    if (!m_context.session)
        return;
    const account::AccountRecord& record = m_context.session->record();
    m_site_name->setText(QStringLiteral("网站名称：") + QString::fromStdString(record.web_name));
    m_domain->setCursor(Qt::PointingHandCursor);
    m_domain->setText(QStringLiteral("域名：") + QString::fromStdString(record.web_url));
    // Installed again on every refresh, it still filters once.
    m_domain->installEventFilter(this);
}

void SessionStatus::greet()
{
    if (m_context.session)
        m_greeting->setText(QString::fromStdString(m_context.session->record().username) +
                            QStringLiteral("成功登录云端"));
}

bool SessionStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_domain && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // site_url outlives a sign-out, and so does the link.
        if (m_context.session && !m_context.session->record().site_url.empty())
            ui::open_url(QString::fromStdString(m_context.session->record().site_url));
        // The press is consumed even when no URL opens, so the label itself never sees it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace shell
