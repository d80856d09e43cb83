#pragma once
// Keeps the process cookie jar (web::CookieStore, used by every HTTP
// request) and a WebEngine profile's cookie store in step, so a page shown in
// a pane sends the cookies a request received and the other way round. The
// rules are web::CookieSync's; this binds them to Qt WebEngine: a jar cookie
// of a registrable domain becomes a domain cookie of that domain, a
// host-only one a host cookie, both with their path, Secure and HttpOnly.
// Lives on the GUI thread; jar changes made on workers arrive queued.

#include "client/web/cookie_sync.h"

#include <QObject>

#include <QNetworkCookie>

#include <memory>

class QWebEngineProfile;

namespace web {

class CookieMirror final : public QObject, private BrowserCookies {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CookieMirror)
public:
    // Copies what the jar holds into `profile` and follows both stores from
    // then on. The profile must outlive the mirror.
    explicit CookieMirror(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~CookieMirror() override;

    // The jar's form of a browser cookie.
    static Cookie jar_cookie(const QNetworkCookie& cookie);

private:
    void set(const Cookie& cookie) override;
    void remove(const Cookie& cookie) override;

    QWebEngineProfile* m_profile;
    std::unique_ptr<CookieSync> m_sync;
};

}  // namespace web
