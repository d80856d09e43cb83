// Cookie domains and the process-wide cookie store.

#include "client/web/cookies.h"
#include "text/cut.h"
#include "text/fold.h"

namespace web {

std::string cookie_domain(std::string_view url, bool two_labels, bool keep_port)
{
    std::size_t start = 0;
    if (const std::size_t http = url.find("http://"); http != std::string_view::npos)
        start = http + 7;
    else if (const std::size_t https = url.find("https://"); https != std::string_view::npos)
        start = https + 8;
    std::string_view host = url.substr(start);
    host = host.substr(0, host.find('/'));
    if (!keep_port)
        host = host.substr(0, host.find(':'));
    if (two_labels) {
        const std::size_t last = host.rfind('.');
        if (last != std::string_view::npos && last > 0) {
            const std::size_t before = host.rfind('.', last - 1);
            if (before != std::string_view::npos)
                host = host.substr(before + 1);
        }
    }
    return text::to_lower_ascii(host);
}

CookieStore& CookieStore::instance()
{
    static CookieStore store;
    return store;
}

std::string CookieStore::cookies_for(std::string_view url, std::size_t limit) const
{
    const std::string domain = cookie_domain(url, false, false);
    std::lock_guard lock(m_mutex);
    const auto jar = m_jars.find(domain);
    if (jar == m_jars.end())
        return {};
    // Room taken by the chosen cookies, "; " between them included.
    std::size_t used = 0;
    std::vector<bool> chosen(jar->second.cookies.size(), false);
    for (const CookieOrigin group : {CookieOrigin::Request, CookieOrigin::Browser}) {
        std::size_t i = 0;
        for (const Entry& entry : jar->second.cookies) {
            const std::size_t size = entry.name.size() + 1 + entry.value.size() + (used ? 2 : 0);
            if (entry.origin == group && used + size <= limit) {
                chosen[i] = true;
                used += size;
            }
            ++i;
        }
    }
    std::string out;
    out.reserve(used);
    std::size_t i = 0;
    for (const Entry& entry : jar->second.cookies) {
        if (chosen[i++]) {
            if (!out.empty())
                out += "; ";
            out += entry.name;
            out += '=';
            out += entry.value;
        }
    }
    return out;
}

void CookieStore::set_cookie(std::string_view url, std::string_view name, std::string_view value,
                             CookieOrigin origin)
{
    std::string key = text::trim(name);
    if (key.empty())
        return;
    const bool removal = value.empty() || value == "deleted";
    Cookie changed{cookie_domain(url, false, false), key,
                   removal ? std::string() : std::string(value)};
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        const bool changed_anything = removal
                                          ? erase_locked(changed.domain, key)
                                          : put_locked(changed.domain, key, changed.value, origin);
        if (!changed_anything)
            return;  // nothing new: no echo to the mirror
        listener = m_listener;
    }
    if (listener)
        listener(changed);
}

bool CookieStore::put_locked(const std::string& domain, const std::string& name,
                             const std::string& value, CookieOrigin origin)
{
    Jar& jar = m_jars[domain];
    const auto it = jar.by_name.find(name);
    if (it == jar.by_name.end()) {
        jar.cookies.push_back(Entry{name, value, origin});
        jar.by_name.emplace(name, std::prev(jar.cookies.end()));
        return true;
    }
    if (it->second->value == value)
        return false;
    it->second->value = value;
    it->second->origin = origin;
    return true;
}

bool CookieStore::erase_locked(const std::string& domain, const std::string& name)
{
    const auto jar = m_jars.find(domain);
    if (jar == m_jars.end())
        return false;
    const auto it = jar->second.by_name.find(name);
    if (it == jar->second.by_name.end())
        return false;
    jar->second.cookies.erase(it->second);
    jar->second.by_name.erase(it);
    if (jar->second.cookies.empty())
        m_jars.erase(jar);
    return true;
}

std::vector<CookieStore::Cookie> CookieStore::all() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Cookie> out;
    for (const auto& [domain, jar] : m_jars)
        for (const Entry& entry : jar.cookies)
            out.push_back(Cookie{domain, entry.name, entry.value});
    return out;
}

void CookieStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_jars.clear();
}

void CookieStore::set_listener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

std::string stored_cookies(std::string_view domain)
{
    return CookieStore::instance().cookies_for("http://" + cookie_domain(domain, false, false),
                                               1024);
}

namespace {

// Calls f(name, value) for each piece of `cookies` that holds "=" (only the
// first "=" separates: a value may hold "=" itself).
template <typename F>
void for_each_pair(std::string_view cookies, F&& f)
{
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string_view::npos)
            end = cookies.size();
        const std::string_view piece = cookies.substr(start, end - start);
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos)
            f(piece.substr(0, eq), piece.substr(eq + 1));
        start = end + 1;
    }
}

}  // namespace

void store_cookies(std::string_view domain, std::string_view cookies)
{
    const std::string url = "http://" + cookie_domain(domain, false, false);
    CookieStore& store = CookieStore::instance();
    for_each_pair(cookies, [&](std::string_view name, std::string_view value) {
        store.set_cookie(url, name, value);
    });
}

void remove_deleted_cookies(std::string_view domain, std::string_view cookies)
{
    const std::string url = "http://" + cookie_domain(domain, false, false);
    CookieStore& store = CookieStore::instance();
    for_each_pair(cookies, [&](std::string_view name, std::string_view value) {
        if (value.empty() || value == "deleted")
            store.set_cookie(url, name, {});
    });
}

}  // namespace web
