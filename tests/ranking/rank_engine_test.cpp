// The three look-ups against the simulated engines (and, for replies the
// simulator does not make, a server of the test's own on 127.0.0.1).
#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_search.h"
#include "client/ranking/rank_text.h"
#include "client/web/connection_pool.h"
#include "client/web/endpoints.h"
#include "text/cut.h"

#include "support/local_server.h"
#include "support/loopback.h"
#include "support/sim_suite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace {

using testsupport::SimProcess;

class RankEngineTest : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        if (HasFatalFailure())
            return;
        site_url = sim->url("customer_site");
    }

    ranking::RankEngine engine() const
    {
        return ranking::RankEngine(web::load_endpoints(sim->run_dir()), psid);
    }

    std::vector<SimProcess::LogEntry> searches(std::string_view role) const
    {
        std::vector<SimProcess::LogEntry> out;
        for (auto& entry : sim->log(role))
            if (entry.target.rfind("/s?", 0) == 0 || entry.target.rfind("/tx?", 0) == 0)
                out.push_back(entry);
        return out;
    }

    std::string site_url;
    mutable ranking::SharedText psid;
};

struct EngineCase {
    const char* keyword;
    const char* baidu;
    const char* so360;
    const char* sogou;
};

TEST_F(RankEngineTest, RanksTheSiteOnEachEngine)
{
    const EngineCase cases[] = {
        {"园林绿化", "第7个", "第1页第4个", "第5个"},
        {"绿化工程", "第3个", "第3页第4个", "第12个"},
        {"苗木基地", "100名以外", "100名以外", "100名以外"},
        // A block of the site without an id comes first and is passed over.
        {"noid", "第5个", "100名以外", "100名以外"},
        // The display address is the host without its first label.
        {"tail", "第4个", "100名以外", "100名以外"},
        // The first pair of block markers holds only blanks: no block at all.
        {"blank", "查询失败", "100名以外", "100名以外"},
        // The site's 360 link starts with https://, whose host is never read.
        {"https", "100名以外", "100名以外", "100名以外"},
        // Sogou's block of the site carries no RANK comment.
        {"norank", "100名以外", "100名以外", "第1个"},
    };
    const ranking::RankEngine e = engine();
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(e.rank_baidu(c.keyword, site_url), c.baidu);
        EXPECT_EQ(e.rank_360(c.keyword, site_url, ranking::kLast360Page), c.so360);
        EXPECT_EQ(e.rank_sogou(c.keyword, site_url), c.sogou);
    }
}

TEST_F(RankEngineTest, RequestsCarryTheEncodedKeywordAndFixedTails)
{
    const ranking::RankEngine e = engine();
    e.rank_baidu("abc", site_url);
    e.rank_sogou("园林", site_url);
    e.rank_360("abc", site_url, 1);

    const auto baidu = searches("baidu");
    ASSERT_EQ(baidu.size(), 1u);
    EXPECT_EQ(baidu[0].target,
              "/s?wd=%61%62%63&ie=utf-8&f=8&rsv_bp=1&rsv_idx=1&tn=baidu&rsv_pq=7b3c91e4a5c2f2d8"
              "&rsv_t=Hq3Tz%2BmEwYcRbNu0JsLp4GvXkAd8FoWi5QtKy1ZeMh6CgPnVr7SxBlUj9Df&RN=100");
    EXPECT_EQ(baidu[0].method, "GET");
    EXPECT_EQ(baidu[0].header("Accept"), "*/*");
    const auto sogou = searches("sogou");
    ASSERT_EQ(sogou.size(), 1u);
    EXPECT_EQ(sogou[0].target,
              "/tx?query=%E5%9B%AD%E6%9E%97&fieldtitle=&fieldcontent=&fieldstripurl=&bstype="
              "&ie=utf8&sitequery=&located=0&tro=off&filetype=&num=100");
    const auto so360 = searches("so360");
    ASSERT_EQ(so360.size(), 1u);
    EXPECT_EQ(so360[0].target, "/s?ie=utf-8&shb=1&src=360sou_newhome&q=%61%62%63");
}

