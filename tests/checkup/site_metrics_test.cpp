/*
 * Tests scrape_site_metrics and its helpers against a local StatsServer that serves overview,
 * backlink and whois pages from per-kind lists. The helpers tested are the index-count cut, the
 * request targets and fill_from. Each test fixes the clock and replaces the host lookup with a
 * recorder. The tests cover two passes of three requests, in which only empty fields are fetched
 * and kept. They also cover pages that fail, are huge, use GBK or carry broken markers, and a stop
 * requested before a request or during a blocked lookup.
 */
#include "client/checkup/site_metrics.h"

#include "checkup/support/stats_server.h"
#include "support/loopback.h"
#include "text/charset.h"
#include "text/clock.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

namespace checkup {

// Lives in namespace checkup so that googletest finds it next to CheckupRecord and prints a
// failing record field by field.
void PrintTo(const CheckupRecord& r, std::ostream* out)
{
    *out << "{weight=" << r.baidu_weight << " internal=" << r.home_internal_links
         << " outbound=" << r.outbound_links << " backlinks=" << r.backlinks
         << " ip=" << r.ip_address << " age=" << r.domain_age_text << " icp=" << r.icp_record
         << " index=" << r.index_counts << " created=" << r.created << " expires=" << r.expires
         << "}";
}

namespace {

using checkup_test::StatsPage;
using checkup_test::StatsServer;

constexpr const char* kSite = "www.example-site.cn";

using Field = std::string CheckupRecord::*;
// Sets each named field through its member pointer and leaves the rest empty, so expected records
// list only what a case fills.
CheckupRecord make_record(std::initializer_list<std::pair<Field, const char*>> fields)
{
    CheckupRecord r;
    for (const auto& [field, value] : fields)
        r.*field = value;
    return r;
}

// 20 August 2015, 09:30:15.042, local time. The ages below are counted from this date.
text::LocalTime fixed_time()
{
    return {2015, 8, 20, 9, 30, 15, 42};
}

// Builds the anchor that a statistics page holds for one engine's site query, ending in the count
// as link text.
std::string link(const char* host, const char* query, const char* count, const char* domain = kSite)
{
    return std::string("<a href=\"http://") + host + query + domain + "\" target=\"_blank\">" +
           count + "</a>";
}

TEST(IndexCounts, CutFromTheLinksToEachEngine)
{
    const std::string baidu = link("www.baidu.com", "/s?wd=site:", "12,400");
    const std::string so360 = link("www.so.com", "/s?q=site%3A", "3,516");
    const std::string sogou = link("www.sogou.com", "/web?query=site:", "8,932");
    // A missing Baidu link reads as "0", a missing 360 link as empty, and no match at all as empty
    // text. Markers match in any letter case, and only the first link of an engine counts.
    const struct {
        const char* name;
        std::string page;
        const char* expected;
    } cases[] = {
        {"all three", baidu + so360 + sogou, "百度：12,400  360：3,516  搜狗：8,932"},
        {"no Baidu link", so360 + sogou, "百度：0  360：3,516  搜狗：8,932"},
        {"no 360 link", baidu + sogou, "百度：12,400  360：  搜狗：8,932"},
        {"only Sogou", sogou, "百度：0  360：  搜狗：8,932"},
        {"none of them", "<html>no links</html>", ""},
        {"markers in another case",
         "<A HREF=\"HTTP://WWW.BAIDU.COM/S?WD=SITE:WWW.EXAMPLE-SITE.CN\" TARGET=\"_BLANK\">77</A>",
         "百度：77  360：  搜狗："},
        {"links for another site",
         link("www.baidu.com", "/s?wd=site:", "5", "other.cn") +
             link("www.so.com", "/s?q=site%3A", "6", "other.cn"),
         ""},
        {"repeated link takes the first", baidu + link("www.baidu.com", "/s?wd=site:", "1") + sogou,
         "百度：12,400  360：  搜狗：8,932"},
        {"unclosed count",
         "<a href=\"http://www.baidu.com/s?wd=site:www.example-site.cn\" "
         "target=\"_blank\">12",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index_counts_text(c.page, kSite, SearchLinkHosts{}), c.expected);
    }
}

// Characters that could add query fields or end the request line are percent-encoded. ':' is kept,
// while '/', space and non-ASCII bytes inside the domain are encoded.
TEST(RequestTargets, ExactPathsWithUnsafeCharactersEscaped)
{
    EXPECT_EQ(overview_target("www.example-site.cn"), "/siteall/www.example-site.cn/");
    EXPECT_EQ(overview_target("example.cn:8080"), "/siteall/example.cn:8080/");
    EXPECT_EQ(backlink_target("example.cn", "1718236547", "c2VvLmV4YW1wbGU"),
              "/ajaxAction/backlink1.php?domain=example.cn&rn=1718236547&cc=c2VvLmV4YW1wbGU");
    EXPECT_EQ(backlink_target("example.cn", "", ""),
              "/ajaxAction/backlink1.php?domain=example.cn&rn=&cc=");
    EXPECT_EQ(whois_target("example.cn", "1440034215042"),
              "/index.php?r=site/searchDomain&_=1440034215042&s=example.cn&ajax=yes&update=false"
              "&field=base");
    // Values cut from a page cannot add query fields or break the request line.
    EXPECT_EQ(backlink_target("a.cn", "1&x=2", "k'\r\n"),
              "/ajaxAction/backlink1.php?domain=a.cn&rn=1%26x%3D2&cc=k%27%0D%0A");
    EXPECT_EQ(overview_target("例子.cn/x y"), "/siteall/%E4%BE%8B%E5%AD%90.cn%2Fx%20y/");
}

// fill_from copies a field only where this record's field is empty, so "10" stays and the empty
// created date is taken.
TEST(CheckupRecord, FillFromKeepsWhatIsAlreadyThere)
{
    CheckupRecord record;
    record.backlinks = "10";
    CheckupRecord other;
    other.backlinks = "99";
    other.created = "2010-05-10";
    record.fill_from(other);
    EXPECT_EQ(record.backlinks, "10");
    EXPECT_EQ(record.created, "2010-05-10");
    EXPECT_EQ(record.expires, "");
}

class ScrapeSiteMetrics : public ::testing::Test {
protected:
    // Both statistics hosts point at the one local server, whose targets() then lists the requests
    // of both kinds in order.
    ScrapeOptions options()
    {
        ScrapeOptions o;
        o.aizhan = m_server.host();
        o.aizhan_whois = m_server.host();
        o.clock = fixed_time;
        // Records each site it is asked for and always answers one address, so a test can tell
        // whether and how the lookup ran.
        o.lookup = [this](std::string_view site) {
            m_lookups.emplace_back(site);
            return std::string("203.0.113.7");
        };
        return o;
    }
    // One page of each kind. The two passes are expected to send the same three targets again.
    void serve_good_site()
    {
        m_server.set_pages(StatsServer::Overview, {{200, checkup_test::overview_page(kSite)}});
        m_server.set_pages(StatsServer::Backlinks, {{200, checkup_test::backlink_reply()}});
        m_server.set_pages(StatsServer::Whois,
                           {{200, checkup_test::whois_page("2010-05-10", "2026-05-10")}});
    }

