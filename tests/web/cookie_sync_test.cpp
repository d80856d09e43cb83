// The jar and a browser kept in step by CookieSync, driven by random
// sequences of server replies (redirect chains included), page sets in the
// browser and browser reports delivered arbitrarily late (in the order the
// browser made them). The browser here is a plain model that reports every
// cookie it adds, as the engine does.

#include "client/web/cookie_sync.h"
#include "client/web/cookies.h"
#include "client/web/set_cookie.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class ModelBrowser : public web::BrowserCookies {
public:
    // A set made by the sync goes through page_sets, so it is reported back just as a page set
    // would be; remove is silent.
    void set(const web::Cookie& cookie) override { page_sets(cookie); }
    void remove(const web::Cookie& cookie) override { state.erase(cookie.key); }
    void page_sets(const web::Cookie& cookie)
    {
        state[cookie.key] = cookie;
        reports.push_back(cookie);
    }

    std::map<web::CookieKey, web::Cookie> state;
    std::deque<web::Cookie> reports;
};

// The first two hosts share the demo.localhost scope; the last two have no registrable domain and
// stay host-only.
const char* const kHosts[] = {"www.demo.localhost", "api.demo.localhost", "localhost", "127.0.0.1"};
const char* const kNames[] = {"sid", "tok", "a"};

// Splits text joined with "; " into name and value; it relies on the text having no closing ';'.
std::map<std::string, std::string> pairs_of(const std::string& cookies)
{
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find("; ", start);
        if (end == std::string::npos)
            end = cookies.size();
        const std::string pair = cookies.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        out[pair.substr(0, eq)] = pair.substr(eq + 1);
        start = end + 2;
    }
    return out;
}

struct Sequence {
    std::mt19937 random;
    web::CookieStore& jar = web::CookieStore::instance();
    ModelBrowser browser;
    // Declared after jar and browser, so both exist when the sync is constructed with them.
    web::CookieSync sync{jar, browser};
    // Gives every value a unique number, so a value identifies the one set that made it in held
    // and dead.
    int serial = 0;
    // Every value the jar has held per (scope, name), and per (host, name)
    // the values a server deletion at that host has killed for it.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> held;
    std::map<std::pair<std::string, std::string>, std::set<std::string>> dead;