TEST_F(RankEngineTest, So360PagesCarryThePsidOfThePageBefore)
{
    const ranking::RankEngine e = engine();
    EXPECT_EQ(e.rank_360("绿化工程", site_url, ranking::kLast360Page), "第3页第4个");

    const auto pages = searches("so360");
    ASSERT_EQ(pages.size(), 3u);
    const std::string base =
        "/s?ie=utf-8&shb=1&src=360sou_newhome&q=%E7%BB%BF%E5%8C%96%E5%B7%A5%E7%A8%8B";
    EXPECT_EQ(pages[0].target, base);
    // Each psid is read back from the page the engine served before.
    std::string previous = text::text_between(sim->get("so360", pages[0].target).body,
                                              R"( name="psid" value=")", "\"");
    for (int page = 2; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_FALSE(previous.empty());
        const auto& entry = pages[static_cast<std::size_t>(page - 1)];
        EXPECT_EQ(entry.target, base + "&pn=" + std::to_string(page) + "&psid=" + previous);
        previous = text::text_between(sim->get("so360", entry.target).body,
                                      R"( name="psid" value=")", "\"");
    }
    // The shared value holds the psid of the last page read.
    EXPECT_EQ(psid.get(), previous);
}

// The psid is shared by the whole process: a look-up that was stopped
// leaves it to the one that follows, whenever the stop reaches it.
TEST_F(RankEngineTest, AStopped360LookupLeavesThePsidToTheNextOne)
{
    const ranking::RankEngine e = engine();
    std::stop_source stopped;
    stopped.request_stop();
    psid.set("psid of the look-up that followed");
    EXPECT_EQ(e.rank_360("绿化工程", site_url, ranking::kLast360Page, stopped.get_token()),
              "查询失败");
    EXPECT_EQ(psid.get(), "psid of the look-up that followed");

    // Stopped in the middle of its walk, while a page is on its way.
    ASSERT_TRUE(sim->set_scenario("slow", "so360", {{"ms", "300"}}));
    std::stop_source stop;
    std::thread walk(
        [&] { e.rank_360("苗木基地", site_url, ranking::kLast360Page, stop.get_token()); });
    ASSERT_EQ(sim->wait_for_log("so360", 2).size(), 2u);
    stop.request_stop();
    psid.set("psid of the next look-up");
    walk.join();
    EXPECT_EQ(psid.get(), "psid of the next look-up");
}

TEST_F(RankEngineTest, So360WalksTenPagesOverOneConnectionBeforeGivingUp)
{
    web::ConnectionPool::instance().close_idle();
    const ranking::RankEngine e = engine();
    EXPECT_EQ(e.rank_360("苗木基地", site_url, ranking::kLast360Page), "100名以外");
    const auto pages = searches("so360");
    ASSERT_EQ(pages.size(), 10u);
    for (const auto& page : pages)
        EXPECT_EQ(page.peer_port, pages[0].peer_port) << page.target;
}

TEST_F(RankEngineTest, EmptySiteMatchesNothing)
{
    const ranking::RankEngine e = engine();
    EXPECT_EQ(e.rank_baidu("园林绿化", ""), "100名以外");
    EXPECT_EQ(e.rank_360("园林绿化", "", 1), "100名以外");
    EXPECT_EQ(e.rank_sogou("园林绿化", ""), "100名以外");
}

TEST_F(RankEngineTest, UnreadablePagesAreQueryFailures)
{
    // Captcha and notice pages: no result block at all.
    ASSERT_TRUE(sim->set_scenario("no_markers"));
    const ranking::RankEngine e = engine();
    EXPECT_EQ(e.rank_baidu("园林绿化", site_url), "查询失败");
    EXPECT_EQ(e.rank_360("园林绿化", site_url, ranking::kLast360Page), "查询失败");
    EXPECT_EQ(e.rank_sogou("园林绿化", site_url), "查询失败");
    // A blocked first 360 page ends the walk.
    EXPECT_EQ(searches("so360").size(), 1u);

    // Engines nobody answers for.
    web::Endpoints dead = web::load_endpoints(sim->run_dir());
    dead.baidu = dead.so360 = dead.sogou = testsupport::closed_loopback_host();
    const ranking::RankEngine gone(dead, psid);
    EXPECT_EQ(gone.rank_baidu("园林绿化", site_url), "查询失败");
    EXPECT_EQ(gone.rank_360("园林绿化", site_url, ranking::kLast360Page), "查询失败");
    EXPECT_EQ(gone.rank_sogou("园林绿化", site_url), "查询失败");
    EXPECT_EQ(psid.get(), "");
}

