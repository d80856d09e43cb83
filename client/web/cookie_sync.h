#pragma once
// The rules that keep the cookie jar and an embedded browser's cookie store
// in step, without the browser itself (client/web/ui binds them to Qt
// WebEngine; tests to a browser of their own).
//
// The jar is the one source of truth. A jar change is pushed to the browser
// with the cookie's scope, path, Secure and HttpOnly as the jar holds them.
// The browser reports additions only, late and in the order it made them.
// After every push the mirror sets a barrier cookie that no page can see;
// until the browser reports that barrier, anything it reports for the pushed
// key was made before the push and is superseded by it (an echo of a pushed
// value, a page's set of a value the jar has since replaced or deleted):
// it never reaches the jar, and the push is repeated where the report shows
// the browser may hold another value. Reports after the barrier are changes
// of the browser's own and go into the jar.

#include "client/web/cookies.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace web {

// The browser's cookie store as the mirror drives it.
class BrowserCookies {
public:
    virtual ~BrowserCookies() = default;
    virtual void set(const Cookie& cookie) = 0;
    virtual void remove(const Cookie& cookie) = 0;
};

// The jar scope of a browser cookie's domain attribute: ".d" for a domain
// cookie, the bare host for a host-only one. A domain cookie of a
// registrable domain is shared by its hosts; any other is kept to its host.
CookieScope browser_cookie_scope(std::string_view domain);

class CookieSync {
public:
    CookieSync(CookieStore& jar, BrowserCookies& browser);

    // Any thread, at the moment of a jar change (the jar's listener).
    // Returns whether a flush is already due (no need to schedule another).
    bool note(const CookieKey& key);
    // The mirror's thread: pushes every noted key's jar state.
    void flush();
    // The mirror's thread: pushes everything the jar holds.
    void push_all();
    // The mirror's thread: the browser reports a cookie it added.
    void browser_added(const Cookie& cookie);

    static const CookieKey& barrier_key();

private:
    void push(const CookieKey& key);
    void push_state(const CookieKey& key, const std::optional<Cookie>& state,
                    const Cookie* browser_copy);

    CookieStore& m_jar;
    BrowserCookies& m_browser;
    std::mutex m_noted_mutex;
    std::set<CookieKey> m_noted;
    bool m_flush_due = false;
    // What the browser holds per key as far as the mirror made or saw it.
    std::map<CookieKey, Cookie> m_known;
    std::map<CookieKey, std::uint64_t> m_pushed_at;  // barrier of a key's last push
    std::uint64_t m_barrier = 0;
    std::uint64_t m_acknowledged = 0;
};

}  // namespace web
