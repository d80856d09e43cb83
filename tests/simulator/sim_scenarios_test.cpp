// The failure modes switched at /__scenario, each seen through the request
// the client makes.

#include "client/web/http.h"
#include "support/sim_suite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace {

using Params = std::map<std::string, std::string>;

// A fixture on top of SimSuite that shares one `sim` across its tests and adds a request helper.
class SimScenarios : public testsupport::SimSuite {
protected:
    // Sends GET when the body is empty and POST otherwise, and returns the reply as text. For
    // example, fetch("service_site", "/client_status.php") is a GET. The HTTP status is written
    // through `status` only when a pointer is given.
    static std::string fetch(const std::string& role, const std::string& target,
                             const std::string& body = {}, long* status = nullptr)
    {
        web::HttpRequest request;
        request.url = sim->url(role) + target;
        request.method = body.empty() ? "GET" : "POST";
        request.body = body;
        std::string reply = web::http_request_text(request);
        if (status)
            *status = request.status;
        return reply;
    }
};

const char* const sign_in = "/index.php?g=User&m=Login&a=clientlogin";
const char* const sign_in_body = "username=demo&password=pw&verifyCode=647&rand=3";

// A scenario is switched on for `role`, while the request goes to `request_role`. These can
// differ, as in the last row, where the scenario is on baidu but sogou is asked.
struct ScenarioCase {
    const char* label;
    const char* name;
    const char* role;  // scope of the scenario; empty: every role
    // Passed with the scenario; for example, {"alert", "账号已过期"} replaces the alert text in the
    // refused sign-in.
    Params params;
    const char* request_role;
    std::string target;
    std::string body;
    std::string present;  // in the reply
    // Usually a mark of the normal reply, so the check proves the scenario replaced it rather than
    // merely adding to it.
    std::string absent;   // not in the reply
};

TEST_F(SimScenarios, EachScenarioChangesWhatTheClientReads)
{
    const std::string site = "/siteall/" + sim->host("customer_site") + "/";
    const std::string whois =
        "/index.php?r=site/searchDomain&_=1718086400123&s=" + sim->host("customer_site") +
        "&ajax=yes&update=false&field=base";
    // clang-format off
    const ScenarioCase cases[] = {
        {"refused sign-in", "login_refused", "account_server", {}, "account_server", sign_in,
         sign_in_body, R"({"alert":"用户名或密码错误！","login":"no"})", R"("login":"ok")"},
        {"refused with an alert of our own", "login_refused", "", {{"alert", "账号已过期"}},
         "account_server", sign_in, sign_in_body, R"("alert":"账号已过期")", "userid"},
        {"status other than 1", "status_not_1", "service_site", {}, "service_site",
         "/client_status.php", "", "0", "1"},
        {"status with a line break", "status_not_1", "", {{"text", "1\n"}}, "service_site",
         "/client_status.php", "", "1\n", "0"},
        {"newer version", "newer_version", "", {}, "service_site", "/Download/", "",
         R"("version":"V3.1.0")", "V3.0.6"},
        {"older version", "newer_version", "", {{"version", "V3.0.5"}}, "service_site", "/Download/",
         "", R"("version":"V3.0.5")", "V3.0.6"},
        {"sign-in not JSON", "not_json", "account_server", {}, "account_server", sign_in,
         sign_in_body, "502 Bad Gateway", "{"},
        {"client information not JSON", "not_json", "customer_site", {}, "customer_site",
         "/index.php?g=User&m=Login&a=sendclientinfo&username=demo&auth=x&rand=1", "",
         "502 Bad Gateway", "{"},
        {"customer fields", "customer", "", {{"web_type", "4"}, {"web_url", "http://site.example"}},
         "account_server", sign_in, sign_in_body, R"("web_url":"http://site.example","web_name")",
         R"("web_type":"2")"},
        {"overview without markers", "no_markers", "aizhan", {}, "aizhan", site, "",
         "访问过于频繁", "出站链接："},
        {"overview without the Baidu link", "no_baidu_link", "", {}, "aizhan", site, "",
         "/web?query=site:", "/s?wd=site:"},
        {"overview values", "site", "", {{"outbound_links", "0"}}, "aizhan", site, "",
         "出站链接：0个", "出站链接：12个"},
        {"whois without markers", "no_markers", "aizhan_whois", {}, "aizhan_whois", whois, "",
         "暂无", "创建时间"},
        {"whois date in another form", "whois_bad_date", "", {}, "aizhan_whois", whois, "",
         "创建时间.....................: 2009年03月18日<", "2009-03-18"},
        {"Baidu captcha", "no_markers", "baidu", {}, "baidu", "/s?wd=%61&RN=100", "", "百度安全验证",
         "result c-container"},
        {"360 captcha", "no_markers", "so360", {}, "so360", "/s?ie=utf-8&q=%61", "", "安全验证",
         "res-title"},
        {"Sogou captcha", "no_markers", "sogou", {}, "sogou", "/tx?query=%61&num=100", "",
         "异常访问", "<!-- z -->"},
        {"captive portal instead of Baidu", "no_markers", "baidu_home", {}, "baidu_home", "/", "",
         "网络认证", "百度一下，你就知道"},
        {"statistics page closed", "no_markers", "stat", {}, "stat", "/stat.php?id=1", "", "暂不公开",
         "password"},
        {"statistics page, password by id only", "stat_variant", "", {{"variant", "id_only"}}, "stat",
         "/stat.php?id=1", "", R"(<input type="password" id="password" name="view_pwd")",
         R"(name="password")"},
        {"statistics page with a number field", "stat_variant", "", {{"variant", "number"}}, "stat",
         "/stat.php?id=1", "", R"(name="number")", "view_pwd"},
        {"a failing request", "fail_times", "service_site", {}, "service_site",
         "/client_status.php", "", "503 Service Temporarily Unavailable", "<body>1"},
        {"another role untouched", "no_markers", "baidu", {}, "sogou", "/tx?query=%61&num=100", "",
         "<!-- z -->", "异常访问"},
    };
    // clang-format on
    for (const ScenarioCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Resetting before each row keeps a scenario from the previous row out of this one.
        ASSERT_TRUE(sim->reset_scenarios());
        ASSERT_TRUE(sim->set_scenario(c.name, c.role, c.params));
        const std::string reply = fetch(c.request_role, c.target, c.body);
        // Both checks print the first 300 characters of the reply on failure.
        EXPECT_NE(reply.find(c.present), std::string::npos) << reply.substr(0, 300);
        EXPECT_EQ(reply.find(c.absent), std::string::npos) << reply.substr(0, 300);
    }
}

