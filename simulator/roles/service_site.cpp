// The service's own web site: the status flag, the version manifest and the
// news and SEO pages shown in the client's panes.

#include "simulator/json_text.h"
#include "simulator/role_context.h"
#include "simulator/roles/roles.h"
#include "version/version.h"

#include <httplib.h>

namespace sim {
namespace {

// The service publishes the client it was built with unless a scenario says otherwise.
constexpr const char* client_version = VARNEL_VERSION_TEXT;

void manifest(RoleContext& ctx, httplib::Response& res)
{
    std::string version = client_version;
    const auto newer = ctx.scenario("newer_version");
    if (newer)
        version = param_text(*newer, "version", "V3.1.0");
    const auto inner = [](const std::string& text) {
        const std::string quoted = json_quote(text, true);
        return quoted.substr(1, quoted.size() - 2);
    };
    // A softurl of the test's choosing (empty, https, ...) replaces the package address.
    if (newer && newer->count("softurl")) {
        ctx.json(res, ctx.world().page(
                          "service_site/manifest_softurl.json",
                          {{"version", inner(version)}, {"softurl", inner(newer->at("softurl"))}}));
        return;
    }
    ctx.json(res, ctx.world().page("service_site/manifest.json", {{"version", inner(version)}}));
}

}  // namespace

void install_service_site(RoleContext& ctx)
{
    ctx.get("/client_status.php", [&ctx](const auto&, auto& res) {
        std::string status = "1";
        if (auto other = ctx.scenario("status_not_1")) {
            const auto text = other->find("text");  // may be empty on purpose
            status = text == other->end() ? "0" : text->second;
        }
        ctx.html(res, status);
    });
    ctx.get("/Download/?", [&ctx](const auto&, auto& res) { manifest(ctx, res); });
    ctx.get("/index.php/clientnews/?", [&ctx](const auto&, auto& res) {
        ctx.html(res, ctx.world().page("service_site/clientnews.html"));
    });
    ctx.get("/index.php/clientseo/?", [&ctx](const auto&, auto& res) {
        ctx.html(res, ctx.world().page("service_site/clientseo.html"));
    });
    ctx.get("/", [&ctx](const auto&, auto& res) {
        ctx.html(res, ctx.world().page("service_site/index.html"));
    });
}

}  // namespace sim
