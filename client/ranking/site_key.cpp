/*
 * Turns an account's site URL into the key that each engine's result addresses are matched
 * against. It also tests whether an address and such a key contain one another.
 */
#include "client/ranking/site_key.h"

#include "text/cut.h"

namespace ranking {

std::string baidu_site_key(std::string_view site_url)
{
    if (site_url.empty())
        return {};
    return text::replace_all(site_url, "http://", "") + "/";
}

std::string so360_site_key(std::string_view site_url)
{
    return text::replace_all(site_url, "http://", "");
}

std::string sogou_site_key(std::string_view site_url)
{
    return std::string(site_url);
}

bool address_matches(std::string_view address, std::string_view site_key)
{
    if (address.empty() || site_key.empty())
        return false;
    // Only the shorter can stand in the longer: one search, not two.
    if (address.size() >= site_key.size() && address.find(site_key) != std::string_view::npos)
        return true;
    return site_key.size() >= address.size() && site_key.find(address) != std::string_view::npos;
}

}  // namespace ranking