    explicit Sequence(unsigned seed) : random(seed)
    {
        jar.clear();
        // Every jar change is passed to the sync as it happens, and every non-empty value is
        // recorded as held for its scope and name.
        jar.set_listener([this](const web::Cookie& cookie, std::uint64_t) {
            sync.note(cookie.key);
            if (!cookie.value.empty())
                held[{cookie.key.scope.name, cookie.key.name}].insert(cookie.value);
        });
    }
    // The listener captures this, so it is removed before the Sequence goes away.
    ~Sequence() { jar.set_listener({}); }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // One reply's Set-Cookie lines from `host`, applied in order as the
    // request routine applies a hop's.
    void reply_from(const std::string& host)
    {
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            const std::string name = kNames[pick(3)];
            const int kind = pick(4);
            // Two kinds of line set a fresh value, one with Secure and HttpOnly; the other two
            // delete, through Max-Age=0 or an Expires date in the past.
            std::string line = "Set-Cookie: " + name + "=";
            if (kind == 0)
                line += "s" + std::to_string(++serial);
            else if (kind == 1)
                line += "s" + std::to_string(++serial) + "; Secure; HttpOnly";
            else if (kind == 2)
                line += "x; Max-Age=0";
            else
                line += "x; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
            // Parsing against the current time makes the 1970 Expires a deletion.
            const auto cookie = web::parse_set_cookie(line, std::time(nullptr));
            ASSERT_TRUE(cookie.has_value());
            // A deletion sent by a host may hit the cookie under its registrable scope or under
            // its host-only scope, so every value ever held under either counts as dead for that
            // host and name.
            if (cookie->deletes)
                for (const web::CookieScope& scope :
                     {web::cookie_scope(host), web::CookieScope{host, true}}) {
                    const auto& values = held[{scope.name, name}];
                    dead[{host, name}].insert(values.begin(), values.end());
                }
            jar.apply("https://" + host + "/", *cookie);
        }
    }

    void page_set()
    {
        const std::string host = kHosts[pick(4)];
        web::Cookie cookie;
        // Only hosts under .demo.localhost may get a domain cookie; any other host gets its own
        // host scope.
        const bool domain = pick(2) == 0 && host.ends_with(".demo.localhost");
        cookie.key.scope = web::browser_cookie_scope(domain ? ".demo.localhost" : host);
        cookie.key.name = kNames[pick(3)];
        cookie.value = "p" + std::to_string(++serial);
        cookie.http_only = pick(2) == 0;
        // The page's cookie is only queued as a report; the jar learns of it when deliver hands it
        // to the sync.
        browser.page_sets(cookie);
    }

    void deliver(int count)
    {
        // Reports go out from the front of the queue, keeping the order the browser made them,
        // however late they arrive.
        for (int i = 0; i < count && !browser.reports.empty(); ++i) {
            const web::Cookie report = browser.reports.front();
            browser.reports.pop_front();
            sync.browser_added(report);
        }
    }

    void check_nothing_dead_is_sent()
    {
        for (const char* host : kHosts)
            for (const auto& [name, value] :
                 pairs_of(jar.cookies_for("https://" + std::string(host) + "/"))) {
                const std::pair<std::string, std::string> key(host, name);
                ASSERT_EQ(dead[key].count(value), 0u)
                    << name << "=" << value << " sent to " << host << " after a server deleted it";
            }
    }

    void settle()
    {
        // Each round flushes and then delivers everything queued, since a flush can queue new
        // reports; the 1000-round bound turns a sync that never settles into a failed assertion
        // instead of a hang.
        for (int round = 0; round < 1000 && !browser.reports.empty(); ++round) {
            sync.flush();
            deliver(static_cast<int>(browser.reports.size()));
        }
        sync.flush();
        ASSERT_TRUE(browser.reports.empty());
    }

    void check_agreement()
    {
        std::map<web::CookieKey, web::Cookie> in_browser = browser.state;
        // The sync's barrier entry exists only in the browser, so it is dropped before the two
        // stores are compared.
        in_browser.erase(web::CookieSync::barrier_key());
        const std::vector<web::Cookie> in_jar = jar.all();
        ASSERT_EQ(in_jar.size(), in_browser.size());
        for (const web::Cookie& cookie : in_jar) {
            const auto it = in_browser.find(cookie.key);
            ASSERT_NE(it, in_browser.end()) << cookie.key.scope.name << " " << cookie.key.name;
            EXPECT_EQ(it->second.value, cookie.value);
            EXPECT_EQ(it->second.secure, cookie.secure);
            EXPECT_EQ(it->second.http_only, cookie.http_only);
        }
    }
};

TEST(CookieSync, NoSequenceOfSetsDeletesAndLateReportsBringsACookieBackOrSplitsTheStores)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Sequence run(seed);
        for (int step = 0; step < 80; ++step) {
            // Cases 4 and 5 both flush, so a flush is picked about one step in three.
            switch (run.pick(6)) {
            case 0: run.reply_from(kHosts[run.pick(4)]); break;
            case 1:  // a redirect chain: each hop's reply filed under its own host
                for (int hop = 0, hops = 2 + run.pick(2); hop < hops; ++hop)
                    run.reply_from(kHosts[run.pick(4)]);
                break;
            case 2: run.page_set(); break;
            case 3: run.deliver(run.pick(4)); break;
            default: run.sync.flush(); break;
            }
            // After every step, not only at the end, no cookie a host would be sent may carry a
            // value deleted there.
            ASSERT_NO_FATAL_FAILURE(run.check_nothing_dead_is_sent()) << "step " << step;
        }
        // ASSERT_NO_FATAL_FAILURE ends the seed loop at the first failing seed, so the trace shows
        // the seed that failed.
        ASSERT_NO_FATAL_FAILURE(run.settle());
        ASSERT_NO_FATAL_FAILURE(run.check_nothing_dead_is_sent());
        ASSERT_NO_FATAL_FAILURE(run.check_agreement());
    }
}

TEST(CookieSync, BrowserCookiesAreScopedAsTheJarScopesThem)
{
    const struct {
        const char* domain;
        const char* scope;
        bool host_only;
    } cases[] = {
        {".demo.com.cn", "demo.com.cn", false},
        {".www.demo.com.cn", "www.demo.com.cn", true},
        {"www.demo.com.cn", "www.demo.com.cn", true},
        {".com.cn", "com.cn", true},
        {"LOCALHOST", "localhost", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        // A leading dot scopes the cookie to the registrable domain only when the domain is
        // exactly that; a narrower name, a suffix or a bare host is host-only, and the name is
        // lowercased.
        const web::CookieScope scope = web::browser_cookie_scope(c.domain);
        EXPECT_EQ(scope.name, c.scope);
        EXPECT_EQ(scope.host_only, c.host_only);
    }
}

}  // namespace
