/*
 * Tests CookieMirror, which keeps the application's own CookieStore, used by web::http_request,
 * and a browser profile's cookie store in step in both directions. Each test routes pages that set
 * or delete cookies on the local server. It then reads the Cookie header the server recorded, or
 * the names the browser reports added or removed. Changes cross between the stores through queued
 * events, so the tests pump the event loop, poll with ui::wait_until, or call settle. settle
 * plants a marker cookie and waits until a page load carries it. The CookieStore is a singleton,
 * so it is cleared before and after each test.
 */
#include "client/ui/seams.h"
#include "client/web/cookies.h"
#include "client/web/http.h"
#include "client/web/ui/cookie_mirror.h"

#include "support/local_server.h"
#include "support/ui/web_view.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Each test gets a fresh off-the-record profile, so cookies of one test do
// not leak into the next. Pages are asked for at "localhost", a name both
// libcurl and the browser resolve to the loopback server.
class CookieMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        web::CookieStore::instance().clear();
        m_server.route("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "from_page=p4g3; path=/");
            res.set_content("<html><body>page</body></html>", "text/html; charset=utf-8");
        });
        m_server.route("/sign-in", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "PHPSESSID=s3ss; path=/");
            res.set_content(R"({"login":"ok"})", "text/html; charset=utf-8");
        });
        m_server.route("/deep/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "deep=d33p; path=/deep");
            res.set_content("<html><body>deep</body></html>", "text/html; charset=utf-8");
        });
        // One reply deletes all three cookies set by the routes above, two by Max-Age=0 and one by
        // a past expiry date.
        m_server.route("/sign-out", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie",
                           "PHPSESSID=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/");
            res.set_header("Set-Cookie", "from_page=; Max-Age=0");
            res.set_header("Set-Cookie", "deep=gone; Max-Age=0");
            res.set_content("bye", "text/html; charset=utf-8");
        });
        // With no Domain or Path, this cookie is for this host only and is marked HttpOnly.
        m_server.route("/http-only", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "hid=h1dd3n; HttpOnly");
            res.set_content("ok", "text/html; charset=utf-8");
        });
        m_server.reply("/plain", "<html><body>plain</body></html>");
        m_server.reply("/deep/plain", "<html><body>deep plain</body></html>");
    }
    void TearDown() override { web::CookieStore::instance().clear(); }

public:
    std::string url(const std::string& path) const
    {
        // The host is "localhost" and not the server's own host text, so the cookies filed for the
        // browser and for requests name the same host.
        return "http://localhost:" + std::to_string(m_server.port()) + path;
    }

    bool load(QWebEngineView& view, const std::string& path)
    {
        return testsupport::load_page(view, QUrl(QString::fromStdString(url(path)))).has_value();
    }

    std::string cookie_sent_to(const std::string& path) const
    {
        const auto sent = m_server.requests_to(path);
        // Returns a placeholder when no request arrived, so a missing request is never mistaken
        // for an empty Cookie header.
        return sent.empty() ? "<no request>" : sent.back().cookie;
    }
    // The Cookie of a fresh load of /plain in `view`.
    std::string sent_after_load(QWebEngineView& view)
    {
        // The placeholder keeps a failed load from comparing equal to a real Cookie header.
        return load(view, "/plain") ? cookie_sent_to("/plain") : "<no load>";
    }

    testsupport::LocalServer m_server;
    QWebEngineProfile m_profile;
};

