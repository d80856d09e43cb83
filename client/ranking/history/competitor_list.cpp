/*
 * Trims each piece and keeps the first of equal trimmed sites, so " a.com" and "a.com" count once;
 * empty pieces are dropped.
 */
#include "client/ranking/history/competitor_list.h"

#include "text/cut.h"

#include <algorithm>

namespace history {

std::vector<std::string> tidy_competitors(const std::vector<std::string>& pieces)
{
    std::vector<std::string> sites;
    for (const std::string& piece : pieces) {
        const std::string site = text::trim(piece);
        if (!site.empty() && std::find(sites.begin(), sites.end(), site) == sites.end())
            sites.push_back(site);
    }
    return sites;
}

}  // namespace history
