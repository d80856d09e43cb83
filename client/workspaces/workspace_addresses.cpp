#include "client/workspaces/workspace_addresses.h"

#include "text/cut.h"

#include <curl/curl.h>

#include <cctype>

namespace workspaces {

namespace {

// Entry i pairs with kContentTabTitles[i]. Both arrays hold kContentTabCount entries, so a tab is
// added by extending both in the same order.
const char* const kContentTabPaths[kContentTabCount] = {
    "/index.php?g=Admin&m=Category&menuid=17",
    "/index.php?g=Admin&m=Article&menuid=20",
    "/index.php?g=Admin&m=Product&menuid=22",
    "/index.php?g=Admin&m=Picture&menuid=26",
    "/index.php?g=Admin&m=Download&menuid=27",
    "/index.php?g=Admin&m=Feedback&a=index&menuid=49",
    "/index.php?g=Admin&m=Guestbook&a=index&menuid=55",
};

// Reserves the combined size first, so the concatenation allocates only once.
std::string joined(std::string_view head, std::string_view tail)
{
    std::string out;
    out.reserve(head.size() + tail.size());
    out.append(head);
    out.append(tail);
    return out;
}

}  // namespace

const char* const kContentTabTitles[kContentTabCount] = {
    "   栏目管理   ", "   文章管理   ", "   产品管理   ", "   图片管理   ",
    "   下载管理   ", "   信息反馈   ", "   留言管理   ",
};

const char* const kConnectivityMarker = "百度一下，你就知道";

const char* const kMobileUserAgent =
    "Mozilla/5.0 (Linux; U; Android 4.1.1; ja-jp; Galaxy Nexus Build/JRO03H) "
    "AppleWebKit/534.30 (KHTML, like Gecko) Version/4.0 Mobile Safari/534.30";

const char* const kStatisticsUserAgent =
    "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; WOW64; Trident/6.0)";

std::string content_tab_url(std::string_view site_url, int tab)
{
    // A negative or too-large tab gives an empty string instead of indexing past the array.
    if (tab < 0 || tab >= kContentTabCount)
        return {};
    return joined(site_url, kContentTabPaths[tab]);
}

std::string order_query_url(std::string_view site_url)
{
    return joined(site_url, "/index.php?g=Admin&m=Order&a=index&menuid=58");
}

std::string regional_marketing_url(std::string_view site_url, std::string_view auth)
{
    return joined(joined(site_url, "/index.php?g=Admin&m=Extarea&a=index&menuid=87&auth="), auth);
}

std::string qr_code_url(std::string_view account_server_base, std::string_view web_url)
{
    // The whole address is one query value: "&" would split it, "#" end it.
    std::string escaped;
    // If escaping fails, escaped stays empty and the address ends at "u=".
    if (char* text = curl_easy_escape(nullptr, web_url.data(), static_cast<int>(web_url.size()))) {
        escaped = text;
        curl_free(text);
    }
    return joined(joined(account_server_base, "/erweima.php?u="), escaped);
}

std::string platform_list_url(std::string_view account_server_base)
{
    return joined(account_server_base, "/index.php?m=Qunfa&a=index");
}

std::string seo_page_url(std::string_view service_site_base)
{
    return joined(service_site_base, "/index.php/clientseo/");
}

std::string statistics_page_url(std::string_view stat_cnzz)
{
    const std::string address = text::trim(stat_cnzz);
    // A scheme is a letter, then letters, digits, "+", "-" or ".", before "://".
    const std::size_t end = address.find("://");
    bool has_scheme =
        end != std::string::npos && end > 0 && std::isalpha(static_cast<unsigned char>(address[0]));
    for (std::size_t i = 0; has_scheme && i < end; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        has_scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (address.empty() || has_scheme)
        return address;
    return "http://" + address;
}

std::string connectivity_test_url(std::string_view baidu_home_base)
{
    return joined(baidu_home_base, "/");
}

}  // namespace workspaces