TEST_F(CookieMirrorTest, CookiesOfARequestGoWithThePagesOfItsHost)
{
    // This cookie is in the store before the mirror exists, yet it is expected at the page, so
    // constructing the mirror must carry over what the store already holds.
    web::CookieStore::instance().set_cookie("http://localhost/", "before", "b1");
    web::CookieMirror mirror(&m_profile);
    web::HttpRequest sign_in;
    sign_in.url = url("/sign-in");
    web::http_request(sign_in);
    QCoreApplication::processEvents();  // the store's change arrives queued

    QWebEngineView view;
    // The page uses m_profile, so its requests carry the mirrored cookies; the view owns the page.
    view.setPage(new QWebEnginePage(&m_profile, &view));
    ASSERT_TRUE(load(view, "/plain"));
    const std::string cookie = cookie_sent_to("/plain");
    EXPECT_NE(cookie.find("before=b1"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("PHPSESSID=s3ss"), std::string::npos) << cookie;
}

TEST_F(CookieMirrorTest, CookiesOfAPageGoWithRequests)
{
    web::CookieMirror mirror(&m_profile);
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    ASSERT_TRUE(load(view, "/page"));
    // The page's cookie arrives in the application store only after the browser reports it, so the
    // test polls before sending the request.
    ASSERT_TRUE(
        ui::wait_until([] { return !web::CookieStore::instance().all().empty(); }, 20, 5000));

    web::HttpRequest request;
    request.url = url("/plain");
    web::http_request(request);
    EXPECT_NE(cookie_sent_to("/plain").find("from_page=p4g3"), std::string::npos)
        << cookie_sent_to("/plain");
}

TEST_F(CookieMirrorTest, StoreRemovalsLeaveThePage)
{
    web::CookieMirror mirror(&m_profile);
    web::CookieStore::instance().set_cookie("http://localhost/", "gone", "1");
    web::CookieStore::instance().set_cookie("http://localhost/", "kept", "2");
    // Setting the value "deleted" removes the cookie, so only kept=2 reaches the page.
    web::CookieStore::instance().set_cookie("http://localhost/", "gone", "deleted");
    QCoreApplication::processEvents();

    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    ASSERT_TRUE(load(view, "/plain"));
    EXPECT_EQ(cookie_sent_to("/plain"), "kept=2");
}

TEST_F(CookieMirrorTest, CookiesAReplyDeletesLeaveThePagesToo)
{
    // removed collects the name of each cookie the browser reports as deleted from the profile.
    std::set<std::string> removed;
    QObject::connect(
        m_profile.cookieStore(), &QWebEngineCookieStore::cookieRemoved,
        [&removed](const QNetworkCookie& c) { removed.insert(c.name().toStdString()); });
    web::CookieMirror mirror(&m_profile);
    web::HttpRequest sign_in;
    sign_in.url = url("/sign-in");
    web::http_request(sign_in);
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    // The page's own cookies: one for the host, one for a path.
    ASSERT_TRUE(load(view, "/page"));
    ASSERT_TRUE(load(view, "/deep/page"));
    ASSERT_TRUE(load(view, "/deep/plain"));
    // Before sign-out, /deep/plain gets all three cookies, the /deep one included.
    const std::string before = cookie_sent_to("/deep/plain");
    for (const char* cookie : {"PHPSESSID=s3ss", "from_page=p4g3", "deep=d33p"})
        ASSERT_NE(before.find(cookie), std::string::npos) << before;
    ASSERT_TRUE(
        ui::wait_until([] { return web::CookieStore::instance().all().size() == 3u; }, 20, 5000));

    web::HttpRequest sign_out;
    sign_out.url = url("/sign-out");
    web::http_request(sign_out);
    // The sign-out reply empties the application store at once, but the browser's removals arrive
    // later, hence the wait below.
    EXPECT_TRUE(web::CookieStore::instance().all().empty());
    ASSERT_TRUE(ui::wait_until(
        [&] {
            return removed.count("PHPSESSID") && removed.count("from_page") &&
                   removed.count("deep");
        },
        20, 10000))
        << ::testing::PrintToString(removed);
    ASSERT_TRUE(load(view, "/deep/plain"));
    // After the removals, a fresh load sends no Cookie header value at all.
    EXPECT_EQ(cookie_sent_to("/deep/plain"), "");
}

// Waits until a page of the profile is sent `marker`, a cookie set in the jar
// after everything before it: by then the browser has had every earlier
// change of the jar and answered it.
bool settle(CookieMirrorTest& test, QWebEngineView& view, const std::string& marker)
{
    // The marker is set after every earlier change, so when a load carries it, the earlier changes
    // have reached the browser.
    web::CookieStore::instance().set_cookie("http://localhost/", marker, "1");
    return ui::wait_until(
        [&] {
            // Each poll pumps the event loop so that queued changes reach the profile before the
            // next load.
            QCoreApplication::processEvents();
            return test.sent_after_load(view).find(marker + "=1") != std::string::npos;
        },
        100, 20000);
}

TEST_F(CookieMirrorTest, TheBrowserNeverBringsBackWhatTheServerDeletedNorWidensAttributes)
{
    struct Case {
        const char* what;
        std::function<void(CookieMirrorTest&, QWebEngineView&)> run;
    };
    const Case cases[] = {
        {"a set and a delete before the queue runs leave no cookie, late echoes included",
         [](CookieMirrorTest& t, QWebEngineView& view) {
             // Three rounds of set then delete run before any event is processed. Neither the
             // store nor later requests may keep tok afterwards.
             for (int round = 0; round < 3; ++round) {
                 web::CookieStore::instance().set_cookie("http://localhost/", "tok", "v1");
                 web::CookieStore::instance().set_cookie("http://localhost/", "tok", "");
             }
             ASSERT_TRUE(settle(t, view, "mark1"));
             EXPECT_EQ(web::stored_cookies("localhost").find("tok="), std::string::npos);
             web::HttpRequest request;
             request.url = t.url("/plain");
             web::http_request(request);
             EXPECT_EQ(t.cookie_sent_to("/plain").find("tok="), std::string::npos)
                 << t.cookie_sent_to("/plain");
         }},
        {"a Secure cookie of an https page is never sent over http",
         [](CookieMirrorTest& t, QWebEngineView&) {
             // The cookie is set in the browser for an https address with Secure and HttpOnly,
             // then waited for in the application store.
             QNetworkCookie secure("sec", "s3cr3t");
             secure.setSecure(true);
             secure.setHttpOnly(true);
             t.m_profile.cookieStore()->setCookie(secure,
                                                  QUrl(QStringLiteral("https://localhost/")));
             ASSERT_TRUE(ui::wait_until(
                 [] {
                     for (const auto& c : web::CookieStore::instance().all())
                         if (c.key.name == "sec")
                             return true;
                     return false;
                 },
                 20, 5000));
             web::HttpRequest request;
             request.url = t.url("/plain");
             web::http_request(request);
             // A plain http request must not send it, while the store still hands it out for the
             // https address.
             EXPECT_EQ(t.cookie_sent_to("/plain").find("sec="), std::string::npos)
                 << t.cookie_sent_to("/plain");
             EXPECT_NE(
                 web::CookieStore::instance().cookies_for("https://localhost/").find("sec=s3cr3t"),
                 std::string::npos);
         }},
        {"a cookie the server marked HttpOnly is not readable by the page's scripts",
         [](CookieMirrorTest& t, QWebEngineView& view) {
             // The HttpOnly cookie arrives through a request, reaches the browser's own requests,
             // and must stay out of document.cookie.
             web::HttpRequest request;
             request.url = t.url("/http-only");
             web::http_request(request);
             ASSERT_TRUE(settle(t, view, "mark2"));
             EXPECT_NE(t.cookie_sent_to("/plain").find("hid=h1dd3n"), std::string::npos)
                 << t.cookie_sent_to("/plain");
             const auto seen =
                 testsupport::run_script(*view.page(), QStringLiteral("document.cookie"));
             ASSERT_TRUE(seen.has_value());
             EXPECT_EQ(seen->toString().indexOf(QLatin1String("hid=")), -1)
                 << seen->toString().toStdString();
         }},
    };
    // Each case starts with an empty store, a new view and mirror, and a first load of /plain.
    // Afterwards it deletes every browser cookie and pumps the loop, so the next case starts empty
    // on both sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web::CookieStore::instance().clear();
        QWebEngineView view;
        view.setPage(new QWebEnginePage(&m_profile, &view));
        web::CookieMirror mirror(&m_profile);
        ASSERT_TRUE(load(view, "/plain"));
        c.run(*this, view);
        m_profile.cookieStore()->deleteAllCookies();
        QCoreApplication::processEvents();
    }
}

