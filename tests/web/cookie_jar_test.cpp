// Each site's cookies stay with it: replies are filed under the host that
// sent them, hop by hop and line by line, and a request carries only what
// its own host may see. Every request goes to servers on 127.0.0.1.

#include "client/web/connection_pool.h"
#include "client/web/cookies.h"
#include "client/web/http.h"
#include "support/local_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LocalServer;

// What a server saw of one request.
struct Seen {
    // The request target as the server received it, path and query included; cookie and referer
    // are empty strings when the request carried no such header.
    std::string target;
    std::string cookie;
    std::string referer;
};

// A LocalServer whose routes answer with a status, header lines and a body,
// and which keeps the Cookie and Referer of every request.
class Site {
public:
    // The defaults make `{}` a plain 200 reply with no extra headers, as the "/news" and "/next"
    // routes use it.
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    // The handler runs on the server's own threads, so each request is recorded under the mutex.
    // The lambda captures `this`, so the Site has to outlive its server, which it does by owning
    // it.
    void on(const std::string& path, Reply reply)
    {
        server.route(
            path, [this, reply](const httplib::Request& request, httplib::Response& response) {
                {
                    std::lock_guard lock(m_mutex);
                    m_seen.push_back(Seen{request.target, request.get_header_value("Cookie"),
                                          request.get_header_value("Referer")});
                }
                response.status = reply.status;
                // httplib keeps response headers in a multimap, so two Set-Cookie entries go out
                // as two separate header lines, in the order the Reply lists them.
                for (const auto& [name, value] : reply.headers)
                    response.headers.emplace(name, value);
                response.set_content("ok", "text/plain");
            });
    }
    // Returns a copy taken under the lock, so callers can index it while handler threads keep
    // appending.
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // For a request that never arrived, this returns a marker text instead of "", so a failing
    // check shows the missing request rather than passing against an empty Cookie.
    std::string cookie_of(std::size_t i) const
    {
        const auto all = seen();
        return i < all.size() ? all[i].cookie : "(no request " + std::to_string(i) + ")";
    }
    std::string port() const { return std::to_string(server.port()); }

