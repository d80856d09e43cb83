/*
 * Reads the role's "bad_page" scenario and answers only for its configured page (1 when unset),
 * with Error for any kind other than captcha or stale.
 */
#include "simulator/bad_page.h"

#include "simulator/role_context.h"
#include "simulator/scenario_set.h"

namespace sim {

std::optional<BadPage> bad_page(const RoleContext& ctx, std::size_t page)
{
    const std::optional<ScenarioParams> params = ctx.scenario("bad_page");
    if (!params || param_size(*params, "page", 1) != page)
        return std::nullopt;
    const std::string kind = param_text(*params, "kind", "error");
    if (kind == "captcha")
        return BadPage::Captcha;
    if (kind == "stale")
        return BadPage::Stale;
    return BadPage::Error;
}

}  // namespace sim