TEST_F(CookieMirrorTest, DomainNamesBecomeDomainCookies)
{
    // domains records the domain the browser gives each added cookie, keyed by cookie name.
    std::map<std::string, QString> domains;  // cookie name -> browser domain
    QObject::connect(
        m_profile.cookieStore(), &QWebEngineCookieStore::cookieAdded,
        [&domains](const QNetworkCookie& c) { domains[c.name().toStdString()] = c.domain(); });
    web::CookieMirror mirror(&m_profile);
    // The profile's cookie store starts working with its first load.
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    // A page is loaded first because the profile's store works only after its first load, as noted
    // above.
    ASSERT_TRUE(load(view, "/plain"));

    // Filed as the request routine files a reply from www.demo.example.
    web::store_cookies("http://www.demo.example/a", "sid=1");
    // A reply filed under a host with a port becomes a host-only cookie for "localhost".
    web::store_cookies("http://localhost:81/a", "host_only=1");
    ASSERT_TRUE(ui::wait_until([&] { return domains.count("sid") && domains.count("host_only"); },
                               20, 5000));
    EXPECT_EQ(domains["sid"], QStringLiteral(".demo.example"));
    EXPECT_EQ(domains["host_only"], QStringLiteral("localhost"));
    // Nothing came back as a second store entry.
    EXPECT_EQ(web::CookieStore::instance().all().size(), 2u);
}

}  // namespace
