#include "client/web/url_host.h"

#include "text/fold.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <arpa/inet.h>

#include <memory>

namespace web {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string part_of(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string out(text);
    curl_free(text);
    return out;
}

bool is_ip_address(const std::string& host)
{
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The newer of the built-in list and the system's (libpsl compares them).
const psl_ctx_t* suffix_list()
{
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

std::optional<RequestAddress> parse_address(std::string_view url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle)
        return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    RequestAddress address;
    address.scheme = text::to_lower_ascii(part_of(handle.get(), CURLUPART_SCHEME));
    address.host = text::to_lower_ascii(part_of(handle.get(), CURLUPART_HOST));
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    if (address.host.empty())
        return std::nullopt;
    address.port = part_of(handle.get(), CURLUPART_PORT);
    address.path = part_of(handle.get(), CURLUPART_PATH);
    if (address.path.empty())
        address.path = "/";
    return address;
}

std::string registrable_domain(std::string_view host)
{
    // A name with a trailing dot, or whose last label is a number, is no
    // domain name the list speaks of (the latter an address of a form
    // inet_pton does not read).
    const std::string name(host);
    if (name.empty() || name.back() == '.' || is_ip_address(name))
        return {};
    const std::size_t last = name.rfind('.');
    if (name.find_first_not_of("0123456789", last == std::string::npos ? 0 : last + 1) ==
        std::string::npos)
        return {};
    const char* domain = psl_registrable_domain(suffix_list(), name.c_str());
    return domain ? std::string(domain) : std::string();
}

CookieScope cookie_scope(std::string_view host)
{
    std::string domain = registrable_domain(host);
    if (domain.empty())
        return CookieScope{text::to_lower_ascii(host), true};
    return CookieScope{std::move(domain), false};
}

bool scope_covers(const CookieScope& scope, std::string_view host)
{
    if (scope.host_only)
        return host == scope.name;
    if (host == scope.name)
        return true;
    return host.size() > scope.name.size() && host.ends_with(scope.name) &&
           host[host.size() - scope.name.size() - 1] == '.';
}

std::string url_host(std::string_view url, HostPart part)
{
    const auto address = parse_address(url);
    if (!address)
        return {};
    switch (part) {
    case HostPart::Host: return address->host;
    case HostPart::HostAndPort:
        return address->port.empty() ? address->host : address->host + ":" + address->port;
    case HostPart::CookieDomain: return cookie_scope(address->host).name;
    }
    return {};
}

std::string origin_of(std::string_view url)
{
    const auto address = parse_address(url);
    if (!address)
        return {};
    const bool v6 = address->host.find(':') != std::string::npos;
    std::string origin = address->scheme + "://" + (v6 ? "[" + address->host + "]" : address->host);
    if (!address->port.empty())
        origin += ":" + address->port;
    return origin + "/";
}

}  // namespace web