    StatsServer m_server;
    std::vector<std::string> m_lookups;
};

TEST_F(ScrapeSiteMetrics, FillsEveryFieldFromTwoPassesOfThreeRequests)
{
    serve_good_site();
    CheckupRecord record;
    scrape_site_metrics(record, kSite, options());

    EXPECT_EQ(record.baidu_weight, "0");
    EXPECT_EQ(record.outbound_links, "23");
    EXPECT_EQ(record.home_internal_links, "148");
    EXPECT_EQ(record.icp_record, "京ICP备10218183号-1");
    EXPECT_EQ(record.index_counts, "百度：12,400  360：3,516  搜狗：8,932");
    EXPECT_EQ(record.backlinks, "5862");
    EXPECT_EQ(record.ip_address, "203.0.113.7");
    EXPECT_EQ(record.created, "2010-05-10");
    EXPECT_EQ(record.expires, "2026-05-10");
    EXPECT_EQ(record.domain_age_text, "5年3个月11天");
    // One lookup of the bare site, even though two passes run.
    EXPECT_EQ(m_lookups, std::vector<std::string>{kSite});

    // The stamp comes from the same fixed clock, so the whois target can be compared exactly.
    const std::string stamp = text::millisecond_timestamp(fixed_time);
    ASSERT_EQ(stamp.size(), 13u);
    const std::vector<std::string> pass = {
        "/siteall/www.example-site.cn/",
        "/ajaxAction/backlink1.php?domain=www.example-site.cn&rn=1718236547&cc=c2VvLmV4YW1wbGU",
        "/index.php?r=site/searchDomain&_=" + stamp +
            "&s=www.example-site.cn&ajax=yes&update=false&field=base",
    };
    std::vector<std::string> both = pass;
    both.insert(both.end(), pass.begin(), pass.end());
    EXPECT_EQ(m_server.targets(), both);
}

TEST_F(ScrapeSiteMetrics, SecondPassFillsWhatTheFirstMissed)
{
    serve_good_site();
    // The first overview and whois requests fail; the second pass gets them.
    m_server.set_pages(StatsServer::Overview,
                       {{404, "not found"}, {200, checkup_test::overview_page(kSite)}});
    m_server.set_pages(StatsServer::Whois,
                       {{200, ""}, {200, checkup_test::whois_page("2010-05-10", "2026-05-10")}});
    CheckupRecord record;
    scrape_site_metrics(record, kSite, options());
    EXPECT_EQ(record.outbound_links, "23");
    EXPECT_EQ(record.index_counts, "百度：12,400  360：3,516  搜狗：8,932");
    EXPECT_EQ(record.created, "2010-05-10");
    EXPECT_EQ(record.domain_age_text, "5年3个月11天");
    // The first backlink request had no rn or key_host to send.
    const std::vector<std::string> targets = m_server.targets();
    ASSERT_EQ(targets.size(), 6u);
    EXPECT_EQ(targets[1], "/ajaxAction/backlink1.php?domain=www.example-site.cn&rn=&cc=");
    EXPECT_EQ(
        targets[4],
        "/ajaxAction/backlink1.php?domain=www.example-site.cn&rn=1718236547&cc=c2VvLmV4YW1wbGU");
}

// Fields already filled are neither fetched nor replaced. With ip_address set, the lookup never
// runs.
TEST_F(ScrapeSiteMetrics, FilledFieldsAreKeptAndOnlyEmptyOnesFetched)
{
    serve_good_site();
    CheckupRecord record;
    record.backlinks = "1";
    record.created = "2001-01-01";
    record.ip_address = "198.51.100.1";
    scrape_site_metrics(record, kSite, options());
    EXPECT_EQ(record.backlinks, "1");
    EXPECT_EQ(record.created, "2001-01-01");
    EXPECT_EQ(record.ip_address, "198.51.100.1");
    EXPECT_TRUE(m_lookups.empty());
    EXPECT_EQ(record.expires, "2026-05-10");
    // 2001-01-01 to the fixed 2015-08-20 is 14 years, 7 months and 20 days, which shows the age
    // follows the kept date and not the fetched one.
    EXPECT_EQ(record.domain_age_text, "14年7个月20天");  // of the kept creation date
}

TEST_F(ScrapeSiteMetrics, DateNotYearMonthDayLeavesNoAge)
{
    serve_good_site();
    // The created date is stored as given, but a date not in year-month-day form yields no age.
    m_server.set_pages(StatsServer::Whois, {{200, checkup_test::whois_page("2010/05/10", "-")}});
    CheckupRecord record;
    scrape_site_metrics(record, kSite, options());
    EXPECT_EQ(record.created, "2010/05/10");
    EXPECT_EQ(record.domain_age_text, "");
}

// Pages that are huge, in another charset, or carry their markers repeated
// or unclosed give empty or first-match fields, never a crash.
TEST_F(ScrapeSiteMetrics, HostilePagesGiveEmptyOrFirstFields)
{
    const std::string gbk_overview = text::utf8_to_gbk(checkup_test::overview_page(kSite));
    // The ICP text in GBK bytes, decoded as UTF-8 the way a page declared as UTF-8 would be.
    const std::string gbk_icp_as_utf8 =
        text::decode_utf8_page(text::utf8_to_gbk("京ICP备10218183号-1"));
    std::string huge(5 * 1024 * 1024, 'x');
    // A marker whose closing text never comes must not make the cut run past the end or return the
    // rest of the 5 MB.
    huge.replace(1024, 6, "出站链接：");  // an opened marker that never closes
    const std::string repeated = "出站链接：7个出站链接：8个首页内链：9个首页内链：10个"
                                 "<b id=\"icp_icp\">A<b id=\"icp_icp\">B<";
    // Every marker opens without its closing text, including the rn value in the script.
    const std::string unclosed = "出站链接：7 首页内链：9 <span id=\"icp_icp\">no end"
                                 " var key_host = 'abc data:{domain:url_host,rn:'12";
    const struct {
        const char* name;
        StatsPage overview;
        StatsPage whois;
        CheckupRecord expected;
    } cases[] = {
        {"5 MB without markers",
         {200, huge},
         {200, std::string(5 * 1024 * 1024, '.')},
         make_record({{&CheckupRecord::baidu_weight, "0"},
                      {&CheckupRecord::backlinks, "5862"},
                      {&CheckupRecord::ip_address, "203.0.113.7"}})},
        {"GBK pages",
         {200, gbk_overview, "text/html; charset=gbk"},
         {200, text::utf8_to_gbk(checkup_test::whois_page("2010-05-10", "2026-05-10")),
          "text/html; charset=GB2312"},
         make_record({{&CheckupRecord::baidu_weight, "0"},
                      {&CheckupRecord::home_internal_links, "148"},
                      {&CheckupRecord::outbound_links, "23"},
                      {&CheckupRecord::backlinks, "5862"},
                      {&CheckupRecord::ip_address, "203.0.113.7"},
                      {&CheckupRecord::domain_age_text, "5年3个月11天"},
                      {&CheckupRecord::icp_record, "京ICP备10218183号-1"},
                      {&CheckupRecord::index_counts, "百度：12,400  360：3,516  搜狗：8,932"},
                      {&CheckupRecord::created, "2010-05-10"},
                      {&CheckupRecord::expires, "2026-05-10"}})},
        {"GBK bytes declared as UTF-8",
         {200, gbk_overview},
         {200, ""},
         // Only the ASCII markers still match once the bytes are read as UTF-8.
         make_record({{&CheckupRecord::baidu_weight, "0"},
                      {&CheckupRecord::backlinks, "5862"},
                      {&CheckupRecord::ip_address, "203.0.113.7"},
                      {&CheckupRecord::icp_record, gbk_icp_as_utf8.c_str()},
                      {&CheckupRecord::index_counts, "百度：12,400  360：3,516  搜狗：8,932"}})},
        {"repeated markers",
         {200, repeated},
         {200, ""},
         make_record({{&CheckupRecord::baidu_weight, "0"},
                      {&CheckupRecord::home_internal_links, "9"},
                      {&CheckupRecord::outbound_links, "7"},
                      {&CheckupRecord::backlinks, "5862"},
                      {&CheckupRecord::ip_address, "203.0.113.7"},
                      {&CheckupRecord::icp_record, "A"}})},
        {"unclosed markers",
         {200, unclosed},
         {200, "创建时间.....................: 2010-05-10"},
         make_record({{&CheckupRecord::baidu_weight, "0"},
                      {&CheckupRecord::backlinks, "5862"},
                      {&CheckupRecord::ip_address, "203.0.113.7"}})},
    };
    // Each case resets all three page lists, so one case's pages never serve the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.set_pages(StatsServer::Overview, {c.overview});
        m_server.set_pages(StatsServer::Backlinks, {{200, checkup_test::backlink_reply()}});
        m_server.set_pages(StatsServer::Whois, {c.whois});
        CheckupRecord record;
        scrape_site_metrics(record, kSite, options());
        EXPECT_EQ(record, c.expected);
    }
}

TEST_F(ScrapeSiteMetrics, StopEndsTheScrapingBeforeTheNextRequest)
{
    serve_good_site();
    std::stop_source stop;
    ScrapeOptions o = options();
    o.stop = stop.get_token();
    // The lookup runs after the first page: stopping there leaves the rest.
    o.lookup = [&stop](std::string_view) {
        // Stops from inside the lookup, which runs after the first overview page. No second
        // request may follow.
        stop.request_stop();
        return std::string("203.0.113.7");
    };
    CheckupRecord record;
    scrape_site_metrics(record, kSite, o);
    // Only the first overview was fetched, so its fields are filled while backlink and whois
    // fields stay empty.
    EXPECT_EQ(m_server.targets().size(), 1u);
    EXPECT_EQ(record.outbound_links, "23");
    EXPECT_EQ(record.backlinks, "");
    EXPECT_EQ(record.created, "");
}

TEST_F(ScrapeSiteMetrics, AStopDuringAHangingLookupDoesNotWaitForTheResolver)
{
    serve_good_site();
    // A resolver that answers only when released.
    struct Resolver {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        bool released = false;
        bool released_by_watchdog = false;
    };
    // Held by shared_ptr because the lookup may still be blocked after scrape_site_metrics
    // returns, and its captured copy keeps the state alive.
    const auto resolver = std::make_shared<Resolver>();
    std::stop_source stop;
    ScrapeOptions o = options();
    o.stop = stop.get_token();
    o.lookup = [resolver](std::string_view) {
        std::unique_lock lock(resolver->mutex);
        resolver->asked = true;
        resolver->changed.notify_all();
        resolver->changed.wait(lock, [&] { return resolver->released; });
        return std::string("203.0.113.7");
    };
    // Plays a user who presses stop once the lookup has begun. Waiting on released as well keeps
    // this thread from hanging if the lookup never runs.
    std::thread user([&] {
        std::unique_lock lock(resolver->mutex);
        resolver->changed.wait(lock, [&] { return resolver->asked || resolver->released; });
        lock.unlock();
        stop.request_stop();
    });
    // Releases the resolver if nothing else does, so that a scraping that
    // waits for it still ends (and the test says so).
    std::thread watchdog([&] {
        std::unique_lock lock(resolver->mutex);
        // Gives up after 30 s and releases the resolver itself, flagging that it did, so a scrape
        // that waits for the lookup ends and fails instead of hanging.
        if (!resolver->changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return resolver->released; })) {
            resolver->released = true;
            resolver->released_by_watchdog = true;
            resolver->changed.notify_all();
        }
    });

    CheckupRecord record;
    scrape_site_metrics(record, kSite, o);
    {
        std::lock_guard lock(resolver->mutex);
        EXPECT_TRUE(resolver->asked);
        // If scraping returned without the watchdog's release, it stopped while the lookup was
        // still blocked.
        EXPECT_FALSE(resolver->released_by_watchdog) << "the scraping waited for the resolver";
        // Releases the blocked lookup so that it and the watchdog can finish before the joins.
        resolver->released = true;
        resolver->changed.notify_all();
    }
    user.join();
    watchdog.join();
    EXPECT_EQ(record.ip_address, "");
    EXPECT_EQ(m_server.targets().size(), 1u);
}

// No page can be fetched from a closed port. Only the fixed weight and the looked-up address are
// filled, and scraping still returns.
TEST_F(ScrapeSiteMetrics, UnreachableSiteLeavesPageFieldsEmpty)
{
    ScrapeOptions o = options();
    o.aizhan = testsupport::closed_loopback_host();
    o.aizhan_whois = o.aizhan;
    CheckupRecord record;
    scrape_site_metrics(record, kSite, o);
    EXPECT_EQ(record, make_record({{&CheckupRecord::baidu_weight, "0"},
                                   {&CheckupRecord::ip_address, "203.0.113.7"}}));
}

}  // namespace
}  // namespace checkup