TEST_F(SimScenarios, ResetRestoresTheNormalReplies)
{
    // Two names joined by a comma with no role switch both scenarios at once for every role.
    ASSERT_TRUE(sim->set_scenario("status_not_1,newer_version"));
    EXPECT_EQ(fetch("service_site", "/client_status.php"), "0");
    EXPECT_NE(fetch("service_site", "/Download/").find("V3.1.0"), std::string::npos);
    ASSERT_TRUE(sim->reset_scenarios());
    EXPECT_EQ(fetch("service_site", "/client_status.php"), "1");
    EXPECT_NE(fetch("service_site", "/Download/").find("V3.0.6"), std::string::npos);
}

TEST_F(SimScenarios, CountedFailuresRunOut)
{
    // With count 2, the first two requests get 503 and every later one gets 200, as the loop
    // checks.
    ASSERT_TRUE(sim->set_scenario("fail_times", "aizhan_whois", {{"count", "2"}}));
    const std::string target = "/index.php?r=site/searchDomain&s=a.example";
    long status = 0;
    for (long expected : {503L, 503L, 200L, 200L}) {
        fetch("aizhan_whois", target, {}, &status);
        EXPECT_EQ(status, expected);
    }
}

TEST_F(SimScenarios, UnknownScenariosAndRolesAreRefused)
{
    // A misspelled scenario and an unknown role are both refused. The same scenario on a known
    // role is accepted, which shows the refusals come from the names.
    EXPECT_FALSE(sim->set_scenario("stal"));
    EXPECT_FALSE(sim->set_scenario("stall", "bing"));
    EXPECT_TRUE(sim->set_scenario("stall", "baidu"));
}

// Switched on for every role, the engines' latency holds only the engines'
// replies: each engine's page is still on its way when the service site
// has long answered.
TEST_F(SimScenarios, EngineLatencyHoldsTheEnginesRepliesOnly)
{
    // Switched on for every role, since the role is empty, with a 60 s delay that no check in this
    // test waits out.
    ASSERT_TRUE(sim->set_scenario("engine_latency", {}, {{"ms", "60000"}}));
    const std::pair<const char*, const char*> engines[] = {{"baidu", "/s?wd=%61&RN=100"},
                                                           {"so360", "/s?ie=utf-8&q=%61"},
                                                           {"sogou", "/tx?query=%61&num=100"}};
    for (const auto& [role, target] : engines) {
        SCOPED_TRACE(role);
        sim->clear_log();
        // Set only when a status came back, that is, when the engine actually answered.
        std::atomic<bool> answered = false;
        std::stop_source give_up;
        // Role and target are copied into strings; the rest, including give_up and answered, is
        // captured by reference.
        std::thread engine([&, role = std::string(role), target = std::string(target)] {
            web::HttpRequest request;
            request.url = sim->url(role) + target;
            // The stop token lets the test abandon the request instead of waiting out the 60 s.
            request.stop = give_up.get_token();
            web::http_request(request);
            answered = request.status != 0;
        });
        // Waiting for the log entry makes sure the engine request has arrived before the service
        // site is asked.
        ASSERT_EQ(sim->wait_for_log(role, 1).size(), 1u);
        EXPECT_EQ(fetch("service_site", "/client_status.php"), "1");
        // Checked both before and after giving up: the abandoned request must end without any
        // status.
        EXPECT_FALSE(answered);
        give_up.request_stop();
        // Joined within the same iteration, because the thread refers to this iteration's give_up
        // and answered.
        engine.join();
        EXPECT_FALSE(answered);
    }
}

TEST_F(SimScenarios, TheQrCodeCanBeSomethingElseThanAnImage)
{
    web::HttpRequest request;
    request.url = sim->url("account_server") + "/erweima.php?u=" + sim->host("customer_site");
    // rfind at position 0 tests whether the reply starts with the PNG signature.
    EXPECT_EQ(web::http_request(request).rfind("\x89PNG", 0), 0u);
    ASSERT_TRUE(sim->set_scenario("not_image", "account_server"));
    web::HttpRequest again = request;
    EXPECT_NE(web::http_request(again).rfind("\x89PNG", 0), 0u);
}

}  // namespace
