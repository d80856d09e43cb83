// The process-wide cookie jar.

#include "client/web/cookies.h"

#include "client/web/set_cookie.h"
#include "text/cut.h"

#include <algorithm>

namespace web {
namespace {

// A cookie's path covers the request's when equal, or a prefix ending at "/".
bool path_covers(std::string_view cookie_path, std::string_view request_path)
{
    // Example: cookie path "/a" covers "/a" and "/a/b" but not "/ab". The path "/a/" covers
    // "/a/b".
    if (!request_path.starts_with(cookie_path))
        return false;
    return request_path.size() == cookie_path.size() || cookie_path.ends_with('/') ||
           request_path[cookie_path.size()] == '/';
}

Cookie removal_of(const CookieKey& key)
{
    // An empty value is how a change notice says the cookie is gone.
    Cookie cookie;
    cookie.key = key;
    return cookie;
}

bool expired(const std::optional<std::time_t>& expires, std::time_t now)
{
    // A cookie expiring exactly at now counts as expired. No expiry never expires.
    return expires && *expires <= now;
}

// The scopes whose cookies a host receives: its registrable domain's and its own.
std::vector<CookieScope> scopes_for(const std::string& host)
{
    // The host's own scope comes first. registrable_domain returning empty means the host has no
    // shared scope.
    std::vector<CookieScope> scopes{CookieScope{host, true}};
    if (std::string domain = registrable_domain(host); !domain.empty())
        scopes.push_back(CookieScope{std::move(domain), false});
    return scopes;
}

std::string host_of(std::string_view url)
{
    const auto address = parse_address(url);
    // An unparsable url gives an empty host, which set_cookie and apply treat as nothing to do.
    return address ? address->host : std::string();
}

}  // namespace

CookieStore& CookieStore::instance()
{
    // The local static is built on first call, and the language makes that initialisation happen
    // once across threads.
    static CookieStore store;
    return store;
}

Cookie CookieStore::cookie_of(const CookieKey& key, const Entry& entry)
{
    return Cookie{key, entry.value, entry.secure, entry.http_only, entry.expires};
}

std::string CookieStore::cookies_for(std::string_view url, std::size_t limit) const
{
    const auto address = parse_address(url);
    if (!address)
        return {};
    const bool https = address->scheme == "https";
    const std::time_t now = std::time(nullptr);
    struct Sent {
        const CookieKey* key;
        const Entry* entry;
    };
    std::vector<Sent> sent;
    const std::vector<CookieScope> scopes = scopes_for(address->host);
    // The lock is held until return, because sent keeps pointers into m_entries that a concurrent
    // change could invalidate.
    std::lock_guard lock(m_mutex);
    for (const CookieScope& scope : scopes) {
        // Keys order by scope first, and empty path and name sort lowest, so this starts at the
        // scope's first key. The loop ends at the first key of another scope.
        for (auto it = m_entries.lower_bound(CookieKey{scope, {}, {}});
             it != m_entries.end() && it->first.scope == scope; ++it) {
            const Entry& entry = it->second;
            if ((entry.secure && !https) || expired(entry.expires, now) ||
                !path_covers(it->first.path, address->path))
                continue;
            sent.push_back(Sent{&it->first, &entry});
        }
    }
    std::sort(sent.begin(), sent.end(),
              [](const Sent& a, const Sent& b) { return a.entry->order < b.entry->order; });
    // Room taken by the chosen cookies, "; " between them included.
    std::size_t used = 0;
    std::vector<bool> chosen(sent.size(), false);
    // Request cookies take room before Browser ones. Example with limit 12: "a=12345" uses 7.
    // "b=1234" needs 8 and is skipped. "c=1" needs 5 and fits exactly.
    for (const CookieOrigin group : {CookieOrigin::Request, CookieOrigin::Browser}) {
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const std::size_t size =
                sent[i].key->name.size() + 1 + sent[i].entry->value.size() + (used ? 2 : 0);
            if (sent[i].entry->origin == group && used + size <= limit) {
                chosen[i] = true;
                used += size;
            }
        }
    }
    std::string out;
    // used is exactly the length of the text built below.
    out.reserve(used);
    // The text follows the jar's order, not the group order, so a Browser cookie may come before a
    // Request one.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (!chosen[i])
            continue;
        if (!out.empty())
            out += "; ";
        out += sent[i].key->name;
        out += '=';
        out += sent[i].entry->value;
    }
    return out;
}

void CookieStore::set_cookie(std::string_view url, std::string_view name, std::string_view value,
                             CookieOrigin origin)
{
    SetCookie line;
    line.name = text::trim(name);
    line.value = std::string(value);
    // Both an empty value and "deleted" remove the name, and the stored value is cleared.
    line.deletes = value.empty() || value == "deleted";
    if (line.deletes)
        line.value.clear();
    std::vector<Notice> notices;
    const std::string host = host_of(url);
    // A name blank after trimming, or a url without a host, changes nothing and sends no notice.
    if (line.name.empty() || host.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (line.deletes)
            remove_name_locked(host, line.name, notices);
        else
            put_locked(Cookie{CookieKey{cookie_scope(host), "/", line.name}, line.value, false,
                              false, std::nullopt},
                       origin, notices);
    }
    // The listener runs after the lock is released, so it may call back into the store without
    // deadlocking on the non-recursive mutex.
    notify(notices);
}

