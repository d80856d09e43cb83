#include "client/web/ui/cookie_mirror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace web {
namespace {

QNetworkCookie browser_cookie(const Cookie& cookie)
{
    QNetworkCookie out(QByteArray::fromStdString(cookie.key.name),
                       QByteArray::fromStdString(cookie.value));
    out.setPath(QString::fromStdString(cookie.key.path));
    if (!cookie.key.scope.host_only)
        out.setDomain(QLatin1Char('.') + QString::fromStdString(cookie.key.scope.name));
    out.setSecure(cookie.secure);
    out.setHttpOnly(cookie.http_only);
    if (cookie.expires)
        out.setExpirationDate(QDateTime::fromSecsSinceEpoch(*cookie.expires, Qt::UTC));
    return out;
}

// The address the engine files a cookie under and deletes it by: the host
// with the cookie's path; https for a Secure one, which http may not set.
QUrl origin_of(const Cookie& cookie)
{
    const QString scheme = cookie.secure ? QStringLiteral("https") : QStringLiteral("http");
    QString host = QString::fromStdString(cookie.key.scope.name);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QUrl(scheme + QStringLiteral("://") + host + QString::fromStdString(cookie.key.path));
}

}  // namespace

Cookie CookieMirror::jar_cookie(const QNetworkCookie& cookie)
{
    Cookie out;
    out.key.scope = browser_cookie_scope(cookie.domain().toStdString());
    out.key.path = cookie.path().isEmpty() ? "/" : cookie.path().toStdString();
    out.key.name = cookie.name().toStdString();
    out.value = cookie.value().toStdString();
    out.secure = cookie.isSecure();
    out.http_only = cookie.isHttpOnly();
    if (!cookie.isSessionCookie())
        out.expires = cookie.expirationDate().toSecsSinceEpoch();
    return out;
}

CookieMirror::CookieMirror(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), m_profile(profile),
      m_sync(std::make_unique<CookieSync>(CookieStore::instance(),
                                          static_cast<BrowserCookies&>(*this)))
{
    QWebEngineCookieStore* browser = m_profile->cookieStore();
    // Only additions come back: the browser removes a cookie it is about to
    // replace, and the jar's deletions come from the server.
    connect(browser, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { m_sync->browser_added(jar_cookie(cookie)); });

    QPointer<CookieMirror> self(this);
    CookieSync* sync = m_sync.get();
    CookieStore::instance().set_listener([self, sync](const Cookie& cookie, std::uint64_t) {
        // Any thread may change the jar. The key is noted at once, so a
        // browser report arriving before the queued flush is judged against
        // it; the application object outlives the mirror and carries the
        // flush to the GUI thread, where `self` is checked.
        if (sync->note(cookie.key))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->m_sync->flush();
            },
            Qt::QueuedConnection);
    });
    m_sync->push_all();
}

CookieMirror::~CookieMirror()
{
    CookieStore::instance().set_listener(nullptr);
}

void CookieMirror::set(const Cookie& cookie)
{
    m_profile->cookieStore()->setCookie(browser_cookie(cookie), origin_of(cookie));
}

void CookieMirror::remove(const Cookie& cookie)
{
    QWebEngineCookieStore* store = m_profile->cookieStore();
    store->deleteCookie(browser_cookie(cookie), origin_of(cookie));
    if (cookie.key.scope.host_only) {
        // A page's domain cookie of its own host is filed host-only too.
        QNetworkCookie domain_copy = browser_cookie(cookie);
        domain_copy.setDomain(QLatin1Char('.') + QString::fromStdString(cookie.key.scope.name));
        store->deleteCookie(domain_copy, origin_of(cookie));
    }
}

}  // namespace web
