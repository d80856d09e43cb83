// Baidu's web search: result pages in Baidu's markup (blocks cut between
// "<div class=\"result c-container" and "</span><div", the display address
// in <span class="g">, the rank in the block's id), and the /link redirect
// its result links go through.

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

std::size_t results_per_page(const httplib::Request& req)
{
    // Uppercase RN wins over rn; text that does not parse gives 10, and the count is clamped, so
    // rn=500 gives 100 and rn=0 gives 1.
    const std::string rn =
        req.has_param("RN") ? req.get_param_value("RN") : req.get_param_value("rn");
    std::size_t count = 10;
    try {
        if (!rn.empty())
            count = std::stoul(rn);
    } catch (...) {
        count = 10;
    }
    return std::clamp<std::size_t>(count, 1, 100);
}

std::string block(const SimWorld& world, const ResultItem& item, const std::string& id)
{
    // An empty id selects the fixture that has no rank id.
    const std::string fixture = id.empty() ? "baidu/result_noid.html" : "baidu/result.html";
    return world.page(fixture, {{"id", id},
                                {"title", item.title},
                                {"link", world.url("baidu") + "/link?url=" + url_encode(item.link)},
                                {"display", item.display},
                                {"abstract", item.abstract},
                                {"date", item.date}});
}

void results(RoleContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    wait_engine_latency(ctx);
    const SimWorld& world = ctx.world();
    const std::string keyword = req.get_param_value("wd");
    // Error gives a 503 page, Captcha (or no_markers) gives the captcha page, and Stale gives a
    // full results page with status 503.
    const std::optional<BadPage> bad = bad_page(ctx);
    if (bad == BadPage::Error) {
        ctx.html(res, world.page("common/unavailable.html"), 503);
        return;
    }
    if (ctx.scenario("no_markers") || bad == BadPage::Captcha) {
        ctx.html(res, world.page("baidu/captcha.html"));
        return;
    }
    RankRule rule = find_rank_rule(world, "baidu", keyword, false);
    // Without drift the lookup number is 0 and the fixture's rank stays as it is.
    const std::size_t lookup = ctx.scenario("drift") ? lookup_number("baidu", keyword, true) : 0;
    if (ctx.scenario("drift"))
        rule.rank = drifted_rank(rule.rank, lookup, "baidu");
    const std::size_t count = results_per_page(req);
    const std::vector<RivalPlace> rivals = rival_places("baidu", lookup, rule.rank, count);
    std::string blocks;
    // blank_first adds an extra empty block before the ranked results.
    if (rule.flags.count("blank_first"))
        blocks += world.page("baidu/result_blank.html");
    for (std::size_t i = 1; i <= count; ++i) {
        // With noid, the page holds count + 1 blocks.
        if (i == 1 && rule.flags.count("noid")) {
            // An advertised copy of the site's result: same address, no rank id.
            blocks += block(world, customer_result(world, keyword), "");
        }
        const std::string rival = rival_at(rivals, i);
        // Position i shows the customer when it equals the rank, otherwise the rival placed there,
        // otherwise filler; a rank of 0 or above count leaves the customer off the page.
        ResultItem item = i == rule.rank   ? customer_result(world, keyword)
                          : !rival.empty() ? rival_result(rival, keyword)
                                           : filler_result(world, "baidu", keyword, i);
        // tail replaces the customer's display address with the host tail plus "/".
        if (item.customer && rule.flags.count("tail"))
            item.display = host_tail(world.host("customer_site")) + "/";
        blocks += block(world, item, std::to_string(i));
    }
    ctx.html(res,
             world.page("baidu/page.html", {{"keyword", html_escape(keyword)},
                                            {"results", blocks},
                                            {"count", std::to_string(count)}}),
             bad == BadPage::Stale ? 503 : 200);
}

}  // namespace

void install_baidu(RoleContext& ctx)
{
    ctx.get("/s", [&ctx](const auto& req, auto& res) { results(ctx, req, res); });
    // Only absolute http or https targets are redirected; anything else gets the 404 page.
    ctx.get("/link", [&ctx](const httplib::Request& req, httplib::Response& res) {
        wait_engine_latency(ctx);
        const std::string target = req.get_param_value("url");
        if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) {
            ctx.not_found(req, res);
            return;
        }
        // set_redirect sets Location, and html then supplies the body while keeping status 302.
        res.set_redirect(target, 302);
        ctx.html(res, ctx.world().page("baidu/redirect.html", {{"target", html_escape(target)}}),
                 302);
    });
}

}  // namespace sim