// Every page a look-up reads must be one of the engine's result pages: an
// error (by its status, even one laid out like results) or a page without
// the engine's own markers ends the look-up as a failure, on any page of
// the 360 walk, never as "not in the top 100".
TEST_F(RankEngineTest, AnyPageThatIsNoResultPageFailsTheLookup)
{
    struct Case {
        const char* role;
        const char* kind;
        int page;              // of the 360 walk
        std::size_t requests;  // 360 pages asked for
    } const cases[] = {
        {"baidu", "error", 1, 0},   {"baidu", "captcha", 1, 0},   {"baidu", "stale", 1, 0},
        {"sogou", "error", 1, 0},   {"sogou", "captcha", 1, 0},   {"sogou", "stale", 1, 0},
        {"so360", "error", 1, 1},   {"so360", "captcha", 1, 1},   {"so360", "stale", 1, 1},
        {"so360", "error", 2, 2},   {"so360", "captcha", 2, 2},   {"so360", "stale", 2, 2},
        {"so360", "error", 10, 10}, {"so360", "captcha", 10, 10}, {"so360", "stale", 10, 10},
    };
    const ranking::RankEngine e = engine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.kind + " on page " + std::to_string(c.page));
        ASSERT_TRUE(sim->reset_scenarios());
        sim->clear_log();
        ASSERT_TRUE(sim->set_scenario("bad_page", c.role,
                                      {{"kind", c.kind}, {"page", std::to_string(c.page)}}));
        // 园林绿化 ranks on Baidu and Sogou; 苗木基地 is on no 360 page,
        // so the walk reaches page 10.
        const std::string role = c.role;
        if (role == "baidu")
            EXPECT_EQ(e.look_up_baidu("园林绿化", site_url).rank, "查询失败");
        if (role == "sogou")
            EXPECT_EQ(e.look_up_sogou("园林绿化", site_url).rank, "查询失败");
        if (role == "so360") {
            EXPECT_EQ(e.look_up_360("苗木基地", site_url, ranking::kLast360Page).rank, "查询失败");
            // The walk ends at the page that failed.
            EXPECT_EQ(searches("so360").size(), c.requests);
        }
    }
    // The same look-ups with good pages.
    ASSERT_TRUE(sim->reset_scenarios());
    EXPECT_EQ(e.look_up_baidu("园林绿化", site_url).rank, "第7个");
    EXPECT_EQ(e.look_up_sogou("园林绿化", site_url).rank, "第5个");
    EXPECT_EQ(e.look_up_360("苗木基地", site_url, ranking::kLast360Page).rank, "100名以外");
}

// With "drift" the simulated engines move the site at every look-up, so a
// rank history has shape; a 360 look-up counts once however many pages it
// reads, and a site that is not listed stays so.
TEST_F(RankEngineTest, DriftingEnginesMoveTheSiteAtEveryLookup)
{
    ASSERT_TRUE(sim->set_scenario("drift"));
    const ranking::RankEngine e = engine();
    struct Step {
        const char* baidu;
        const char* so360;
        const char* sogou;
        const char* roof_360;  // 屋顶花园, listed on 360's second page
    } const steps[] = {
        {"第7个", "第1页第1个", "第8个", "第2页第4个"},
        {"第5个", "第1页第6个", "第6个", "第2页第9个"},
        {"第8个", "第1页第3个", "第5个", "第2页第6个"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.baidu);
        EXPECT_EQ(e.rank_baidu("园林绿化", site_url), step.baidu);
        EXPECT_EQ(e.rank_360("园林绿化", site_url, ranking::kLast360Page), step.so360);
        EXPECT_EQ(e.rank_sogou("园林绿化", site_url), step.sogou);
        EXPECT_EQ(e.rank_360("屋顶花园", site_url, ranking::kLast360Page), step.roof_360);
        EXPECT_EQ(e.rank_sogou("屋顶花园", site_url), "100名以外");
    }
}

std::vector<std::string> ranks_of(const ranking::LookupResult& result)
{
    std::vector<std::string> ranks;
    for (const ranking::CompetitorRank& competitor : result.competitors)
        ranks.push_back(competitor.rank);
    return ranks;
}

