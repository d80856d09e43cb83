/*
 * Covers reading the platform list and fetching it from an account server. parse_platform_list
 * turns one JSON object into name and address pairs in the order the reply gives them.
 * load_platform_list fetches that object with a single GET and returns an empty list when stopped
 * or unreachable. The parse tests run as one parameterised suite over ParseCase rows. The server
 * tests use a LocalServer whose handler writes m_prefix before a fixed object, so a test sets
 * m_prefix before it makes its request.
 */
#include "client/workspaces/platform_list.h"

#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

using workspaces::Platform;

// One parse row: a label for people reading it, the raw reply text, and the pairs expected from
// it.
struct ParseCase {
    const char* label;
    std::string reply;
    std::vector<Platform> expected;
};

class ParsePlatformList : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsePlatformList, ReadsMembersInReplyOrder)
{
    EXPECT_EQ(workspaces::parse_platform_list(GetParam().reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ParsePlatformList,
    testing::Values(
        ParseCase{
            "order kept, not sorted",
            R"({"新浪博客":"http://blog.sina.com.cn","百度贴吧":"http://tieba.baidu.com","58同城":"http://58.com"})",
            {{"新浪博客", "http://blog.sina.com.cn"},
             {"百度贴吧", "http://tieba.baidu.com"},
             {"58同城", "http://58.com"}}},
        ParseCase{"escaped slashes and quotes inside the address",
                  R"({"a":"http:\/\/x.cn\/\"q\"","b":"\"http://y.cn\""})",
                  {{"a", "http://x.cn/q"}, {"b", "http://y.cn"}}},
        ParseCase{"repeated names are all kept", R"({"a":"1","a":"2"})", {{"a", "1"}, {"a", "2"}}},
        ParseCase{"non-string values as their JSON text without quotes",
                  R"({"n":12,"z":null,"o":{"k":"v"}})",
                  {{"n", "12"}, {"z", "null"}, {"o", "{k:v}"}}},
        ParseCase{"blanks around", " \n{\"a\":\"b\"}\n", {{"a", "b"}}},
        ParseCase{"empty object", "{}", {}}, ParseCase{"empty reply", "", {}},
        ParseCase{"html error page", "<html><body>502 Bad Gateway</body></html>", {}},
        ParseCase{"array, not an object", R"(["a","b"])", {}},
        ParseCase{"truncated", R"({"a":"http://x.cn","b":"ht)", {}},
        ParseCase{"trailing garbage", R"({"a":"b"} trailing)", {}}),
    [](const testing::TestParamInfo<ParseCase>& info) {
        // Test names come from the row index, because the labels contain blanks and commas, which
        // gtest does not allow in parameter names.
        return "case" + std::to_string(info.index);
    });

class PlatformServer : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler reads m_prefix when each request arrives, not when the route is set, so a
        // test can change it after SetUp.
        m_site.route("/index.php", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                m_prefix + R"({"一号平台":"http://one.example","二号平台":"http://two.example"})",
                "application/json; charset=utf-8");
        });
    }

    testsupport::LocalServer m_site;
    std::string m_prefix;  // written before the JSON (set before the request)
};

TEST_F(PlatformServer, LoadsTheListFromTheAccountServer)
{
    const auto platforms = workspaces::load_platform_list(m_site.base());
    const std::vector<Platform> expected = {{"一号平台", "http://one.example"},
                                            {"二号平台", "http://two.example"}};
    EXPECT_EQ(platforms, expected);
    // The load makes exactly one request, a GET with the fixed module and action query on
    // /index.php.
    const auto seen = m_site.log();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/index.php?m=Qunfa&a=index");
}

TEST_F(PlatformServer, AListAfterAByteOrderMarkIsRead)
{
    // These three bytes are a UTF-8 byte order mark, sent before the JSON text; the list must
    // still be read.
    m_prefix = "\xEF\xBB\xBF";
    const std::vector<Platform> expected = {{"一号平台", "http://one.example"},
                                            {"二号平台", "http://two.example"}};
    EXPECT_EQ(workspaces::load_platform_list(m_site.base()), expected);
}

TEST_F(PlatformServer, StoppedOrUnreachableGivesAnEmptyList)
{
    std::stop_source stopped;
    // The token is stopped before the call begins.
    stopped.request_stop();
    EXPECT_TRUE(workspaces::load_platform_list(m_site.base(), stopped.get_token()).empty());

    // With the site stopped, the same address gets no answer, and the result is again an empty
    // list.
    m_site.stop();
    EXPECT_TRUE(workspaces::load_platform_list(m_site.base()).empty());
}

}  // namespace
