// Every role of varnel-sim answers the requests the client makes, through the
// client's own request routines, and logs them.

#include "client/web/cookies.h"
#include "client/web/http.h"
#include "support/sim_suite.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using testsupport::SimProcess;

constexpr const char* demo_auth = "7c9e2f41b6a8d3e05f1a9c4b2d7e6f38";  // fixtures/customer.ini
constexpr const char* keyword_utf8 = "%E5%9B%AD%E6%9E%97%E7%BB%BF%E5%8C%96";  // 园林绿化

// How a case reads its reply. Text goes through http_request_text and bytes through http_request,
// for replies checked by binary headers. Page goes through fetch_page, whose request the log must
// show as a GET.
enum class Via { text, bytes, page };

// One row per request the client makes. The target and the expected part are functions of the
// running SimProcess because some of them hold the host and port of another role, known only once
// it has started.
struct RoleCase {
    const char* name;
    const char* role;
    const char* method;
    std::function<std::string(const SimProcess&)> target;
    // Empty for the GET rows; the logged body must equal it exactly.
    const char* body;
    Via via;
    std::function<std::string(const SimProcess&)> expected;  // a part of the reply
};

// Gives the lambdas that return a literal a std::string result, the same type as the lambdas that
// build a string from hosts.
std::string fixed(const char* text)
{
    return text;
}

// Parameterised by RoleCase on top of SimSuiteOf, which supplies the `sim` the test reads.
class SimRoles : public testsupport::SimSuiteOf<::testing::TestWithParam<RoleCase>> {};

