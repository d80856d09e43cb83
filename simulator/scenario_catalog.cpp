/*
 * Holds every scenario name the simulator accepts, each with a one-line description for people,
 * grouped by comments according to the roles they concern. is_known_scenario checks a name against
 * this array, and scenario_catalog_json sends the whole array as one JSON object. Both read the
 * same array, so a name added to it is at once both known and listed.
 */
#include "simulator/scenario_catalog.h"

#include "simulator/json_text.h"

#include <iterator>
#include <utility>

namespace sim {
namespace {

// Sized by its entries, so adding a scenario is a one-line change.
constexpr std::pair<std::string_view, std::string_view> catalog[] = {
    // Any role.
    {"slow", "every reply waits ms (default 1500) before it starts"},
    {"stall", "headers, then not one body byte until the client gives up (max_ms, default "
              "60000); phase=headers sends nothing at all"},
    {"rate_cap", "bodies written at rate bytes per second per connection (default 1048576)"},
    {"close_early", "the connection closes after `after` body bytes (default half)"},
    {"size_lie", "Content-Length announces `extra` bytes more (default 1024) than are sent"},
    {"fail_times", "the next `count` requests (default 1) get a 503 error page"},
    {"not_json", "JSON replies become an HTML gateway error page"},
    {"no_markers", "pages lose the markers the client cuts by (captcha or notice pages)"},
    {"customer", "overrides fields of fixtures/customer.ini, e.g. web_type=4"},
    // baidu, so360, sogou
    {"drift", "the customer's place moves a few places with every new look-up of a keyword"},
    {"engine_latency", "engine result pages wait ms (default 150) first, to the millisecond"},
    {"bad_page", "a result page that is not one: kind=error (503 page), captcha (the engine's "
                 "check page) or stale (the result page with status 503); on so360 page=N of "
                 "the walk (default 1)"},
    // account_server
    {"login_refused", "sign-in answers login \"no\" with an alert (alert=...)"},
    {"not_image", "the QR code page answers HTML instead of a PNG"},
    {"platform_count", "the platform list holds only its first count members (default 5)"},
    // service_site
    {"status_not_1", "client_status.php answers text (default \"0\")"},
    {"newer_version", "the manifest names version (default V3.1.0)"},
    // aizhan, aizhan_whois
    {"site", "overrides the overview values of fixtures/aizhan/site.ini"},
    {"no_baidu_link", "the overview page carries no Baidu index link"},
    {"whois", "overrides the values of fixtures/aizhan_whois/whois.ini"},
    {"whois_bad_date", "the creation date is not written year-month-day"},
    // stat
    {"stat_variant", "the statistics sign-in page: variant=id_only|number|plain"},
    // downloads
    {"range_ignored", "Range is ignored: always 200 with the whole file"},
    {"no_length", "replies carry no Content-Length; the end is the closed connection"},
    {"no_etag", "replies carry no ETag"},
    {"no_signature", "<package>.sig answers 404: the package has no release statement"},
    {"wrong_signature", "<package>.sig is a well-formed statement whose signature does not fit"},
    {"release", "<package>.sig states release number=... (default 1)"},
    {"package_top", "the .zip package holds its files under one top folder named folder=..."},
};

}  // namespace

// An exact, case-sensitive match over all entries, so "Slow" or "slow " is unknown.
bool is_known_scenario(std::string_view name)
{
    for (const auto& [known, description] : catalog)
        if (known == name)
            return true;
    return false;
}

// Keys follow the array's order, and both names and descriptions go through json_quote, so
// descriptions holding quotes still give valid JSON, e.g. {"slow":"every reply waits
// ...","stall":"..."}.
std::string scenario_catalog_json()
{
    std::string out = "{";
    for (std::size_t i = 0; i < std::size(catalog); ++i) {
        // Puts a comma before every entry but the first, so the object never ends in a trailing
        // comma.
        out += i ? "," : "";
        out += json_quote(catalog[i].first) + ":" + json_quote(catalog[i].second);
    }
    return out + "}";
}

}  // namespace sim
