/*
 * Keeps an embedded browser's cookie store in step with the jar. Jar changes arrive through note
 * on any thread, which gathers keys under a mutex. flush and push_all, on the mirror's thread, run
 * each key through push, which compares the jar with m_known and hands real differences to
 * push_state. Each push numbers itself with a new barrier value and then sets the barrier cookie.
 * browser_added raises m_acknowledged when that cookie comes back, and it holds back reports for
 * keys pushed after the last acknowledged barrier. m_known, m_pushed_at and both counters are used
 * without the lock, so only the mirror's thread may touch them.
 */
#include "client/web/cookie_sync.h"

#include "text/fold.h"

#include <charconv>
#include <string>
#include <vector>

namespace web {
namespace {

// The key is not compared, because both callers pass two copies filed under the same key.
bool same_cookie(const Cookie& a, const Cookie& b)
{
    return a.key == b.key && a.value == b.value && a.secure == b.secure &&
           a.http_only == b.http_only && a.expires == b.expires;
}

}  // namespace

CookieScope browser_cookie_scope(std::string_view domain)
{
    // A leading dot marks a domain cookie. For ".a.example" the dot is cut before the host is
    // lowered.
    const bool domain_cookie = domain.starts_with('.');
    std::string host = text::to_lower_ascii(domain_cookie ? domain.substr(1) : domain);
    // The domain scope (second field false) is used only when registrable_domain returns the host
    // unchanged. Any other domain cookie, and every host-only one, keeps to its host.
    if (domain_cookie && registrable_domain(host) == host)
        return CookieScope{std::move(host), false};
    return CookieScope{std::move(host), true};
}

const CookieKey& CookieSync::barrier_key()
{
    // A host under .invalid: no page is ever served from it.
    static const CookieKey key{CookieScope{"varnel-mirror.invalid", true}, "/", "barrier"};
    return key;
}

CookieSync::CookieSync(CookieStore& jar, BrowserCookies& browser) : m_jar(jar), m_browser(browser)
{
}

bool CookieSync::note(const CookieKey& key)
{
    std::lock_guard lock(m_noted_mutex);
    m_noted.insert(key);
    // The earlier flag is returned, so only the first note after a flush reports false and
    // schedules one. A key noted twice is kept once by the set.
    const bool due = m_flush_due;
    m_flush_due = true;
    return due;
}

void CookieSync::flush()
{
    std::set<CookieKey> keys;
    {
        std::lock_guard lock(m_noted_mutex);
        // Swapping under the lock lets the pushes run unlocked. Keys noted meanwhile go into the
        // fresh set and raise m_flush_due again.
        keys.swap(m_noted);
        m_flush_due = false;
    }
    for (const CookieKey& key : keys)
        push(key);
}

void CookieSync::push_all()
{
    // This visits only keys the jar still holds, so a key known only in m_known is not removed
    // from the browser here.
    for (const Cookie& cookie : m_jar.all())
        push(cookie.key);
}

void CookieSync::push(const CookieKey& key)
{
    const std::optional<Cookie> state = m_jar.find(key);
    const auto known = m_known.find(key);
    // find hides expired cookies, so a known cookie that has expired in the jar is pushed as a
    // removal.
    if (state && known != m_known.end() && same_cookie(*state, known->second))
        return;
    if (!state && known == m_known.end())
        return;
    push_state(key, state, known == m_known.end() ? nullptr : &known->second);
}

void CookieSync::push_state(const CookieKey& key, const std::optional<Cookie>& state,
                            const Cookie* browser_copy)
{
    if (state) {
        m_browser.set(*state);
        m_known[key] = *state;
    } else {
        // The browser's own copy is passed when known, so that remove sees the attributes the
        // browser holds.
        Cookie gone = browser_copy ? *browser_copy : Cookie{key, {}, false, false, std::nullopt};
        m_browser.remove(gone);
        m_known.erase(key);
    }
    // Example: the third push stores 3 for its key and sets the barrier cookie to "3". Reports for
    // that key count as stale until a barrier of 3 or more is reported.
    m_pushed_at[key] = ++m_barrier;
    m_browser.set(Cookie{barrier_key(), std::to_string(m_barrier), false, false, std::nullopt});
}

void CookieSync::browser_added(const Cookie& cookie)
{
    if (cookie.key == barrier_key()) {
        std::uint64_t barrier = 0;
        const std::string& v = cookie.value;
        // An unparsable value leaves 0, and max keeps m_acknowledged from going back.
        std::from_chars(v.data(), v.data() + v.size(), barrier);
        m_acknowledged = std::max(m_acknowledged, barrier);
        return;
    }
    // A jar change the mirror has not pushed yet happened before this report
    // arrived: it is pushed first and so supersedes the report.
    bool noted = false;
    {
        std::lock_guard lock(m_noted_mutex);
        noted = m_noted.erase(cookie.key) > 0;
    }
    if (noted)
        push(cookie.key);
    const auto pushed = m_pushed_at.find(cookie.key);
    if (pushed != m_pushed_at.end() && pushed->second > m_acknowledged) {
        const auto known = m_known.find(cookie.key);
        const bool differs = known == m_known.end() || !same_cookie(known->second, cookie);
        if (differs)  // the browser may have applied it after the push: push again
            push_state(cookie.key, m_jar.find(cookie.key), &cookie);
        return;
    }
    // m_known is updated before the put, so the jar change this causes comes back through push as
    // equal and is not echoed.
    m_known[cookie.key] = cookie;
    m_jar.put(cookie, CookieOrigin::Browser);
}

}  // namespace web