    LocalServer server;

private:
    // Mutable so that the const readers seen() and cookie_of() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// Makes `host` reach 127.0.0.1 for every request of the client: an entry in
// the DNS cache its requests share, as libcurl's own resolve list makes one.
void resolve_to_loopback(const std::string& host, const std::string& port)
{
    // Runs a connect-only transfer through the pool's shared handles, so the CURLOPT_RESOLVE entry
    // lands in the DNS cache that later requests share. CONNECT_ONLY stops after connecting, so
    // the site records no request. The empty proxy keeps environment proxy settings from taking
    // the connection.
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    web::ConnectionPool::instance().share_with(easy);
    curl_slist* entries = curl_slist_append(nullptr, (host + ":" + port + ":127.0.0.1").c_str());
    const std::string url = "http://" + host + ":" + port + "/";
    curl_easy_setopt(easy, CURLOPT_RESOLVE, entries);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    EXPECT_EQ(curl_easy_perform(easy), CURLE_OK) << host;
    curl_easy_cleanup(easy);
    // The resolve list stays alive until the transfer and its cleanup are done, and is freed only
    // after them.
    curl_slist_free_all(entries);
}

// Callers use this only for its side effects on the jar and on the servers' request logs.
std::string get(const std::string& url)
{
    web::HttpRequest request;
    request.url = url;
    web::http_request(request);
    return request.cookies;
}

// Signs in at "account.varnel.invalid" (served by `account`), as the client
// signs in at the account server: its session cookie comes with the reply.
void sign_in_at_account(Site& account)
{
    // The name has to resolve before the first request, and the routes have to exist before the
    // login request reaches them.
    resolve_to_loopback("account.varnel.invalid", account.port());
    account.on("/login", {200, {{"Set-Cookie", "PHPSESSID=account; path=/"}}});
    account.on("/news", {});
    get("http://account.varnel.invalid:" + account.port() + "/login");
}

// The Cookie the account server is sent next.
std::string account_cookie_now(Site& account)
{
    get("http://account.varnel.invalid:" + account.port() + "/news");
    // back() is correct only because the "/news" request just made is the last one this site has
    // seen.
    return account.seen().back().cookie;
}

web::CookieStore& jar()
{
    // One process-wide store is shared by every test here, which is why the fixture and each case
    // reset it.
    return web::CookieStore::instance();
}

class CookieJar : public ::testing::Test {
protected:
    // Besides emptying the jar, this closes idle pooled connections, so a kept-alive connection to
    // an earlier case's server is not reused.
    void SetUp() override
    {
        jar().set_listener({});
        jar().clear();
        web::ConnectionPool::instance().close_idle();
    }
    // Clears again on the way out, so the shared store passes no cookies to later tests.
    void TearDown() override { jar().clear(); }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST_F(CookieJar, EachHostGetsOnlyItsOwnCookiesAndDeletionsHoldInOrder)
{
    // Each case gets two fresh sites; `b` doubles as the account server in the case that signs in.
    struct Case {
        const char* what;
        std::function<void(Site& a, Site& b)> run;
    };
    const Case cases[] = {
        {"a deletion followed by a new value in one reply keeps the new value",
         [](Site& a, Site&) {
             // Stores sid=old for the site first, so the deletion in the reply has something to
             // remove.
             jar().set_cookie("http://127.0.0.1/", "sid", "old");
             // The deletion and the new value arrive in one reply and are applied in the order
             // they arrive. If the deletion were applied last, request 1 would carry no sid.
             a.on("/set", {200, {{"Set-Cookie", "sid=; Max-Age=0"}, {"Set-Cookie", "sid=new"}}});
             a.on("/next", {});
             get(a.server.base() + "/set");
             get(a.server.base() + "/next");
             EXPECT_EQ(a.cookie_of(1), "sid=new;");
         }},
        {"a redirect that deletes is not sent the cookie, and the next hop's value stays",
         [](Site& a, Site&) {
             jar().set_cookie("http://127.0.0.1/", "sid", "old");
             // The deletion arrives on the 302 itself, so by the time the redirect is followed to
             // "/in", request 1, sid is already gone. Request 2 then carries only what "/in" set.
             a.on("/out", {302, {{"Location", "/in"}, {"Set-Cookie", "sid=; Max-Age=0"}}});
             a.on("/in", {200, {{"Set-Cookie", "sid=fresh"}}});
             a.on("/next", {});
             get(a.server.base() + "/out");
             EXPECT_EQ(a.cookie_of(1), "");
             get(a.server.base() + "/next");
             EXPECT_EQ(a.cookie_of(2), "sid=fresh;");
         }},
        {"an address naming another host in its query sends and files nothing of that host's",
         [](Site& a, Site& account) {
             sign_in_at_account(account);
             a.on("/r", {200, {{"Set-Cookie", "PHPSESSID=planted"}}});
             get("HTTP://127.0.0.1:" + a.port() + "/r?u=http://account.varnel.invalid/");
             EXPECT_EQ(a.cookie_of(0), "");
             // The account's session is unchanged, so the planted value did not reach the account
             // server's scope.
             EXPECT_EQ(account_cookie_now(account), "PHPSESSID=account;");
         }},
        {"a redirect target's cookies are filed under it, and it is sent only the origin",
         [](Site& a, Site& b) {
             const std::string target = "http://other.localhost:" + b.port() + "/land";
             a.on("/go", {302, {{"Location", target}, {"Set-Cookie", "first=1"}}});
             b.on("/land", {200, {{"Set-Cookie", "second=2"}}});
             get(a.server.base() + "/go?token=secret");
             ASSERT_EQ(b.seen().size(), 1u);
             EXPECT_EQ(b.seen()[0].cookie, "");
             EXPECT_EQ(b.seen()[0].referer, a.server.base() + "/");
             // Each hop's Set-Cookie is filed under the host that sent it: first=1 under the
             // origin site, second=2 under the redirect target.
             EXPECT_EQ(jar().cookies_for(a.server.base() + "/"), "first=1");
             EXPECT_EQ(jar().cookies_for(target), "second=2");
         }},
        {"customer sites under one public suffix keep their cookies apart",
         [](Site& a, Site& b) {
             // shop-a.com.cn and shop-b.com.cn sit under the public suffix com.cn, so neither may
             // share the other's cookies.
             resolve_to_loopback("shop-a.com.cn", a.port());
             resolve_to_loopback("shop-b.com.cn", b.port());
             a.on("/login", {200, {{"Set-Cookie", "PHPSESSID=a-session"}}});
             b.on("/page", {});
             get("http://shop-a.com.cn:" + a.port() + "/login");
             get("http://shop-b.com.cn:" + b.port() + "/page");
             EXPECT_EQ(b.cookie_of(0), "");
             // The scope is shop-a.com.cn, so a lookup from its www host still finds the session.
             EXPECT_EQ(jar().cookies_for("http://www.shop-a.com.cn/"), "PHPSESSID=a-session");
         }},
    };
    // One TEST_F runs several cases, so SetUp is called by hand for each case, and new sites give
    // each case fresh ports and empty request logs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Site a;
        Site b;
        // A site that failed to start ends the whole test instead of producing misleading cookie
        // checks.
        ASSERT_TRUE(a.server.ok() && b.server.ok());
        c.run(a, b);
    }
}

// Addresses whose host part ends before a "?" or "#" only as libcurl reads
// them; the port must be the scheme's own for the rest to look like a host.
TEST_F(CookieJar, AHostEndsWhereTheAddressSaysSoWithoutAPort)
{
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> cookies;
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        cookies.push_back(request.get_header_value("Cookie"));
        response.set_header("Set-Cookie", "PHPSESSID=planted");
        response.set_content("ok", "text/plain");
    });
    // Each connection serves a single request before the server closes it.
    server.set_keep_alive_max_count(1);
    // Binding port 80 can need privileges the test run lacks; the test is skipped before any
    // thread starts.
    if (!server.bind_to_port("127.0.0.77", 80))
        GTEST_SKIP() << "port 80 of 127.0.0.77 cannot be bound here";
    std::thread serving([&] { server.listen_after_bind(); });
    for (const char* address :
         {"http://127.0.0.77?.varnel.invalid", "http://127.0.0.77#.varnel.invalid"}) {
        SCOPED_TRACE(address);
        // Each address starts from an empty jar and a freshly signed-in account site, so one
        // address's outcome cannot carry over to the other.
        jar().clear();
        Site account;
        sign_in_at_account(account);
        get(address);
        {
            std::lock_guard lock(mutex);
            ASSERT_FALSE(cookies.empty());
            EXPECT_EQ(cookies.back(), "");
        }
        EXPECT_EQ(account_cookie_now(account), "PHPSESSID=account;");
    }
    // The server is stopped before the join, otherwise listen_after_bind never returns.
    server.stop();
    serving.join();
}

}  // namespace
