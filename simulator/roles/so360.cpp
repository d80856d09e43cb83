// 360 Search: result pages walked ten results at a time. Every page carries
// a psid in a hidden input, and page n > 1 only answers with results when
// the request brings the psid of page n - 1, as the client's paging does.

#include "simulator/bad_page.h"
#include "simulator/engine_latency.h"
#include "simulator/engine_results.h"
#include "simulator/role_context.h"
#include "simulator/roles/roles.h"
#include "simulator/template_text.h"

#include <httplib.h>

#include <cstdint>
#include <cstdio>

namespace sim {
namespace {

// The walk has ten pages: page numbers above this answer the no-results page, the pager lists
// exactly pages 1 to 10, and rivals are placed over per_page * last_page = 100 overall places.
constexpr std::size_t per_page = 10;
constexpr std::size_t last_page = 10;

// Builds the psid from keyword and page alone, so it is the same on every request and every run.
// Two 64-bit multiply-xor hashes with different seeds run over the same text, and each is printed
// as 16 hex digits, giving 32 characters.
std::string psid_for(const std::string& keyword, std::size_t page)
{
    std::string psid;
    for (std::uint64_t seed : {1469598103934665603ULL, 1099511628211ULL * 7}) {
        std::uint64_t hash = seed;
        // The "#" keeps keyword and page apart: without it, keyword "a1" on page 2 and keyword "a"
        // on page 12 would both hash "a12".
        for (unsigned char c : keyword + "#" + std::to_string(page))
            hash = (hash ^ c) * 1099511628211ULL;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        psid += hex;
    }
    return psid;
}

// Missing or empty pn means page 1, and "0" is raised to 1. Text that stoul cannot read throws and
// also gives 1, while a leading number is kept, so "3x" reads as page 3.
std::size_t page_number(const httplib::Request& req)
{
    try {
        const std::string pn = req.get_param_value("pn");
        return pn.empty() ? 1 : std::max<std::size_t>(1, std::stoul(pn));
    } catch (...) {
        return 1;
    }
}

}  // namespace

void serve_so360_page(RoleContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    wait_engine_latency(ctx);
    const SimWorld& world = ctx.world();
    const std::string keyword = req.get_param_value("q");
    const std::size_t page = page_number(req);
    TextValues values{{"keyword", html_escape(keyword)},
                      {"psid", psid_for(keyword, page)},
                      {"page", std::to_string(page)}};
    // The page number is passed so that a bad_page scenario with page=N hits only that page of the
    // walk.
    const std::optional<BadPage> bad = bad_page(ctx, page);
    if (bad == BadPage::Error) {
        ctx.html(res, world.page("common/unavailable.html"), 503);
        return;
    }
    // Both cases answer with the captcha page, which carries none of the result markers.
    if (ctx.scenario("no_markers") || bad == BadPage::Captcha) {
        ctx.html(res, world.page("so360/captcha.html", values));
        return;
    }
    // Page 1 needs no psid. Page 3 of "shoes" answers with results only if psid equals
    // psid_for("shoes", 2), the value that page 2 carried.
    const bool paged_right =
        page == 1 || req.get_param_value("psid") == psid_for(keyword, page - 1);
    if (!paged_right || page > last_page) {
        ctx.html(res, world.page("so360/no_results.html", values));
        return;
    }
    RankRule rule = find_rank_rule(world, "so360", keyword, true);
    // A look-up starts on page 1; its later pages show the same order.
    const std::size_t lookup =
        ctx.scenario("drift") ? lookup_number("so360", keyword, ctx.name() == "so360" && page == 1)
                              : 0;
    // Drift works on the overall place: page 2 rank 3 is place 13, and if it drifts to 21 the
    // customer shows on page 3 at rank 1. A rule.page of 0 means the customer is not listed, and
    // it stays so.
    if (ctx.scenario("drift") && rule.page > 0) {
        const std::size_t overall =
            drifted_rank((rule.page - 1) * per_page + rule.rank, lookup, "so360");
        rule.page = (overall - 1) / per_page + 1;
        rule.rank = (overall - 1) % per_page + 1;
    }
    // 0 when the customer is not listed, matching rule.page 0.
    const std::size_t customer_place = rule.page == 0 ? 0 : (rule.page - 1) * per_page + rule.rank;
    const std::vector<RivalPlace> rivals =
        rival_places("so360", lookup, customer_place, per_page * last_page);
    std::string results;
    for (std::size_t pos = 1; pos <= per_page; ++pos) {
        // The place over the whole walk, so rivals and fillers stay put between pages: page 3, pos
        // 4 is index 24.
        const std::size_t index = (page - 1) * per_page + pos;
        const std::string rival = rival_at(rivals, index);
        // The customer's slot wins over a rival at the same place, and a place with neither gets a
        // filler.
        ResultItem item = rule.page == page && rule.rank == pos ? customer_result(world, keyword)
                          : !rival.empty()                      ? rival_result(rival, keyword)
                                           : filler_result(world, "so360", keyword, index);
        if (item.customer && rule.flags.count("https"))
            item.link.replace(0, 4, "https");
        results += world.page("so360/result.html", {{"pos", std::to_string(pos)},
                                                    {"title", item.title},
                                                    {"link", item.link},
                                                    {"display", item.display},
                                                    {"abstract", item.abstract},
                                                    {"date", item.date}});
    }
    values["results"] = results;
    std::string pager;
    // The current page is bold text only. Each other page links with the psid of the page before
    // it, so following the pager always passes the paging check.
    for (std::size_t p = 1; p <= last_page; ++p)
        pager += p == page
                     ? "<strong>" + std::to_string(p) + "</strong>"
                     : "<a href=\"/s?q=" + url_encode(keyword) + "&pn=" + std::to_string(p) +
                           "&psid=" + psid_for(keyword, p - 1) +
                           "&src=srp_paging&fr=360sou_newhome\">" + std::to_string(p) + "</a>";
    values["pager"] = pager;
    // A stale bad page is the full result page sent with status 503.
    ctx.html(res, world.page("so360/page.html", values), bad == BadPage::Stale ? 503 : 200);
}

void install_so360(RoleContext& ctx)
{
    ctx.get("/s", [&ctx](const auto& req, auto& res) { serve_so360_page(ctx, req, res); });
    ctx.get("/", [&ctx](const auto&, auto& res) {
        ctx.html(res, ctx.world().page("so360/index.html"));
    });
}

}  // namespace sim
