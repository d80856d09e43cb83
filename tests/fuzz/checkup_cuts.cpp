// The check-up's reading of the statistics site: the index counts cut from
// a page for any domain, the request targets built from values the site
// and the user supply, and the domain age of any creation date.
// - a count text has its fixed shape, and a link to the domain placed first
//   always gives its count;
// - a target escapes every value so that it decodes back and can neither
//   end the path nor add query fields;
// - a domain age is three whole numbers with their units, or empty.
//
// Input: the domain and two request values (FuzzedDataProvider strings),
// then the page.

#include "client/checkup/domain_age.h"
#include "client/checkup/page_text.h"
#include "client/checkup/site_metrics.h"
#include "fuzz/fuzz_support.h"
#include "text/clock.h"
#include "text/cut.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::hex_value;
using fuzzsupport::require;

bool plain_target_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == ':';
}

// The escaped value between `left` and `right` in `target`, decoded; the
// value itself must hold only plain characters and escapes.
std::string decoded_value(std::string_view target, std::string_view left, std::string_view right)
{
    const std::size_t begin = target.find(left);
    require(begin != std::string_view::npos);
    const std::size_t from = begin + left.size();
    const std::size_t end = right.empty() ? target.size() : target.find(right, from);
    require(end != std::string_view::npos);
    std::string out;
    for (std::size_t i = from; i < end; ++i) {
        if (target[i] != '%') {
            require(plain_target_char(target[i]));
            out += target[i];
            continue;
        }
        require(i + 2 < end);
        const int high = hex_value(target[i + 1]);
        const int low = hex_value(target[i + 2]);
        require(high >= 0 && low >= 0);
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

void check_targets(const std::string& domain, const std::string& rn, const std::string& key_host)
{
    const std::string overview = checkup::overview_target(domain);
    require(overview.starts_with("/siteall/") && overview.ends_with("/"));
    require(decoded_value(overview, "/siteall/", "/") == domain);

    const std::string backlink = checkup::backlink_target(domain, rn, key_host);
    require(decoded_value(backlink, "?domain=", "&rn=") == domain);
    require(decoded_value(backlink, "&rn=", "&cc=") == rn);
    require(decoded_value(backlink, "&cc=", "") == key_host);

    const std::string whois = checkup::whois_target(domain, rn);
    require(decoded_value(whois, "&_=", "&s=") == rn);
    require(decoded_value(whois, "&s=", "&ajax=") == domain);
    require(whois.ends_with("&ajax=yes&update=false&field=base"));
}

void check_counts(std::string_view page, const std::string& domain)
{
    const checkup::SearchLinkHosts hosts;
    const std::string counts = checkup::index_counts_text(page, domain, hosts);
    if (!counts.empty())
        require(counts.starts_with("百度：") && counts.find("  360：") != std::string::npos &&
                counts.find("  搜狗：") != std::string::npos);

    // "#引号" in a marker stands for a double quote, so such a domain is
    // looked for with a quote in its place.
    if (domain.find("#引号") != std::string::npos)
        return;
    const std::string first = "<a href=\"http://" + hosts.sogou + "/web?query=site:" + domain +
                              "\" target=\"_blank\">4321</a>";
    const std::string with_link =
        checkup::index_counts_text(first + std::string(page), domain, hosts);
    require(with_link.ends_with("  搜狗：4321"));
}

bool digits_then(std::string_view& text, std::string_view unit)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || !text.substr(digits).starts_with(unit))
        return false;
    text.remove_prefix(digits + unit.size());
    return true;
}

void check_domain_age(std::string_view date)
{
    const text::LocalClock clock = [] {
        text::LocalTime t;
        t.year = 2015;
        t.month = 8;
        t.day = 20;
        return t;
    };
    const std::string age = checkup::domain_age(date, clock);
    const bool three_parts = std::count(date.begin(), date.end(), '-') == 2;
    require(age.empty() != three_parts);
    std::string_view rest = age;
    if (!age.empty())
        require(digits_then(rest, "年") && digits_then(rest, "个月") && digits_then(rest, "天") &&
                rest.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string domain = input.ConsumeRandomLengthString(128);
    const std::string rn = input.ConsumeRandomLengthString(64);
    const std::string key_host = input.ConsumeRandomLengthString(64);
    const std::string body = input.ConsumeRemainingBytesAsString();

    const std::string page = checkup::page_text(body, {});
    check_targets(domain, rn, key_host);
    check_counts(page, domain);
    check_domain_age(rn);
    check_domain_age(text::text_between(page, "创建时间.....................: ", "<", true));
    return 0;
}
