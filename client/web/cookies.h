#pragma once
// Cookie strings ("a=1; b=2;") and the process-wide cookie jar every request
// of the client (and, mirrored, every embedded browser) shares.

#include "client/web/url_host.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct SetCookie;

// Merges `extra` into `base` (both trimmed in place); deletions ("a=" and
// "a=deleted") drop out. Returns the merged text, also left in `base`.
// Names are matched as plain text anywhere in `base`, ignoring ASCII case;
// a piece whose name is blank is not a cookie and is skipped.
std::string merge_cookies(std::string& base, std::string& extra);

// Who set a cookie last: a reply to the client's own requests, or a page
// in an embedded browser (through the mirror).
enum class CookieOrigin { Request, Browser };

// A jar entry's key: the scope it is filed under, its path and its name.
struct CookieKey {
    CookieScope scope;
    std::string path = "/";
    std::string name;
    auto operator<=>(const CookieKey&) const = default;
    bool operator==(const CookieKey&) const = default;
};

struct Cookie {
    CookieKey key;
    std::string value;                   // empty in a change notice: the cookie is gone
    bool secure = false;                 // sent over https only
    bool http_only = false;              // never readable by a page's scripts
    std::optional<std::time_t> expires;  // nothing: until the process ends
};

// The process-wide cookie jar. Thread-safe. Every cookie is keyed by
// (scope, path, name): a scope is a registrable domain, whose hosts all share
// its cookies, or a single host that has none (an address, a public suffix).
class CookieStore {
public:
    static CookieStore& instance();

    // "a=1; b=2" for a request to `url`: the cookies of its host's scopes
    // whose path covers the request's, unexpired, Secure ones over https
    // only; the whole cookies that fit in `limit` bytes, never a cut one.
    // Cookies the client's own requests received come first, so a session
    // survives the browser cookies mirrored beside it; those take the room
    // left. Within each group the order of first setting decides, and a
    // cookie that does not fit is passed over for later ones that do. The
    // text keeps the jar's order.
    std::string cookies_for(std::string_view url, std::size_t limit = 1024) const;

    // Sets one cookie for the scope of `url`'s host at path "/" (name trimmed
    // of blanks, case kept; value may contain "="). An empty value or
    // "deleted" removes that name from every cookie sent to the host. A
    // blank name is ignored.
    void set_cookie(std::string_view url, std::string_view name, std::string_view value,
                    CookieOrigin origin = CookieOrigin::Request);
    // One Set-Cookie line of a reply from `url`, filed like set_cookie with
    // the line's attributes.
    void apply(std::string_view url, const SetCookie& line);
    // Puts one cookie under its exact key (an empty value removes it). False
    // when nothing changed.
    bool put(const Cookie& cookie, CookieOrigin origin);

    std::optional<Cookie> find(const CookieKey& key) const;
    // Every unexpired cookie, in the order of first setting.
    std::vector<Cookie> all() const;
    void clear();
    // Counts every change; a change notice carries the count after it.
    std::uint64_t generation() const;

    // Called after every change (outside the lock), from the thread that
    // made it; the browser mirror listens here. One listener. A removed
    // cookie is reported with an empty value; clear() reports nothing.
    using Listener = std::function<void(const Cookie&, std::uint64_t generation)>;
    void set_listener(Listener listener);

private:
    CookieStore() = default;

    struct Entry {
        std::string value;
        bool secure = false;
        bool http_only = false;
        std::optional<std::time_t> expires;
        CookieOrigin origin = CookieOrigin::Request;
        std::uint64_t order = 0;  // of first setting
    };
    using Notice = std::pair<Cookie, std::uint64_t>;

    bool put_locked(const Cookie& cookie, CookieOrigin origin, std::vector<Notice>& notices);
    void remove_name_locked(const std::string& host, const std::string& name,
                            std::vector<Notice>& notices);
    void notify(const std::vector<Notice>& notices) const;
    static Cookie cookie_of(const CookieKey& key, const Entry& entry);

    mutable std::mutex m_mutex;
    std::map<CookieKey, Entry> m_entries;
    std::uint64_t m_order = 0;
    std::uint64_t m_generation = 0;
    Listener m_listener;
};

// The jar's cookie string for a request to host `domain` (or to an address
// given whole) within 1024 bytes.
std::string stored_cookies(std::string_view domain);
// Writes each "name=value" piece of `cookies` into the jar for host `domain`
// (or an address given whole).
void store_cookies(std::string_view domain, std::string_view cookies);
// Files the cookies a caller hands to a request to `url` (deletions in
// them only leave the text).
void keep_callers_cookies(std::string_view url, std::string_view cookies);

}  // namespace web
