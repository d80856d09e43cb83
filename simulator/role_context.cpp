/*
 * Wraps one simulated role's route registration on a shared httplib server, so that every handler
 * the role installs logs its request, can be answered early by the role's active scenarios, and
 * can have its finished body replaced by a paced one. get and post pass handlers through wrap,
 * which runs log_request, then answer_before, then the handler, then shape_after. Scenarios are
 * looked up under this role's name in the world's scenario store. The /__log and /__scenario
 * control routes read and change the shared log and scenario state without that wrapping, and the
 * ".*" fallback routes turn unmatched requests into a wrapped 404 page.
 */
#include "simulator/role_context.h"

#include "simulator/json_text.h"
#include "simulator/paced_body.h"
#include "simulator/scenario_catalog.h"
#include "simulator/template_text.h"

#include <httplib.h>

#include <thread>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// httplib files these among the request headers; no client sent them.
bool is_server_note(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

// Sleeps in 20 ms steps until the span has passed or running turns false, so a shutdown ends even
// a 60000 ms stall within about 20 ms.
void wait_while_running(const std::atomic<bool>& running, Clock::duration span)
{
    const auto until = Clock::now() + span;
    while (running.load() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

RoleContext::RoleContext(std::string name, SimWorld& world, httplib::Server& server)
    : m_name(std::move(name)), m_world(world), m_server(server)
{
}

void RoleContext::get(const std::string& pattern, Handler handler)
{
    // Wrapping here is what gives every route of the role logging and scenario handling.
    m_server.Get(pattern, wrap(std::move(handler)));
}

void RoleContext::post(const std::string& pattern, Handler handler)
{
    m_server.Post(pattern, wrap(std::move(handler)));
}

// The handler is taken by const reference and copied once into each method's wrapper.
void RoleContext::get_or_post(const std::string& pattern, const Handler& handler)
{
    get(pattern, handler);
    post(pattern, handler);
}

std::optional<ScenarioParams> RoleContext::scenario(const std::string& name) const
{
    // find only looks the scenario up, while take_scenario goes through take; answer_before uses
    // take for fail_times.
    return m_world.scenarios().find(m_name, name);
}

bool RoleContext::take_scenario(const std::string& name)
{
    return m_world.scenarios().take(m_name, name);
}

void RoleContext::html(httplib::Response& res, const std::string& text, int status) const
{
    res.status = status;
    res.set_content(text, "text/html; charset=utf-8");
}

void RoleContext::plain(httplib::Response& res, const std::string& text,
                        const std::string& type) const
{
    res.status = 200;
    res.set_content(text, type);
}

void RoleContext::json(httplib::Response& res, const std::string& text) const
{
    // With not_json active, every JSON reply of this role becomes the 502 HTML page, whatever text
    // the handler built.
    if (scenario("not_json")) {
        html(res, m_world.page("common/bad_gateway.html"), 502);
        return;
    }
    plain(res, text, "application/json; charset=utf-8");
}

void RoleContext::not_found(const httplib::Request& req, httplib::Response& res) const
{
    // The request path is escaped before it is placed into the HTML page.
    html(res, m_world.page("common/not_found.html", {{"path", html_escape(req.path)}}), 404);
}

RoleContext::Handler RoleContext::wrap(Handler handler)
{
    // The lambda captures this, so the RoleContext must outlive the server that holds the handler.
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            // Logging comes first, so requests answered early by a scenario still show up in the
            // log; shape_after runs only when the handler itself ran.
            log_request(req);
            if (answer_before(res))
                return;
            handler(req, res);
            shape_after(res);
        };
}

void RoleContext::log_request(const httplib::Request& req)
{
    LogEntry entry;
    entry.role = m_name;
    entry.method = req.method;
    entry.target = req.target;
    entry.peer_port = req.remote_port;
    // Server-added address and port entries are left out, so only headers a client could send get
    // logged.
    for (const auto& [name, value] : req.headers)
        if (!is_server_note(name))
            entry.headers.emplace_back(name, value);
    entry.body = req.body;
    m_world.log().add(std::move(entry));
}

bool RoleContext::answer_before(httplib::Response& res)
{
    const auto& running = m_world.running();
    // slow only delays (1500 ms by default) and then lets the handler answer normally.
    if (auto slow = scenario("slow"))
        wait_while_running(running, std::chrono::milliseconds(param_size(*slow, "ms", 1500)));
    // A stall in the "headers" phase skips the handler and answers 504 with an empty body after up
    // to max_ms (default 60000); other phases are left to shape_after.
    if (auto stall = scenario("stall"); stall && param_text(*stall, "phase", "") == "headers") {
        wait_while_running(running, std::chrono::milliseconds(param_size(*stall, "max_ms", 60000)));
        html(res, "", 504);
        return true;
    }
    // fail_times goes through take_scenario rather than scenario, and each request it takes is
    // answered 503.
    if (take_scenario("fail_times")) {
        html(res, m_world.page("common/unavailable.html"), 503);
        return true;
    }
    return false;
}

void RoleContext::shape_after(httplib::Response& res)
{
    auto stall = scenario("stall");
    auto rate = scenario("rate_cap");
    auto cut = scenario("close_early");
    auto lie = scenario("size_lie");
    // A role that streams its own body applies these itself.
    if (res.content_provider_ || !(stall || rate || cut || lie))
        return;
    PacedBody body;
    body.content_type = res.get_header_value("Content-Type");
    body.length = res.body.size();
    // close_early makes only `after` bytes available, by default half the body: a 1000-byte body
    // stops after 500 bytes.
    if (cut)
        body.available = param_size(*cut, "after", body.length / 2);
    // size_lie runs after close_early and overrides it: all real bytes are available and the
    // announced length grows by extra, so 1000 bytes are announced as 2024.
    if (lie) {
        body.available = body.length;
        body.length += param_size(*lie, "extra", 1024);
    }
    // With no rate parameter the cap is 1048576.
    if (rate)
        body.rate = param_size(*rate, "rate", 1024 * 1024);
    if (stall) {
        body.stall = true;
        body.stall_limit = std::chrono::milliseconds(param_size(*stall, "max_ms", 60000));
    }
    // The body is moved into the source, which leaves res.body empty before send_paced.
    body.source = string_source(std::move(res.body));
    send_paced(res, std::move(body), m_world.running());
}

void RoleContext::install_control_routes()
{
    auto log = [this](const httplib::Request& req, httplib::Response& res) {
        // A DELETE or clear=1 empties the shared log; any other request returns entries filtered
        // by role and since.
        if (req.method == "DELETE" || req.get_param_value("clear") == "1") {
            m_world.log().clear();
            res.set_content("{\"ok\":true}\n", "application/json");
            return;
        }
        std::uint64_t since = 0;
        // stoull throws on text that is not a number or is out of range, and either case falls
        // back to since = 0.
        try {
            if (req.has_param("since"))
                since = std::stoull(req.get_param_value("since"));
        } catch (...) {
            since = 0;
        }
        res.set_content(m_world.log().to_json(req.get_param_value("role"), since),
                        "application/json; charset=utf-8");
    };
    m_server.Get("/__log", log);
    m_server.Delete("/__log", log);

    // name may list several scenarios separated by commas, and every query parameter other than
    // name and role becomes the parameter set shared by all of them.
    auto scenario = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string names = req.get_param_value("name");
        const std::string role = req.get_param_value("role");
        ScenarioParams params;
        for (const auto& [key, value] : req.params)
            if (key != "name" && key != "role")
                params[key] = value;
        std::string error;
        if (!role.empty() && m_world.port(role) == 0)
            error = "unknown role: " + role;
        std::vector<std::string> list;
        // Splits on commas and drops empty pieces: "slow,,stall," yields slow and stall, and the
        // final empty piece ends the loop at npos.
        for (std::size_t start = 0; !names.empty() && start <= names.size();) {
            const auto comma = names.find(',', start);
            const std::string one = names.substr(start, comma - start);
            if (!one.empty())
                list.push_back(one);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // The whole list is checked before anything is applied, so one bad name leaves the store
        // unchanged; only the last failing check's message is reported.
        for (const std::string& one : list)
            if (one != "reset" && !is_known_scenario(one))
                error = "unknown scenario: " + one;
        if (!error.empty()) {
            res.status = 400;
            res.set_content("{\"ok\":false,\"error\":" + json_quote(error) +
                                ",\"known\":" + scenario_catalog_json() + "}\n",
                            "application/json; charset=utf-8");
            return;
        }
        // Names are applied in the order listed.
        for (const std::string& one : list) {
            if (one == "reset")
                m_world.scenarios().reset(role);
            else
                m_world.scenarios().set(role, one, params);
        }
        res.set_content("{\"ok\":true,\"active\":" + m_world.scenarios().to_json() +
                            ",\"known\":" + scenario_catalog_json() + "}\n",
                        "application/json; charset=utf-8");
    };
    m_server.Get("/__scenario", scenario);
    m_server.Post("/__scenario", scenario);
}

void RoleContext::install_fallback_routes()
{
    // The fallback is wrapped too, so unmatched requests are still logged and still subject to the
    // role's scenarios.
    auto missing =
        wrap([this](const httplib::Request& req, httplib::Response& res) { not_found(req, res); });
    // ".*" matches any path for each of these six methods.
    m_server.Get(".*", missing);
    m_server.Post(".*", missing);
    m_server.Put(".*", missing);
    m_server.Patch(".*", missing);
    m_server.Delete(".*", missing);
    m_server.Options(".*", missing);
}

}  // namespace sim
