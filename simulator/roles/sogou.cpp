// Sogou: result pages whose blocks run from <h3 class="pt"> to "<!-- z -->",
// numbered from 0 by a RANK comment.

#include "simulator/bad_page.h"
#include "simulator/engine_latency.h"
#include "simulator/engine_results.h"
#include "simulator/role_context.h"
#include "simulator/roles/roles.h"
#include "simulator/template_text.h"

#include <httplib.h>

#include <algorithm>

namespace sim {
namespace {

// Missing or empty num means 10 results. A number is clamped to 1..100, so "0" gives 1 and "500"
// gives 100, and text that stoul cannot read gives 10.
std::size_t result_count(const httplib::Request& req)
{
    try {
        const std::string num = req.get_param_value("num");
        return num.empty() ? 10 : std::clamp<std::size_t>(std::stoul(num), 1, 100);
    } catch (...) {
        return 10;
    }
}

void results(RoleContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    wait_engine_latency(ctx);
    const SimWorld& world = ctx.world();
    // This engine carries the keyword in query, not in q.
    const std::string keyword = req.get_param_value("query");
    // No page number is passed here, so a bad_page scenario hits every result page.
    const std::optional<BadPage> bad = bad_page(ctx);
    if (bad == BadPage::Error) {
        ctx.html(res, world.page("common/unavailable.html"), 503);
        return;
    }
    if (ctx.scenario("no_markers") || bad == BadPage::Captcha) {
        ctx.html(res, world.page("sogou/antispider.html"));
        return;
    }
    // rule.rank is the 1-based place on this single page. A rank of 0, or one above count, matches
    // no i in the loop below, so the customer is not shown.
    RankRule rule = find_rank_rule(world, "sogou", keyword, false);
    const std::size_t lookup = ctx.scenario("drift") ? lookup_number("sogou", keyword, true) : 0;
    // With no paging to carry, drift moves the place itself.
    if (ctx.scenario("drift"))
        rule.rank = drifted_rank(rule.rank, lookup, "sogou");
    const std::size_t count = result_count(req);
    const std::vector<RivalPlace> rivals = rival_places("sogou", lookup, rule.rank, count);
    std::string blocks;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string rival = rival_at(rivals, i);
        const ResultItem item = i == rule.rank   ? customer_result(world, keyword)
                                : !rival.empty() ? rival_result(rival, keyword)
                                                 : filler_result(world, "sogou", keyword, i);
        // Blocks are numbered from 0: the first result, i = 1, is block "0" and carries
        // <!--RANK:0-->.
        const std::string n = std::to_string(i - 1);
        // The norank flag drops the RANK comment from the customer's block only; rival and filler
        // blocks keep theirs.
        const bool ranked = !(item.customer && rule.flags.count("norank"));
        blocks += world.page("sogou/result.html", {{"n", n},
                                                   {"rank", ranked ? "<!--RANK:" + n + "-->" : ""},
                                                   {"title", item.title},
                                                   {"link", item.link},
                                                   {"display", item.display},
                                                   {"abstract", item.abstract},
                                                   {"date", item.date}});
    }
    // A stale bad page keeps all the results but answers 503.
    ctx.html(res,
             world.page("sogou/page.html", {{"keyword", html_escape(keyword)},
                                            {"results", blocks},
                                            {"count", std::to_string(count)}}),
             bad == BadPage::Stale ? 503 : 200);
}

}  // namespace

void install_sogou(RoleContext& ctx)
{
    // The pattern matches both /tx and /web.
    ctx.get("/(tx|web)", [&ctx](const auto& req, auto& res) { results(ctx, req, res); });
    ctx.get("/", [&ctx](const auto&, auto& res) {
        ctx.html(res, ctx.world().page("sogou/index.html"));
    });
}

}  // namespace sim
