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
        m_server.route("/sign-out", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie",
                           "PHPSESSID=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/");
            res.set_header("Set-Cookie", "from_page=; Max-Age=0");
            res.set_header("Set-Cookie", "deep=gone; Max-Age=0");
            res.set_content("bye", "text/html; charset=utf-8");
        });
        m_server.reply("/plain", "<html><body>plain</body></html>");
        m_server.reply("/deep/plain", "<html><body>deep plain</body></html>");
    }
    void TearDown() override { web::CookieStore::instance().clear(); }

    std::string url(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(m_server.port()) + path;
    }

    bool load(QWebEngineView& view, const std::string& path)
    {
        return testsupport::load_page(view, QUrl(QString::fromStdString(url(path)))).has_value();
    }

    std::string cookie_sent_to(const std::string& path) const
    {
        const auto sent = m_server.requests_to(path);
        return sent.empty() ? "<no request>" : sent.back().cookie;
    }

    testsupport::LocalServer m_server;
    QWebEngineProfile m_profile;
};

TEST_F(CookieMirrorTest, CookiesOfARequestGoWithThePagesOfItsHost)
{
    web::CookieStore::instance().set_cookie("http://localhost/", "before", "b1");
    web::CookieMirror mirror(&m_profile);
    web::HttpRequest sign_in;
    sign_in.url = url("/sign-in");
    web::http_request(sign_in);
    QCoreApplication::processEvents();  // the store's change arrives queued

    QWebEngineView view;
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
    web::CookieStore::instance().set_cookie("http://localhost/", "gone", "deleted");
    QCoreApplication::processEvents();

    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    ASSERT_TRUE(load(view, "/plain"));
    EXPECT_EQ(cookie_sent_to("/plain"), "kept=2");
}

TEST_F(CookieMirrorTest, CookiesAReplyDeletesLeaveThePagesToo)
{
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
    const std::string before = cookie_sent_to("/deep/plain");
    for (const char* cookie : {"PHPSESSID=s3ss", "from_page=p4g3", "deep=d33p"})
        ASSERT_NE(before.find(cookie), std::string::npos) << before;
    ASSERT_TRUE(
        ui::wait_until([] { return web::CookieStore::instance().all().size() == 3u; }, 20, 5000));

    web::HttpRequest sign_out;
    sign_out.url = url("/sign-out");
    web::http_request(sign_out);
    EXPECT_TRUE(web::CookieStore::instance().all().empty());
    ASSERT_TRUE(ui::wait_until(
        [&] {
            return removed.count("PHPSESSID") && removed.count("from_page") &&
                   removed.count("deep");
        },
        20, 10000))
        << ::testing::PrintToString(removed);
    ASSERT_TRUE(load(view, "/deep/plain"));
    EXPECT_EQ(cookie_sent_to("/deep/plain"), "");
}

TEST_F(CookieMirrorTest, DomainNamesBecomeDomainCookies)
{
    std::map<std::string, QString> domains;  // cookie name -> browser domain
    QObject::connect(
        m_profile.cookieStore(), &QWebEngineCookieStore::cookieAdded,
        [&domains](const QNetworkCookie& c) { domains[c.name().toStdString()] = c.domain(); });
    web::CookieMirror mirror(&m_profile);
    // The profile's cookie store starts working with its first load.
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&m_profile, &view));
    ASSERT_TRUE(load(view, "/plain"));

    // Filed as the request routine files a reply from www.demo.example.
    web::store_cookies(web::cookie_domain("http://www.demo.example/a", true, false), "sid=1");
    web::store_cookies(web::cookie_domain("http://localhost:81/a", true, false), "host_only=1");
    ASSERT_TRUE(ui::wait_until([&] { return domains.size() >= 2; }, 20, 5000));
    EXPECT_EQ(domains["sid"], QStringLiteral(".demo.example"));
    EXPECT_EQ(domains["host_only"], QStringLiteral("localhost"));
    // Nothing came back as a second store entry.
    EXPECT_EQ(web::CookieStore::instance().all().size(), 2u);
}

}  // namespace
