// The HTTP request routine and the plain GET of result pages.

#include "client/web/http.h"

#include "client/web/cookies.h"
#include "client/web/curl_transfer.h"
#include "client/web/http_headers.h"
#include "client/web/set_cookie.h"
#include "text/charset.h"
#include "text/fold.h"
#include "text/utf8.h"

#include <ctime>

namespace web {
namespace {

constexpr const char* page_user_agent =
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.10 (KHTML, like Gecko) "
    "Chrome/7.0.536.2 Safari/534.10";

// Each hop's Set-Cookie lines go into the jar in order, filed under that
// hop's host, before the next hop is sent.
void file_hop_cookies(const std::string& url, const std::vector<std::string>& lines)
{
    const std::time_t now = std::time(nullptr);
    CookieStore& jar = CookieStore::instance();
    for (const std::string& line : lines)
        if (const auto cookie = parse_set_cookie(line, now))
            jar.apply(url, *cookie);
}

// The first hop sends the request's own cookie text; later hops what the
// jar holds for their address.
void wire_cookies(CurlTransfer& transfer, const std::string& first)
{
    transfer.cookies_for = [first, hop = 0](const std::string& url) mutable {
        return hop++ == 0 ? first : CookieStore::instance().cookies_for(url);
    };
    transfer.take_cookies = file_hop_cookies;
}

}  // namespace

std::string http_request(HttpRequest& request)
{
    request.method = text::to_upper_ascii(request.method);
    if (request.method.empty())
        request.method = "GET";
    if (request.headers.empty())
        request.headers = default_header_block(request.url);

    std::string cookies = CookieStore::instance().cookies_for(request.url);
    // The caller's cookies belong to the address asked for, as the jar's do.
    keep_callers_cookies(request.url, request.cookies);
    merge_cookies(cookies, request.cookies);
    request.cookies = cookies;

    CurlTransfer transfer;
    transfer.url = request.url;
    transfer.method = request.method;
    wire_cookies(transfer, request.cookies);
    for (std::string& line : request_header_lines(request.headers))
        transfer.header_lines.push_back(std::move(line));
    transfer.body = request.body_bytes.empty() ? request.body : request.body_bytes;
    transfer.follow_redirects = !request.no_redirect;
    transfer.timeout_ms = timeout_ms_for(request.timeout_s);
    transfer.stop = request.stop;
    perform_transfer(transfer);

    request.status = transfer.status;
    request.response_headers = transfer.reply_headers;
    request.location = location_of(transfer.reply_headers);
    request.new_cookies = new_cookies_of(transfer.set_cookie_lines);
    std::string reply = request.new_cookies;  // merge trims its argument; new_cookies stays as made
    merge_cookies(request.cookies, reply);
    return std::move(transfer.reply);
}

std::string http_request_text(HttpRequest& request)
{
    const std::string bytes = http_request(request);
    if (bytes.empty())
        return {};
    return text::convert_charset(text::without_utf8_bom(bytes), "UTF-8", "UTF-8");
}

std::string fetch_page(const std::string& url, const std::string& method, std::stop_token stop,
                       long* status)
{
    CurlTransfer transfer;
    transfer.url = url;
    transfer.method = method.empty() ? "GET" : text::to_upper_ascii(method);
    transfer.header_lines = {std::string("User-Agent: ") + page_user_agent, "Accept: */*"};
    wire_cookies(transfer, CookieStore::instance().cookies_for(url));
    transfer.cookies_after_headers = true;
    transfer.timeout_ms = timeout_ms_for(0);
    transfer.stop = std::move(stop);
    perform_transfer(transfer);
    if (status)
        *status = transfer.status;
    return std::move(transfer.reply);
}

}  // namespace web
