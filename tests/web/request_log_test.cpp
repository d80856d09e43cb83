// Every request leaves one log line per hop: method, address without its
// query, the status or libcurl's own words on the failure, and the time.
#include "client/web/http.h"
#include "platform/log.h"

#include "support/local_server.h"
#include "support/log_lines.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::logged;

// Four outcomes are covered: a plain answer, a followed redirect, a refused connection and a
// timeout. Each is checked against the log file written during one LogSession. No query text, and
// no "?" at all, may reach the log.
TEST(RequestLog, EachHopIsLoggedWithoutItsQueryWithItsStatusOrWhyItFailed)
{
    testsupport::LocalServer server;
    ASSERT_TRUE(server.ok());
    server.reply("/page", "ok");
    // The redirect target carries its own query, so the followed hop's address must also be logged
    // without it.
    server.route("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/page?after=redirect-secret");
    });
    // The 2.5-second sleep outlasts the 1-second timeout of the "timed out" row, so the request
    // gives up before any reply.
    server.route("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("late", "text/plain");
    });
    // The host points at a loopback port with nothing listening, so the "refused" row fails to
    // connect.
    const std::string closed = testsupport::closed_loopback_host();
    const struct {
        const char* name;
        std::string method;
        std::string url;
        int timeout_s;
        std::vector<std::vector<std::string>> lines;  // each: parts one line holds
    } cases[] = {
        {"answered",
         "GET",
         server.base() + "/page?user=alice&auth=query-secret",
         0,
         {{"info varnel.web: GET " + server.base() + "/page 200 (", " ms)"}}},
        {"redirected",
         "POST",
         server.base() + "/moved?token=query-secret",
         0,
         {{"info varnel.web: POST " + server.base() + "/moved 302 ("},
          {"info varnel.web: GET " + server.base() + "/page 200 ("}}},
        {"refused",
         "POST",
         "http://" + closed + "/login?password=query-secret",
         0,
         {{"warning varnel.web: POST http://" + closed + "/login failed: ",
           // libcurl's own text names the host and port it tried.
           "Failed to connect to 127.0.0.1 port"}}},
        {"timed out",
         "GET",
         server.base() + "/slow?key=query-secret",
         1,
         {{"warning varnel.web: GET " + server.base() + "/slow failed: ", "Operation too slow"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own folder, so the lines read back belong to that row alone.
        testsupport::TempDir folder;
        {
            // The inner block ends the session before log_lines reads the folder.
            platform::LogSession session("varnel", folder.str());
            web::HttpRequest request;
            request.url = c.url;
            request.method = c.method;
            request.timeout_s = c.timeout_s;
            // The result is not checked. Only what the request leaves in the log matters here.
            web::http_request(request);
        }
        const auto lines = testsupport::log_lines(folder.path());
        for (const auto& parts : c.lines)
            EXPECT_TRUE(logged(lines, parts)) << testsupport::shown(lines);
        // "?" is listed so that any surviving query fails the check, not only the known secret
        // values.
        for (const char* secret : {"query-secret", "redirect-secret", "?"})
            EXPECT_FALSE(logged(lines, {secret})) << testsupport::shown(lines);
    }
}

}  // namespace
