#include "client/ranking/rank_engine.h"

#include "client/ranking/page_scan.h"
#include "client/ranking/rank_markers.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/rank_urls.h"
#include "client/ranking/site_key.h"
#include "client/web/http.h"
#include "platform/log.h"
#include "text/cut.h"
#include "text/utf8.h"

namespace ranking {

namespace {

// An engine's own result page comes with a success status: an error page,
// even one laid out like results (a stale copy behind a 503), is not one.
bool answered(long status)
{
    return status >= 200 && status < 300;
}

struct Page {
    std::string text;
    long status = 0;

    bool empty() const { return text.empty(); }
};

using KeyOf = std::string (*)(std::string_view site_url);

std::vector<std::string> keys_of(const std::vector<std::string>& sites, KeyOf key_of)
{
    std::vector<std::string> keys;
    keys.reserve(sites.size());
    for (const std::string& site : sites)
        keys.push_back(key_of(site));
    return keys;
}

// Every competitor gets `rank` unless the pages matched it.
std::vector<CompetitorRank> competitor_ranks(const std::vector<std::string>& sites,
                                             const std::vector<PageMatch>& found,
                                             std::string_view rank)
{
    std::vector<CompetitorRank> ranks;
    ranks.reserve(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (i < found.size() && !found[i].rank.empty())
            ranks.push_back({sites[i], found[i].rank, found[i].address});
        else
            ranks.push_back({sites[i], std::string(rank), {}});
    }
    return ranks;
}

// A failed look-up fails for every competitor too.
LookupResult failing_all(LookupResult result, const std::vector<std::string>& competitors)
{
    if (result.rank == kQueryFailed)
        result.competitors = competitor_ranks(competitors, {}, kQueryFailed);
    return result;
}

// A page that lists no result at all is a block page, a captcha or a
// failure, not a ranking: say so rather than "not in the top 100".
LookupResult failed(std::string_view engine, std::string_view keyword, const std::string& why)
{
    platform::log_warning("varnel.ranking", std::string(engine) + " look-up of \"" +
                                                std::string(keyword) + "\" failed: " + why);
    return {std::string(kQueryFailed), {}};
}

LookupResult verdict(const Page& page, const PageScan& scan, std::string_view engine,
                     std::string_view keyword, const std::vector<std::string>& competitors)
{
    if (!answered(page.status))
        return failing_all(failed(engine, keyword, "status " + std::to_string(page.status)),
                           competitors);
    if (scan.blocks == 0)
        return failing_all(
            failed(engine, keyword, "no results on the page (a block page or a captcha)"),
            competitors);
    LookupResult result{std::string(kNotInTop100), {}, {}};
    if (!scan.rank.empty())
        result = {scan.rank, scan.address, {}};
    result.competitors = competitor_ranks(competitors, scan.competitors, kNotInTop100);
    return result;
}

// A stop is no failure worth a log line.
LookupResult stopped()
{
    return {std::string(kQueryFailed), {}};
}

LookupResult stopped_or_failed(const std::stop_token& stop, std::string_view engine,
                               std::string_view keyword, const Page& page)
{
    if (stop.stop_requested())
        return stopped();
    return failed(engine, keyword, "no page (status " + std::to_string(page.status) + ")");
}

Page fetch_text(const std::string& url, std::stop_token stop)
{
    Page page;
    page.text = text::decode_utf8_page(web::fetch_page(url, {}, stop, &page.status));
    return page;
}

// Whether a page of the 360 walk is one of 360's result pages: a success
// status, and result blocks or at least the search form's psid, which every
// result page carries, the one past the last result too. A captcha or an
// error page has neither.
bool so360_result_page(const web::HttpRequest& request, const std::string& text,
                       const PageScan& scan)
{
    if (text.empty() || !answered(request.status))
        return false;
    return scan.blocks > 0 || text.find(markers::so360::psid_start) != std::string::npos;
}

}  // namespace

RankEngine::RankEngine(web::Endpoints endpoints, SharedText& psid)
    : m_endpoints(std::move(endpoints)), m_psid(psid)
{
}

std::string RankEngine::rank_baidu(std::string_view keyword, std::string_view site_url,
                                   std::stop_token stop) const
{
    return look_up_baidu(keyword, site_url, std::move(stop)).rank;
}

std::string RankEngine::rank_360(std::string_view keyword, std::string_view site_url, int last_page,
                                 std::stop_token stop) const
{
    return look_up_360(keyword, site_url, last_page, std::move(stop)).rank;
}

std::string RankEngine::rank_sogou(std::string_view keyword, std::string_view site_url,
                                   std::stop_token stop) const
{
    return look_up_sogou(keyword, site_url, std::move(stop)).rank;
}

LookupResult RankEngine::look_up_baidu(std::string_view keyword, std::string_view site_url,
                                       std::stop_token stop) const
{
    const std::string url = baidu_query_url(m_endpoints.baidu, keyword);
    Page page = fetch_text(url, stop);
    if (page.empty() && !stop.stop_requested())
        page = fetch_text(url, stop);
    if (page.empty())
        return failing_all(stopped_or_failed(stop, "baidu", keyword, page), m_competitors);
    return verdict(page,
                   scan_baidu_page(page.text, baidu_site_key(site_url),
                                   keys_of(m_competitors, baidu_site_key)),
                   "baidu", keyword, m_competitors);
}

LookupResult RankEngine::look_up_360(std::string_view keyword, std::string_view site_url,
                                     int last_page, std::stop_token stop) const
{
    const std::string key = so360_site_key(site_url);
    const std::vector<std::string> competitor_keys = keys_of(m_competitors, so360_site_key);
    // A competitor keeps the first page that listed it.
    std::vector<PageMatch> competitors(m_competitors.size());
    auto keep = [&competitors](const PageScan& scan) {
        for (std::size_t i = 0; i < competitors.size(); ++i)
            if (competitors[i].rank.empty() && !scan.competitors[i].rank.empty())
                competitors[i] = scan.competitors[i];
    };
    auto stopped = [this] { return failing_all(ranking::stopped(), m_competitors); };
    auto failed = [this, keyword](const std::string& why) {
        return failing_all(ranking::failed("360", keyword, why), m_competitors);
    };
    // A stopped look-up leaves the psid to the one that follows it.
    m_psid.set_unless_stopped({}, stop);
    std::string psid;
    for (int page = 1; page <= last_page; ++page) {
        if (stop.stop_requested())
            return stopped();
        web::HttpRequest request;
        request.url = so360_query_url(m_endpoints.so360, keyword, page, psid);
        request.method = "GET";
        request.stop = stop;
        const std::string text = web::http_request_text(request);
        if (stop.stop_requested())
            return stopped();
        const PageScan scan = scan_360_page(text, key, page, competitor_keys);
        // Any page of the walk that is not a result page ends it as a
        // failure: the pages after it were never seen, so "not in the top
        // 100" would be a guess.
        if (!so360_result_page(request, text, scan))
            return failed("page " + std::to_string(page) + " is no result page (status " +
                          std::to_string(request.status) + ", " + std::to_string(text.size()) +
                          " bytes)");
        psid = text::text_between(text, markers::so360::psid_start, markers::so360::psid_end);
        m_psid.set_unless_stopped(psid, stop);
        // Later pages may run out of results; only the first must have some.
        if (page == 1 && scan.blocks == 0)
            return failed("no results on the first page");
        keep(scan);
        if (!scan.rank.empty()) {
            // The walk ends here: a competitor not met yet was not looked
            // for further, unless this was the last page.
            const std::string_view missing = page == last_page ? kNotInTop100 : kNotSeen;
            return {scan.rank, scan.address, competitor_ranks(m_competitors, competitors, missing)};
        }
    }
    return {
        std::string(kNotInTop100), {}, competitor_ranks(m_competitors, competitors, kNotInTop100)};
}

LookupResult RankEngine::look_up_sogou(std::string_view keyword, std::string_view site_url,
                                       std::stop_token stop) const
{
    const Page page = fetch_text(sogou_query_url(m_endpoints.sogou, keyword), stop);
    if (page.empty())
        return failing_all(stopped_or_failed(stop, "sogou", keyword, page), m_competitors);
    return verdict(page,
                   scan_sogou_page(page.text, sogou_site_key(site_url),
                                   keys_of(m_competitors, sogou_site_key)),
                   "sogou", keyword, m_competitors);
}

}  // namespace ranking