void CookieStore::apply(std::string_view url, const SetCookie& line)
{
    const std::string host = host_of(url);
    if (line.name.empty() || host.empty())
        return;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(m_mutex);
        // deletes is taken from the parsed line as it stands, and the cookie is filed with origin
        // Request.
        if (line.deletes)
            remove_name_locked(host, line.name, notices);
        else
            put_locked(Cookie{CookieKey{cookie_scope(host), "/", line.name}, line.value,
                              line.secure, line.http_only, line.expires},
                       CookieOrigin::Request, notices);
    }
    notify(notices);
}

bool CookieStore::put(const Cookie& cookie, CookieOrigin origin)
{
    // A blank name or scope is refused with false and no notice.
    if (cookie.key.name.empty() || cookie.key.scope.name.empty())
        return false;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(m_mutex);
        if (cookie.value.empty()) {
            // Unlike a deletion by name, this removes only the exact key. A missing key reports no
            // change.
            if (m_entries.erase(cookie.key) == 0)
                return false;
            notices.emplace_back(removal_of(cookie.key), ++m_generation);
        } else if (!put_locked(cookie, origin, notices)) {
            return false;
        }
    }
    notify(notices);
    return true;
}

bool CookieStore::put_locked(const Cookie& cookie, CookieOrigin origin,
                             std::vector<Notice>& notices)
{
    // A new key takes the next order number. An updated entry keeps its first one, which is what
    // cookies_for and all sort by.
    auto [it, inserted] = m_entries.try_emplace(cookie.key);
    Entry& entry = it->second;
    if (inserted) {
        entry.order = ++m_order;
    } else if (entry.value == cookie.value && entry.secure == cookie.secure &&
               entry.http_only == cookie.http_only && entry.expires == cookie.expires) {
        return false;  // nothing new: no echo to the mirror
    }
    entry.value = cookie.value;
    entry.secure = cookie.secure;
    entry.http_only = cookie.http_only;
    entry.expires = cookie.expires;
    entry.origin = origin;
    notices.emplace_back(cookie, ++m_generation);
    return true;
}

// A deletion reaches every cookie of that name the host would be sent.
void CookieStore::remove_name_locked(const std::string& host, const std::string& name,
                                     std::vector<Notice>& notices)
{
    // Every path of the name in both scopes goes. erase returns the next iterator, and each
    // removal gets its own generation.
    for (const CookieScope& scope : scopes_for(host)) {
        for (auto it = m_entries.lower_bound(CookieKey{scope, {}, {}});
             it != m_entries.end() && it->first.scope == scope;) {
            if (it->first.name != name) {
                ++it;
                continue;
            }
            notices.emplace_back(removal_of(it->first), ++m_generation);
            it = m_entries.erase(it);
        }
    }
}

void CookieStore::notify(const std::vector<Notice>& notices) const
{
    if (notices.empty())
        return;
    // The listener is copied under the lock and called outside it, so set_listener never waits on
    // a running callback.
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        for (const auto& [cookie, generation] : notices)
            listener(cookie, generation);
}

// Expired entries stay in m_entries, but find reports them as absent.
std::optional<Cookie> CookieStore::find(const CookieKey& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || expired(it->second.expires, std::time(nullptr)))
        return std::nullopt;
    return cookie_of(it->first, it->second);
}

std::vector<Cookie> CookieStore::all() const
{
    const std::time_t now = std::time(nullptr);
    std::vector<std::pair<std::uint64_t, Cookie>> ordered;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, entry] : m_entries)
            if (!expired(entry.expires, now))
                ordered.emplace_back(entry.order, cookie_of(key, entry));
    }
    // Sorting happens after the lock is released, on the copied cookies.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Cookie> out;
    out.reserve(ordered.size());
    for (auto& [order, cookie] : ordered)
        out.push_back(std::move(cookie));
    return out;
}

void CookieStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    // One generation step for the whole clear, but no notices, so the mirror hears nothing.
    ++m_generation;
}

std::uint64_t CookieStore::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void CookieStore::set_listener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

namespace {

// A host name, or an address as it stands.
std::string address_of(std::string_view domain)
{
    if (domain.find("://") != std::string_view::npos)
        return std::string(domain);
    return "http://" + std::string(domain) + "/";
}

}  // namespace

std::string stored_cookies(std::string_view domain)
{
    return CookieStore::instance().cookies_for(address_of(domain), 1024);
}

namespace {

void store_pieces(std::string_view url, std::string_view cookies, bool with_deletions)
{
    CookieStore& store = CookieStore::instance();
    // Only the first "=" separates: a value may hold "=" itself.
    std::size_t start = 0;
    // Example: "a=1; b=x=y;" files ("a","1") and (" b","x=y"), and set_cookie trims the name to
    // "b". A piece without "=" is skipped, and a trailing ";" just ends the loop.
    while (start < cookies.size()) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string_view::npos)
            end = cookies.size();
        const std::string_view piece = cookies.substr(start, end - start);
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
            const std::string_view value = piece.substr(eq + 1);
            // Without deletions, an empty or "deleted" piece is dropped instead of removing the
            // jar's cookie.
            if (with_deletions || !(value.empty() || value == "deleted"))
                store.set_cookie(url, piece.substr(0, eq), value);
        }
        start = end + 1;
    }
}

}  // namespace

void store_cookies(std::string_view domain, std::string_view cookies)
{
    store_pieces(address_of(domain), cookies, true);
}

void keep_callers_cookies(std::string_view url, std::string_view cookies)
{
    // The url is used whole, and the cookies are filed with origin Request.
    store_pieces(url, cookies, false);
}

}  // namespace web
