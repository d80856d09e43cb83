/*
 * Tests for turning a site string into a host name and an address. Ports, paths and IPv6 brackets
 * are stripped before a lookup. The lookup can also be given a stop token that may skip it
 * entirely.
 */
#include "client/checkup/host_address.h"

#include <gtest/gtest.h>

namespace checkup {
namespace {

TEST(HostAddress, HostNameDropsPortAndPath)
{
    // A bare "::1" stays whole instead of being read as host and port, and an unclosed bracket
    // gives no host.
    const struct {
        const char* site;
        const char* host;
    } cases[] = {
        {"www.example.cn", "www.example.cn"},
        {"www.example.cn:8080", "www.example.cn"},
        {"example.cn/index.html", "example.cn"},
        {"127.0.0.1:80", "127.0.0.1"},
        {"[::1]:8080", "::1"},
        {"::1", "::1"},
        {"[::1", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(host_name_of(c.site), c.host);
    }
}

TEST(HostAddress, LooksUpTheHostWithoutItsPort)
{
    // An empty host, alone or before a port, gives an empty address. localhost must resolve to the
    // IPv4 loopback.
    const struct {
        const char* site;
        const char* address;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.1:8080", "127.0.0.1"},
        {"localhost:8080", "127.0.0.1"},
        {"[::1]:8080", "::1"},
        {"", ""},
        {":8080", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(host_address(c.site), c.address);
    }
}

TEST(HostAddress, LookupUntilStoppedAnswersUnlessStoppedFirst)
{
    // The answer echoes its input, so each result shows which site was looked up.
    const SiteLookup answer = [](std::string_view site) { return "addr:" + std::string(site); };
    // No stop to wait for: the lookup runs right here.
    EXPECT_EQ(lookup_until_stopped(answer, "a.cn", {}), "addr:a.cn");
    std::stop_source running;
    EXPECT_EQ(lookup_until_stopped(answer, "b.cn", running.get_token()), "addr:b.cn");
    std::stop_source stopped;
    // When the stop is requested before the call, the result is empty and the lookup function is
    // never called.
    stopped.request_stop();
    bool called = false;
    EXPECT_EQ(lookup_until_stopped(
                  [&called](std::string_view) {
                      called = true;
                      return std::string("x");
                  },
                  "c.cn", stopped.get_token()),
              "");
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace checkup
