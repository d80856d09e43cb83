/*
 * Unit tests of the address builders: each one gets a base address and is checked against the full
 * URL it returns, including edge cases for out-of-range tabs, percent-encoding and statistics
 * addresses without a scheme.
 */
#include "client/workspaces/workspace_addresses.h"

#include <gtest/gtest.h>

namespace {

using namespace workspaces;

TEST(WorkspaceAddresses, ContentTabsAppendTheirPathToSiteUrlAsItIs)
{
    // A port and no trailing slash: each tab path is appended to the site URL as it is.
    const std::string site = "http://shop.example:8080";
    const struct {
        int tab;
        std::string expected;
    } cases[] = {
        {0, site + "/index.php?g=Admin&m=Category&menuid=17"},
        {1, site + "/index.php?g=Admin&m=Article&menuid=20"},
        {2, site + "/index.php?g=Admin&m=Product&menuid=22"},
        {3, site + "/index.php?g=Admin&m=Picture&menuid=26"},
        {4, site + "/index.php?g=Admin&m=Download&menuid=27"},
        {5, site + "/index.php?g=Admin&m=Feedback&a=index&menuid=49"},
        {6, site + "/index.php?g=Admin&m=Guestbook&a=index&menuid=55"},
        {-1, ""},
        {7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(content_tab_url(site, c.tab), c.expected);
    }
}

TEST(WorkspaceAddresses, TabTitlesArePaddedWithThreeSpaces)
{
    // Each title has three spaces on both sides.
    EXPECT_STREQ(kContentTabTitles[1], "   文章管理   ");
    EXPECT_STREQ(kContentTabTitles[6], "   留言管理   ");
}

TEST(WorkspaceAddresses, PageAddresses)
{
    EXPECT_EQ(order_query_url("http://s"), "http://s/index.php?g=Admin&m=Order&a=index&menuid=58");
    EXPECT_EQ(regional_marketing_url("http://s", "a1b2"),
              "http://s/index.php?g=Admin&m=Extarea&a=index&menuid=87&auth=a1b2");
    EXPECT_EQ(qr_code_url("http://acc:81", "www.shop.cn"),
              "http://acc:81/erweima.php?u=www.shop.cn");
    // The whole site address is percent-encoded as the query value: ':' becomes %3A, '/' %2F, '?'
    // %3F, '=' %3D, '&' %26, '#' %23.
    EXPECT_EQ(qr_code_url("http://acc:81", "http://www.shop.cn/?a=1&b=2#top"),
              "http://acc:81/erweima.php?u=http%3A%2F%2Fwww.shop.cn%2F%3Fa%3D1%26b%3D2%23top");
    EXPECT_EQ(platform_list_url("http://acc"), "http://acc/index.php?m=Qunfa&a=index");
    EXPECT_EQ(seo_page_url("http://svc"), "http://svc/index.php/clientseo/");
    EXPECT_EQ(connectivity_test_url("http://bd:9"), "http://bd:9/");
}

TEST(WorkspaceAddresses, StatisticsPageWithoutASchemeIsAnHttpAddress)
{
    const struct {
        const char* stat_cnzz;
        const char* url;
    } cases[] = {
        {"http://tongji.example.cn/stat.php?id=1", "http://tongji.example.cn/stat.php?id=1"},
        {"https://tongji.example.cn/stat.php?id=1", "https://tongji.example.cn/stat.php?id=1"},
        {"HTTP://Tongji.example.cn/", "HTTP://Tongji.example.cn/"},
        {"tongji.example.cn/stat.php?id=1", "http://tongji.example.cn/stat.php?id=1"},
        {"127.0.0.1:8080/stat.php", "http://127.0.0.1:8080/stat.php"},
        {"tongji.example.cn/go?to=http://x.cn", "http://tongji.example.cn/go?to=http://x.cn"},
        {"  tongji.example.cn  ", "http://tongji.example.cn"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat_cnzz);
        EXPECT_EQ(workspaces::statistics_page_url(c.stat_cnzz), c.url);
    }
}

}  // namespace
