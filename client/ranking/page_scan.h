#pragma once
// Reading one result page: cut it into blocks between the engine's markers
// and find the first block whose address matches the site key. Competitors'
// keys are matched in the same pass by the same rule, each at its own first
// match, so they cost no second reading of the page.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ranking {

struct PageMatch {
    std::string rank;     // rank text of the first match, empty when none
    std::string address;  // that match's address, as the page gave it
};

struct PageScan {
    std::size_t blocks = 0;              // result blocks the page held
    std::string rank;                    // rank text of the first match, empty when none
    std::string address;                 // that match's address, as the page gave it
    std::vector<PageMatch> competitors;  // one per competitor key, in its order
};

// Baidu: a matching block's " id" value gives 第<id>个; a match without an id
// is passed over. The address kept is the display address that matched:
// the block's own link only leads through the engine's redirect.
PageScan scan_baidu_page(std::string_view page, std::string_view site_key,
                         std::span<const std::string> competitor_keys = {});
// 360 Search: the host of the result link matched; 第<page>页第<pos>个. The
// address kept is the link.
PageScan scan_360_page(std::string_view page, std::string_view site_key, int page_number,
                       std::span<const std::string> competitor_keys = {});
// Sogou: the result link matched; 第<RANK + 1>个. The address kept is the link.
PageScan scan_sogou_page(std::string_view page, std::string_view site_key,
                         std::span<const std::string> competitor_keys = {});

}  // namespace ranking
