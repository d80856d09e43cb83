/*
 * Tests three account requests against a local server: the status check that may set a session's
 * service base, the update check that sorts a download manifest into an outcome, and sign-out,
 * which clears part of an account record and sends a logout request. Each test sets the server's
 * reply for a path before calling the function under test, then checks the return value, the
 * session state or the requests the server recorded. The tests for a site that is down build their
 * own session or address on a closed loopback host, so the connection fails.
 */
#include "client/account/account_record.h"
#include "client/account/account_session.h"
#include "client/account/service_status.h"
#include "client/account/sign_out.h"
#include "client/account/update_check.h"

#include "support/local_server.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

namespace {

using namespace account;

class ServiceRequests : public ::testing::Test {
protected:
    // A fresh session is built for each test, after its endpoints name the local server, because
    // the session takes the endpoints when it is constructed.
    void SetUp() override
    {
        web::Endpoints endpoints;
        endpoints.service_site = m_server.host();
        m_session = std::make_unique<AccountSession>(endpoints);
    }
    testsupport::LocalServer m_server;
    std::unique_ptr<AccountSession> m_session;
};

TEST_F(ServiceRequests, OnlyAStatusOfExactlyOneSetsTheBase)
{
    // Each case pairs a status reply body with whether status_check should accept it and set the
    // base.
    struct Case {
        const char* reply;
        bool sets;
    };
    // One leading byte-order mark is not part of the text; a second one is.
    // clang-format off
    const Case cases[] = {{"1\n", false}, {"0", false}, {"", false}, {" 1", false},
                          {"ok", false},  {"11", false}, {"\xEF\xBB\xBF\xEF\xBB\xBF" "1", false},
                          {"\xEF\xBB\xBF" "1", true}, {"1", true}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_server.reply("/client_status.php", c.reply);
        // The accepted replies come last in the table on purpose: once a base is set it stays, so
        // a refused reply listed after an accepted one would find the base already set.
        EXPECT_EQ(status_check(*m_session), c.sets);
        EXPECT_EQ(m_session->service_base(), c.sets ? "http://" + m_server.host() : "");
    }
    // Once set, later replies do not undo it.
    for (const char* reply : {"0", ""}) {
        m_server.reply("/client_status.php", reply);
        EXPECT_FALSE(status_check(*m_session));
        EXPECT_EQ(m_session->service_base(), "http://" + m_server.host());
    }
    // Only the first recorded status request is checked for its method; every request in the loops
    // went to the same path.
    EXPECT_EQ(m_server.requests_to("/client_status.php").front().method, "GET");
}

// A status check that cannot connect reports false and leaves the base empty rather than failing
// the session.
TEST_F(ServiceRequests, StatusWithTheSiteDownLeavesTheBase)
{
    web::Endpoints endpoints;
    endpoints.service_site = testsupport::closed_loopback_host();
    AccountSession session(endpoints);
    EXPECT_FALSE(status_check(session));
    EXPECT_EQ(session.service_base(), "");
}

TEST_F(ServiceRequests, UpdateCheckOutcomes)
{
    // check_for_update takes a full base address, so the scheme is added to the host here.
    const std::string base = "http://" + m_server.host();
    struct Case {
        const char* manifest;
        UpdateOutcome outcome;
    };
    // Rows that carry a version and a bad softurl all give NoUsablePackage; rows without a
    // version, or whose reply is not JSON, give Failed.
    const Case cases[] = {
        {R"({"version":"v3.0.6","softurl":"http://dl.example/v.zip"})", UpdateOutcome::UpToDate},
        {R"({"version":"V3.0.5","softurl":"http://dl.example/v.zip"})",
         UpdateOutcome::UpdaterNeeded},
        // Addresses the updater would refuse: the client keeps running.
        {R"({"version":"V3.1.0","softurl":""})", UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0"})", UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0","softurl":"https://dl.example/v.zip"})",
         UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0","softurl":"HTTP://dl.example/v.zip"})",
         UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0","softurl":" http://dl.example/v.zip"})",
         UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0","softurl":"http://dl.example/v<#>2.zip"})",
         UpdateOutcome::NoUsablePackage},
        {R"({"version":"V3.1.0","softurl":"http://dl.example/v.rar"})",
         UpdateOutcome::NoUsablePackage},
        {R"({"softurl":"http://dl.example/v.zip"})", UpdateOutcome::Failed},
        {"<html>not here</html>", UpdateOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        m_server.reply("/Download/", c.manifest);
        EXPECT_EQ(check_for_update(base, "/opt/varnel").outcome, c.outcome);
    }
    // A server that refuses the connection also gives Failed.
    EXPECT_EQ(
        check_for_update("http://" + testsupport::closed_loopback_host(), "/opt/varnel").outcome,
        UpdateOutcome::Failed);
}

// clear_signed_out_fields empties exactly ten fields: userid, username, web_name, web_url,
// web_type, both dates, auth, seo_keywords and stat_cnzz. The other seven fields keep their
// values, site_url among them.
TEST_F(ServiceRequests, SignOutClearsTenFieldsAndLogsOut)
{
    // clang-format off
    AccountRecord r{"1024", "zhang", "云端", "demo.example", "标准版", "2024-01-01", "2024-12-31",
                    "a1", "http://" + m_server.host(), "建站", "desc", "logo.png", "深圳",
                    "南山", "http://stat.example", "key", "info@demo.example"};
    // clang-format on
    clear_signed_out_fields(r);
    // clang-format off
    const AccountRecord expected{"", "", "", "", "", "", "", "", "http://" + m_server.host(), "",
                                 "desc", "logo.png", "深圳", "南山", "", "key",
                                 "info@demo.example"};
    // clang-format on
    EXPECT_EQ(std::tie(r.userid, r.username, r.web_name, r.web_url, r.web_type, r.web_starttime,
                       r.web_endtime, r.auth, r.site_url, r.seo_keywords, r.seo_description, r.logo,
                       r.seo_area, r.seo_extarea, r.stat_cnzz, r.stat_key, r.site_email),
              std::tie(expected.userid, expected.username, expected.web_name, expected.web_url,
                       expected.web_type, expected.web_starttime, expected.web_endtime,
                       expected.auth, expected.site_url, expected.seo_keywords,
                       expected.seo_description, expected.logo, expected.seo_area,
                       expected.seo_extarea, expected.stat_cnzz, expected.stat_key,
                       expected.site_email));

    // site_url survives the clear, so the logout can be sent to it afterwards.
    send_logout(r.site_url);
    const auto sent = m_server.requests_to("/index.php");
    // This is an ASSERT so that sent[0] is never read from an empty list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/index.php?g=Admin&m=Login&a=logout");
}

}  // namespace