// The simulated engines list rival sites, which "drift" moves at every
// look-up. Each competitor gets the place its page shows; 360 stops at the
// site's page, so a competitor further down is not seen, unless all ten
// pages were read.
TEST_F(RankEngineTest, CompetitorsGetThePlacesTheirPagesShow)
{
    ASSERT_TRUE(sim->set_scenario("drift"));
    ranking::RankEngine e = engine();
    e.set_competitors({"http://www.lvhua-rival.cn", "http://www.miaomu-rival.cn",
                       "http://www.yuanyi-rival.cn", "http://www.absent-rival.cn"});
    using Ranks = std::vector<std::string>;
    struct Step {
        Ranks site;  // Baidu, 360, Sogou
        Ranks baidu;
        Ranks so360;
        Ranks sogou;
    } const steps[] = {
        // The first rival's Baidu place is the site's: it stands one lower.
        {{"第3个", "第3页第1个", "第15个"},
         {"第4个", "第21个", "第32个", "100名以外"},
         {"第1页第2个", "第2页第7个", "-", "-"},
         {"第6个", "第24个", "第86个", "100名以外"}},
        {{"第1个", "第3页第6个", "第13个"},
         {"第9个", "第7个", "第44个", "100名以外"},
         {"第1页第8个", "第1页第3个", "-", "-"},
         {"第12个", "第10个", "第98个", "100名以外"}},
        {{"第4个", "第3页第3个", "第12个"},
         {"第1个", "第14个", "第40个", "100名以外"},
         {"第1页第1个", "第1页第10个", "-", "-"},
         {"第3个", "第17个", "第94个", "100名以外"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.site[0]);
        const ranking::LookupResult baidu = e.look_up_baidu("绿化工程", site_url);
        EXPECT_EQ(baidu.rank, step.site[0]);
        EXPECT_EQ(ranks_of(baidu), step.baidu);
        const ranking::LookupResult so360 =
            e.look_up_360("绿化工程", site_url, ranking::kLast360Page);
        EXPECT_EQ(so360.rank, step.site[1]);
        EXPECT_EQ(ranks_of(so360), step.so360);
        const ranking::LookupResult sogou = e.look_up_sogou("绿化工程", site_url);
        EXPECT_EQ(sogou.rank, step.site[2]);
        EXPECT_EQ(ranks_of(sogou), step.sogou);
    }
    // The site is on no page: all ten were read, so an unlisted competitor
    // is out of the top 100. The competitors' addresses are kept.
    const ranking::LookupResult walked = e.look_up_360("苗木基地", site_url, ranking::kLast360Page);
    EXPECT_EQ(walked.rank, "100名以外");
    EXPECT_EQ(ranks_of(walked), (Ranks{"第1页第2个", "第2页第7个", "第4页第7个", "100名以外"}));
    EXPECT_EQ(walked.competitors[0].address,
              "http://www.lvhua-rival.cn/%E8%8B%97%E6%9C%A8%E5%9F%BA%E5%9C%B0.html");
    // Three pages for each look-up of the site on page 3, ten for the walk.
    EXPECT_EQ(searches("so360").size(), 3u * 3u + 10u) << "no page more for competitors";
    // A failed look-up fails for every competitor too.
    ASSERT_TRUE(sim->set_scenario("no_markers"));
    EXPECT_EQ(ranks_of(e.look_up_sogou("绿化工程", site_url)),
              (Ranks{"查询失败", "查询失败", "查询失败", "查询失败"}));
}

// Baidu alone asks again after an empty reply, once.
TEST(BaiduRetry, AnEmptyReplyIsFetchedOnceMore)
{
    struct Case {
        int empty_replies;
        int expected_requests;
        const char* rank;
    } const cases[] = {{0, 1, "第2个"}, {1, 2, "第2个"}, {2, 2, "查询失败"}, {5, 2, "查询失败"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.empty_replies);
        testsupport::LocalServer server;
        std::atomic<int> requests{0};
        server.route("/s", [&](const httplib::Request&, httplib::Response& res) {
            if (++requests <= c.empty_replies) {
                res.set_content("", "text/html");
                return;
            }
            res.set_content(
                R"(<div class="result c-container " id="2"><span class="g">www.acme-pumps.cn/&nbsp;</span><div>)",
                "text/html; charset=utf-8");
        });

        web::Endpoints endpoints;
        endpoints.baidu = server.host();
        ranking::SharedText psid;
        EXPECT_EQ(ranking::RankEngine(endpoints, psid).rank_baidu("k", "http://www.acme-pumps.cn"),
                  c.rank);
        EXPECT_EQ(requests.load(), c.expected_requests);
    }
}

}  // namespace
