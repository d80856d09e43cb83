#pragma once
// Host-name lookup of the site a check-up reports on.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace checkup {

// The host name part of a site address such as "www.example.com:8080" or
// "[::1]:80": no port, no path.
std::string host_name_of(std::string_view site);

// The IP address of the site's host as text (IPv4 dotted text when the host
// has one, else IPv6); empty when the lookup fails.
std::string host_address(std::string_view site);

// Runs `lookup(site)` on a thread of its own and waits for it until `stop`
// is requested; then it returns empty at once. A resolver cannot be
// interrupted, so a lookup left behind finishes by itself and its answer is
// dropped: nobody waits for it, the end of the program included.
using SiteLookup = std::function<std::string(std::string_view site)>;
std::string lookup_until_stopped(const SiteLookup& lookup, std::string_view site,
                                 std::stop_token stop);

}  // namespace checkup
