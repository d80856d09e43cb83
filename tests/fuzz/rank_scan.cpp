// The three engines' page scanners with an arbitrary site address: a rank is
// found only for a site, reads as a rank text of the page it came from, and
// stays the same when more page follows (the scan reads forward only, so
// bytes after a match cannot change it).
//
// Input: the account's site_url (a FuzzedDataProvider string), a 360 page
// number and where to cut the page, then the page.

#include "client/ranking/page_scan.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/site_key.h"
#include "fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::require;
using ranking::PageScan;

bool rank_shape(std::string_view rank)
{
    return rank.starts_with("第") && rank.ends_with("个");
}

void check_engine(const std::function<PageScan(std::string_view)>& scan, std::string_view page,
                  std::size_t cut, std::string_view site_key)
{
    const PageScan whole = scan(page);
    const PageScan head = scan(page.substr(0, cut));
    require(head.blocks <= whole.blocks);
    if (!head.rank.empty())
        require(whole.rank == head.rank);
    if (site_key.empty())
        require(whole.rank.empty());
    if (!whole.rank.empty())
        require(rank_shape(whole.rank) && whole.blocks > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string site_url = input.ConsumeRandomLengthString(128);
    const int page_number = input.ConsumeIntegral<int>();
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes());
    const std::string page = input.ConsumeRemainingBytesAsString();

    const std::string baidu = ranking::baidu_site_key(site_url);
    const std::string so360 = ranking::so360_site_key(site_url);
    const std::string sogou = ranking::sogou_site_key(site_url);
    require(site_url.empty() == baidu.empty());

    check_engine([&](std::string_view p) { return ranking::scan_baidu_page(p, baidu); }, page, cut,
                 baidu);
    check_engine([&](std::string_view p) { return ranking::scan_sogou_page(p, sogou); }, page, cut,
                 sogou);
    check_engine([&](std::string_view p) { return ranking::scan_360_page(p, so360, page_number); },
                 page, cut, so360);
    // A 360 rank names the page it was found on, as the results menu reads it back.
    const PageScan on_360 = ranking::scan_360_page(page, so360, page_number);
    if (!on_360.rank.empty())
        require(ranking::page_of_rank(on_360.rank) == page_number);
    return 0;
}
