#pragma once
// The parts of a request address that cookies depend on, read with libcurl's
// own URL parser (so a host is what libcurl connects to, never text inside a
// query or fragment), and the registrable domain of a host from the Public
// Suffix List.

#include <optional>
#include <string>
#include <string_view>

namespace web {

struct RequestAddress {
    std::string scheme;  // lower case: "http", "https"
    std::string host;    // lower case, without brackets for IPv6
    std::string port;    // as written, or empty
    std::string path;    // "/" when none
};

// Scheme, host, port and path of `url`; an address without a scheme is read
// as http. Nothing when libcurl cannot read a host from it.
std::optional<RequestAddress> parse_address(std::string_view url);

// The registrable domain of `host` ("demo.com.cn" for "www.demo.com.cn"),
// or empty for a host that has none: an IP address, a public suffix itself
// ("com.cn"), a name of one label.
std::string registrable_domain(std::string_view host);

// Where the cookies a host receives are filed and which hosts are sent them:
// every host of a registrable domain shares the domain's cookies; a host
// without one keeps its own (host-only).
struct CookieScope {
    std::string name;  // the registrable domain, or the host itself
    bool host_only = false;
    bool operator==(const CookieScope&) const = default;
    auto operator<=>(const CookieScope&) const = default;
};
CookieScope cookie_scope(std::string_view host);
// Whether a cookie of `scope` goes to `host`.
bool scope_covers(const CookieScope& scope, std::string_view host);

// Which part of an address `url_host` gives.
enum class HostPart {
    Host,          // "www.demo.com.cn"
    HostAndPort,   // "www.demo.com.cn:8080", the port only when written
    CookieDomain,  // the host's cookie scope name: "demo.com.cn"
};
// That part of `url`, lower case; empty when no host can be read.
std::string url_host(std::string_view url, HostPart part);

// "scheme://host[:port]/" of `url`, or empty.
std::string origin_of(std::string_view url);

}  // namespace web