// Two rows send the method as lowercase "get"; the test expects the log to show "GET" for them.
const RoleCase role_cases[] = {
    {"SignIn", "account_server", "POST",
     [](auto&) { return fixed("/index.php?g=User&m=Login&a=clientlogin"); },
     "username=demo&password=p&w=d&verifyCode=647&rand=17", Via::text,
     [](auto&) { return fixed(R"("alert":"登录成功！","login":"ok")"); }},
    {"RegistrationPage", "account_server", "GET",
     [](auto&) { return fixed("/index.php?g=User&m=Register&a=index"); }, "", Via::text,
     [](auto&) { return fixed("注册新账号"); }},
    {"AccountNews", "account_server", "GET", [](auto&) { return fixed("/index.php/clientnews/"); },
     "", Via::text, [](auto&) { return fixed("最新通知"); }},
    {"AccountSeoPane", "account_server", "GET",
     [](auto&) { return fixed("/index.php/clientseo/"); }, "", Via::text,
     [](auto&) { return fixed("SEO 学堂"); }},
    {"QrCode", "account_server", "GET",
     [](const SimProcess& s) { return "/erweima.php?u=" + s.host("customer_site"); }, "",
     Via::bytes, [](auto&) { return std::string("\x89PNG\r\n\x1a\n", 8); }},
    {"PlatformList", "account_server", "GET",
     [](auto&) { return fixed("/index.php?m=Qunfa&a=index"); }, "", Via::text,
     [](auto&) { return fixed(R"({"百度贴吧":"http://tieba.baidu.com/")"); }},
    {"ServiceStatus", "service_site", "GET", [](auto&) { return fixed("/client_status.php"); }, "",
     Via::text, [](auto&) { return fixed("1"); }},
    {"VersionManifest", "service_site", "GET", [](auto&) { return fixed("/Download/"); }, "",
     Via::text,
     [](const SimProcess& s) {
         // The expected reply holds the downloads role's host with JSON-escaped slashes, written
         // as `\/`, as the reply carries it.
         return R"({"version":"V3.0.6","softurl":"http:\/\/)" + s.host("downloads") +
                R"(\/Download\/varnel_V3.0.6.zip")";
     }},
    {"ServiceNews", "service_site", "GET", [](auto&) { return fixed("/index.php/clientnews/"); },
     "", Via::text, [](auto&) { return fixed("服务动态"); }},
    {"ServiceSeoPane", "service_site", "GET", [](auto&) { return fixed("/index.php/clientseo/"); },
     "", Via::text, [](auto&) { return fixed("信息发布小贴士"); }},
    {"ClientInformation", "customer_site", "GET",
     [](auto&) {
         // The auth value is the one in the customer fixture; any other value would not match it.
         return std::string("/index.php?g=User&m=Login&a=sendclientinfo&username=demo&auth=") +
                demo_auth + "&rand=42";
     },
     "", Via::text,
     [](const SimProcess& s) {
         return R"({"site_url":"http:\/\/)" + s.host("customer_site") + R"(","stat_key":"qh2024")";
     }},
    {"SignOut", "customer_site", "get",
     [](auto&) { return fixed("/index.php?g=Admin&m=Login&a=logout"); }, "", Via::text,
     [](auto&) { return fixed("您已安全退出"); }},
    {"CustomerHome", "customer_site", "GET", [](auto&) { return fixed("/"); }, "", Via::text,
     [](auto&) { return fixed("江南青禾园林绿化工程有限公司"); }},
    {"SiteOverview", "aizhan", "GET",
     [](const SimProcess& s) { return "/siteall/" + s.host("customer_site") + "/"; }, "", Via::text,
     [](const SimProcess& s) {
         // The overview page must link a Baidu "site:" query for the customer's host, followed by
         // its count.
         return "http://" + s.host("baidu") + "/s?wd=site:" + s.host("customer_site") +
                R"(" target="_blank">1,286<)";
     }},
    {"Backlinks", "aizhan", "GET",
     [](const SimProcess& s) {
         // The rn and cc values are passed as they stand; the logged target must match them
         // character for character.
         return "/ajaxAction/backlink1.php?domain=" + s.host("customer_site") +
                "&rn=1718086400&cc=5d41402abc4b2a76b9719d911017c592";
     },
     "", Via::text, [](auto&) { return fixed(R"({"count":2341,)"); }},
    {"Whois", "aizhan_whois", "GET",
     [](const SimProcess& s) {
         return "/index.php?r=site/searchDomain&_=1718086400123&s=" + s.host("customer_site") +
                "&ajax=yes&update=false&field=base";
     },
     "", Via::text, [](auto&) { return fixed("创建时间.....................: 2009-03-18<"); }},
    {"BaiduResults", "baidu", "GET",
     [](auto&) {
         return std::string("/s?wd=") + keyword_utf8 +
                "&ie=utf-8&f=8&rsv_bp=1&rsv_idx=1&tn=baidu&rsv_pq=7b3c91e4a5c2f2d8&RN=100";
     },
     "", Via::page,
     [](const SimProcess& s) {
         return R"(<span class="g">)" + s.host("customer_site") + "/product/&nbsp;";
     }},
    {"BaiduHome", "baidu_home", "get", [](auto&) { return fixed("/"); }, "", Via::text,
     [](auto&) { return fixed("百度一下，你就知道"); }},
    {"So360FirstPage", "so360", "GET",
     [](auto&) { return std::string("/s?ie=utf-8&shb=1&src=360sou_newhome&q=") + keyword_utf8; },
     "", Via::text,
     [](const SimProcess& s) {
         return R"(<h3 class="res-title "><a href="http://)" + s.host("customer_site") +
                "/product/";
     }},
    {"So360OpenedPage", "so360_results", "GET",
     [](auto&) {
         return std::string("/s?q=") + keyword_utf8 +
                "&pn=1&j=0&ls=0&src=srp_paging&fr=360sou_newhome&psid=";
     },
     "", Via::text, [](auto&) { return fixed(R"( name="psid" value=")"); }},
    {"SogouResults", "sogou", "GET",
     [](auto&) {
         return std::string("/tx?query=") + keyword_utf8 +
                "&fieldtitle=&fieldcontent=&fieldstripurl=&bstype=&ie=utf8&sitequery=&located=0"
                "&tro=off&filetype=&num=100";
     },
     "", Via::page, [](auto&) { return fixed("<!--RANK:4--><div class=\"ft\""); }},
    {"StatisticsPage", "stat", "GET",
     [](auto&) { return fixed("/stat.php?id=1280436&web_id=1280436"); }, "", Via::text,
     [](auto&) {
         return fixed(R"(<input type="image" src="/images/view_data.svg" title="查看数据")");
     }},
    {"UpdatePackage", "downloads", "GET",
     [](auto&) { return fixed("/Download/varnel_V3.1.0.zip"); }, "", Via::bytes,
     [](auto&) { return std::string("PK\x03\x04", 4); }},
};

// Each case makes exactly one request and then checks both the reply and the single log entry the
// simulator recorded for it.
TEST_P(SimRoles, AnswersTheClientsRequestAndLogsIt)
{
    const RoleCase& c = GetParam();
    ASSERT_TRUE(sim->ok()) << sim->error();
    // The cookie store is one instance shared by all cases. It is cleared so no cookie from an
    // earlier case goes out with this request.
    web::CookieStore::instance().clear();
    // Clearing the log first lets the check below expect exactly one entry.
    sim->clear_log();
    // The target is kept apart from the URL because the log records the path and query, not the
    // host.
    const std::string target = c.target(*sim);
    const std::string url = sim->url(c.role) + target;

    std::string reply;
    if (c.via == Via::page) {
        reply = web::fetch_page(url);
    } else {
        web::HttpRequest request;
        request.url = url;
        request.method = c.method;
        request.body = c.body;
        // Only the text and bytes routes expose a status to check; fetch_page returns just the
        // page.
        reply = c.via == Via::text ? web::http_request_text(request) : web::http_request(request);
        EXPECT_EQ(request.status, 200);
    }
    // On failure the message shows the first 400 characters of the reply.
    EXPECT_NE(reply.find(c.expected(*sim)), std::string::npos) << reply.substr(0, 400);

    const auto entries = sim->log();
    // Exactly one entry: a redirect or any second request would show up here as more.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].role, c.role);
    // The expected method is GET for the page route, GET for a row that sent "get", and otherwise
    // the method as sent.
    EXPECT_EQ(entries[0].method, c.via == Via::page               ? "GET"
                                 : std::string(c.method) == "get" ? "GET"
                                                                  : c.method);
    EXPECT_EQ(entries[0].target, target);
    EXPECT_EQ(entries[0].body, c.body);
}

// Each test is named after its row, for example
// EveryRole/SimRoles.AnswersTheClientsRequestAndLogsIt/SignIn.
INSTANTIATE_TEST_SUITE_P(EveryRole, SimRoles, ::testing::ValuesIn(role_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A role that the simulator lists but no row of the table uses fails here.
TEST(SimRolesCoverage, EveryRoleOfTheSimulatorHasACase)
{
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    std::set<std::string> covered;
    for (const RoleCase& c : role_cases)
        covered.insert(c.role);
    const auto roles = sim.roles();
    // The simulator must list 12 roles.
    EXPECT_EQ(roles.size(), 12u);
    for (const std::string& role : roles)
        EXPECT_TRUE(covered.count(role)) << role << " has no request in the table";
}

}  // namespace
