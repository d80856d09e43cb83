#pragma once
// One synchronous HTTP exchange on a libcurl easy handle: the transport under
// http_request and fetch_page. Cookies and header policy are the callers'.

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace web {

struct CurlTransfer {
    // in
    std::string url;
    std::string method = "GET";  // upper case
    std::vector<std::string>
        header_lines;  // "Name:value" exactly as sent, or "Name;" for an empty value
    std::string body;
    bool follow_redirects = true;
    std::optional<long> timeout_ms;  // per phase; nothing: libcurl's own defaults
    std::stop_token stop;
    std::size_t body_cap = std::size_t{64} << 20;
    // The Cookie header of each hop (redirects included), asked just before
    // the hop goes out; an empty text sends none.
    std::function<std::string(const std::string& url)> cookies_for;
    bool cookies_after_headers = false;  // the Cookie line after header_lines, not before
    // Each hop's Set-Cookie lines with the hop's address, once its reply is
    // in and before the next hop goes out.
    std::function<void(const std::string& url, const std::vector<std::string>& lines)> take_cookies;

    // out
    bool ok = false;            // a complete reply arrived
    long status = 0;            // HTTP status of the final reply, 0 when none
    std::string reply;          // body bytes; empty unless ok
    std::string reply_headers;  // header lines of the final reply, each ending in CR LF
    std::vector<std::string>
        set_cookie_lines;  // Set-Cookie lines of every complete reply, redirects included
    std::string error;     // libcurl's text when not ok
};

// Runs the exchange, one hop at a time: redirects (http and https, at most
// 20) are followed here rather than inside libcurl, so each hop carries the
// cookies of its own address and a Referer that leaves the host keeps only
// the origin. Connecting gives up after the time-out; so does a
// transfer that receives nothing for that long, while a slow one that keeps
// moving goes on. A stop request aborts at once, even in the middle of a read.
void perform_transfer(CurlTransfer& transfer);

// Per-phase time-out of a `timeout_s` parameter: 15 s for 0 and anything
// below 1 except -1; nothing (libcurl's defaults) for -1.
std::optional<long> timeout_ms_for(int timeout_s);

}  // namespace web
