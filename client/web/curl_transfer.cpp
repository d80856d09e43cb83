/*
 * Performs one HTTP request through libcurl and follows redirects itself, one hop at a time.
 * perform_transfer clears the CurlTransfer's results and copies the request into a Hop. It then
 * runs run_hop per hop until a reply that is not followed, a failure or a refused redirect.
 * run_hop borrows a lease from the connection pool and configures a fresh easy handle through
 * configure_handle and header_list. It drives that handle on the lease's multi handle, classifies
 * the outcome and logs it. The callbacks write into the transfer's reply, capped at body_cap, and
 * into the hop's header text and Set-Cookie lines. The transfer's stop token is checked before
 * starting, by the progress callback and by drive. Each hop gets cookies from cookies_for and
 * hands its Set-Cookie lines to take_cookies. prepare_next_hop then adjusts the method and Referer
 * for the next hop.
 */
#include "client/web/curl_transfer.h"

#include "client/web/connection_pool.h"
#include "client/web/reply_header_line.h"
#include "client/web/url_host.h"
#include "platform/log.h"
#include "text/cut.h"
#include "text/fold.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace web {
namespace {

// One hop: what it sends and what its reply left.
struct Hop {
    // The callbacks reach the reply buffer and body_cap through this pointer.
    CurlTransfer* transfer = nullptr;
    std::string url;
    std::string method;
    std::string body;
    std::vector<std::string> header_lines;
    // Set by on_body, so run_hop can report the body limit instead of libcurl's write error.
    bool over_cap = false;
    std::vector<std::string> set_cookie_lines;
    std::string reply_headers;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    const std::size_t n = size * count;
    std::string& reply = hop->transfer->reply;
    // Example: cap 1000, 900 bytes held and a 200-byte chunk gives 1100, so the chunk is refused.
    // Returning a count other than n makes libcurl end the transfer with an error.
    if (reply.size() + n > hop->transfer->body_cap) {
        hop->over_cap = true;
        return 0;  // aborts the transfer
    }
    reply.append(data, n);
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    const std::size_t n = size * count;
    // libcurl passes one whole header line per call, including its line ending.
    take_reply_header_line(std::string_view(data, n), hop->reply_headers, hop->set_cookie_lines);
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const CurlTransfer*>(user);
    // A nonzero return makes libcurl abort the transfer.
    return transfer->stop.stop_requested() ? 1 : 0;
}

// Connections outlive the transfer in the pool; a program the client starts
// must not inherit them.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address)
{
    // SOCK_CLOEXEC is ORed into the type, so the socket is closed across exec.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool names_header(const std::string& line, std::string_view name)
{
    // Example: "Accept: x" and "Accept;" name Accept, but "Accept-Language: x" does not, because
    // the next character must be ':' or ';'.
    return line.size() > name.size() && text::starts_with_ignoring_case(line, name) &&
           (line[name.size()] == ':' || line[name.size()] == ';');
}

void set_method_and_body(CURL* easy, const Hop& hop)
{
    const std::string& method = hop.method;
    const bool has_body = !hop.body.empty();
    // HEAD sends no body request. A plain GET resets to GET. Otherwise POST or any body goes as
    // post fields, and other methods are named by CUSTOMREQUEST: "PUT" with a body, or "DELETE"
    // alone.
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && !has_body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        if (method == "POST" || has_body) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(hop.body.size()));
            // libcurl does not copy POSTFIELDS data, so hop.body must stay unchanged until the hop
            // ends.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, hop.body.data());
        }
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

void configure_handle(CURL* e, Hop& hop, const CurlTransfer& transfer)
{
    curl_easy_setopt(e, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // HTTP/1.1 is forced for every hop.
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // No signals are used for timeouts, as transfers run on threads of their own.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    ConnectionPool::instance().share_with(e);
    // Requests go direct, whatever proxy the environment names.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed by perform_transfer, so each hop's cookies are taken and its method
    // and Referer adjusted.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // A reply that announces a larger size fails with CURLE_FILESIZE_EXCEEDED before any body
    // reaches on_body.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.body_cap));
    if (transfer.timeout_ms) {
        const long t = *transfer.timeout_ms;
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The stall window is the timeout rounded up to whole seconds, at least 1. Example: 1500
        // ms gives 2 s. A transfer still moving 1 byte per second has no overall time limit.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (t + 999) / 1000));
    }
    set_method_and_body(e, hop);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &hop);
    // Progress must be on, or the xferinfo callback is never called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    // The callback gets the transfer rather than the hop, as it only reads the stop token.
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
}

// The hop's own lines and its Cookie line; libcurl's own defaults that the
// caller did not ask for stay off the wire.
std::unique_ptr<curl_slist, ListDeleter> header_list(const Hop& hop, const std::string& cookies,
                                                     bool cookies_last)
{
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto add_line = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            // The append returns the same head for a non-empty list. Releasing first keeps reset
            // from freeing the list it was just handed. On a failed append, the line is dropped
            // and the list kept.
            headers.release();
            headers.reset(grown);
        }
    };
    // cookies_after_headers decides whether Cookie comes before or after the caller's lines.
    if (!cookies.empty() && !cookies_last)
        add_line("Cookie: " + cookies);
    for (const std::string& line : hop.header_lines)
        add_line(line);
    if (!cookies.empty() && cookies_last)
        add_line("Cookie: " + cookies);
    const auto caller_has = [&hop](std::string_view name) {
        return std::any_of(hop.header_lines.begin(), hop.header_lines.end(),
                           [name](const std::string& line) { return names_header(line, name); });
    };
    if (!caller_has("Accept"))
        add_line("Accept:");
    if (!caller_has("Expect"))
        add_line("Expect:");
    return headers;
}

// Driven through a multi handle so that a stop request wakes the wait at once
// instead of at libcurl's next progress tick. The handle keeps the connection
// for the next request; a reused connection the server has closed meanwhile
// is retried on a new one by libcurl itself. Whether the transfer finished,
// and libcurl's result.
std::pair<bool, CURLcode> drive(CURLM* multi, CURL* e, const std::stop_token& stop)
{
    curl_multi_add_handle(multi, e);
    CURLcode result = CURLE_OK;
    bool finished = false;
    {
        // If a stop was already requested, wakeup runs at once. Leaving this block ends the
        // callback before the handle is removed.
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (!finished) {
            // A multi error leaves finished false, which run_hop reports as interrupted unless a
            // stop was requested.
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    finished = true;
                }
            }
            if (finished || stop.stop_requested())
                break;
            // Waits at most 1000 ms for socket activity or a wakeup.
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
    }
    // Removing the handle lets run_hop clean it up, while the lease's multi handle stays ready for
    // later requests.
    curl_multi_remove_handle(multi, e);
    return {finished, result};
}

struct HopResult {
    bool ok = false;
    long status = 0;
    std::string redirect_url;  // absolute, when the reply names one
    std::string error;
};

// Method, host and path of the hop (never its query: it may carry an
// account's name or key), then the status or why there is none, and the time
// taken.
void log_hop(const Hop& hop, const HopResult& result, const char* detail,
             std::chrono::steady_clock::duration taken)
{
    constexpr std::string_view category = "varnel.web";
    const platform::LogLevel level =
        result.ok ? platform::LogLevel::Info : platform::LogLevel::Warning;
    if (!platform::log_enabled(level, category))
        return;
    std::string line = hop.method + " " + platform::address_for_log(hop.url);
    if (result.ok) {
        line += " " + std::to_string(result.status);
    } else {
        // libcurl's detail is preferred only when it holds text.
        std::string why = detail && *detail ? std::string(detail) : result.error;
        // libcurl may quote the address it was given.
        if (const std::size_t query = hop.url.find('?'); query != std::string::npos)
            why = text::replace_all(why, hop.url.substr(query), "?…");
        line += " failed: " + why;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(taken).count();
    line += " (" + std::to_string(ms) + " ms)";
    platform::log_write(level, category, line);
    // Counts only: what the cookies and the body hold stays out.
    if (result.ok && platform::log_enabled(platform::LogLevel::Debug, category))
        platform::log_write(platform::LogLevel::Debug, category,
                            "  " + std::to_string(hop.transfer->reply.size()) + " bytes, " +
                                std::to_string(hop.set_cookie_lines.size()) + " cookies set" +
                                (result.redirect_url.empty() ? "" : ", redirected"));
}

HopResult run_hop(Hop& hop, CurlTransfer& transfer)
{
    HopResult out;
    ConnectionPool::Lease lease = ConnectionPool::instance().lend(hop.url);
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    // Either a missing lease or a missing handle gives the same error.
    if (!easy || !lease) {
        out.error = "libcurl could not be initialised";
        return out;
    }
    CURL* e = easy.get();
    configure_handle(e, hop, transfer);
    // Cookies are read per hop, so a redirect target gets its own, including any that take_cookies
    // stored from the hop before.
    const std::string cookies = transfer.cookies_for ? transfer.cookies_for(hop.url) : "";
    const auto headers = header_list(hop, cookies, transfer.cookies_after_headers);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    // libcurl's own words on a failure: which host, port and system error.
    char detail[CURL_ERROR_SIZE] = "";
    // The buffer lives only in this function, so it is unhooked again before returning, ahead of
    // the handle's cleanup.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);

    const auto started = std::chrono::steady_clock::now();
    const auto [finished, result] = drive(lease.multi(), e, transfer.stop);
    // The status is read even on failure, and stays 0 when no reply arrived.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &out.status);
    if (finished && result == CURLE_OK && !hop.over_cap) {
        out.ok = true;
        char* location = nullptr;
        // With FOLLOWLOCATION off, REDIRECT_URL still gives the absolute address libcurl would
        // have gone to.
        if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            out.redirect_url = location;
    } else if (hop.over_cap || result == CURLE_FILESIZE_EXCEEDED) {
        out.error = "reply larger than the body limit";
    } else if (transfer.stop.stop_requested()) {
        out.error = "cancelled";
    } else {
        out.error = finished ? curl_easy_strerror(result) : "transfer interrupted";
    }
    // libcurl's detail is passed only for libcurl's own failures, not for the cap, a stop or an
    // interrupted drive.
    const bool curl_failed =
        finished && result != CURLE_OK && !hop.over_cap && !transfer.stop.stop_requested();
    log_hop(hop, out, curl_failed ? detail : nullptr, std::chrono::steady_clock::now() - started);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    return out;
}

bool is_redirect(long status)
{
    // Only these five statuses are followed. 300 and 304 replies are returned as they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the next hop sends: the method as browsers change it, and a Referer
// that leaves for another origin reduced to the origin it names.
void prepare_next_hop(Hop& hop, long status, std::string next_url)
{
    // 303 turns every method but HEAD into GET. 301 and 302 do so only for POST. 307 and 308 keep
    // both the method and the body.
    if ((status == 303 && hop.method != "HEAD") ||
        ((status == 301 || status == 302) && hop.method == "POST")) {
        hop.method = "GET";
        hop.body.clear();
    }
    const std::string next_origin = origin_of(next_url);
    for (auto it = hop.header_lines.begin(); it != hop.header_lines.end();) {
        if (!names_header(*it, "Referer")) {
            ++it;
            continue;
        }
        // The 8 characters skipped are "Referer:". Trimming removes the blank after them.
        const std::string referer = text::trim(std::string_view(*it).substr(8));
        const std::string origin = origin_of(referer);
        // Same origin keeps the full Referer. One without an origin is dropped. Any other is cut
        // to what origin_of returns.
        if (origin == next_origin) {
            ++it;
        } else if (origin.empty()) {
            it = hop.header_lines.erase(it);
        } else {
            *it++ = "Referer: " + origin;
        }
    }
    // Only the hop's copy of the headers changes, not the transfer's own lines.
    hop.url = std::move(next_url);
}

bool web_scheme(const std::string& url)
{
    const auto address = parse_address(url);
    return address && (address->scheme == "http" || address->scheme == "https");
}

// Hops are counted from 0, so 20 redirects are followed and a 21st is refused.
constexpr int max_redirects = 20;

}  // namespace

std::optional<long> timeout_ms_for(int timeout_s)
{
    // Example: 30 gives 30000 ms, -1 gives no timeout, and 0 or another negative gives 15000 ms.
    if (timeout_s == -1)
        return std::nullopt;
    return timeout_s >= 1 ? static_cast<long>(timeout_s) * 1000L : 15000L;
}

void perform_transfer(CurlTransfer& transfer)
{
    // Results are cleared first, so a failed or cancelled call leaves nothing from an earlier one.
    transfer.ok = false;
    transfer.status = 0;
    transfer.reply.clear();
    transfer.reply_headers.clear();
    transfer.set_cookie_lines.clear();
    transfer.error.clear();
    if (transfer.stop.stop_requested()) {
        transfer.error = "cancelled";
        return;
    }
    Hop hop;
    hop.transfer = &transfer;
    hop.url = transfer.url;
    hop.method = transfer.method;
    hop.body = transfer.body;
    hop.header_lines = transfer.header_lines;
    for (int redirects = 0;; ++redirects) {
        // The reply is per hop, so the transfer ends with only the last hop's body.
        transfer.reply.clear();
        hop.set_cookie_lines.clear();
        hop.reply_headers.clear();
        const HopResult result = run_hop(hop, transfer);
        if (!result.ok) {
            // On failure the reply is dropped, but Set-Cookie lines from earlier hops stay in the
            // transfer.
            transfer.error = result.error;
            transfer.reply.clear();
            return;
        }
        if (transfer.take_cookies)
            transfer.take_cookies(hop.url, hop.set_cookie_lines);
        transfer.set_cookie_lines.insert(transfer.set_cookie_lines.end(),
                                         hop.set_cookie_lines.begin(), hop.set_cookie_lines.end());
        const bool follow =
            transfer.follow_redirects && is_redirect(result.status) && !result.redirect_url.empty();
        // The refusal comes after this hop's cookies were already taken.
        if (follow && (redirects == max_redirects || !web_scheme(result.redirect_url))) {
            transfer.error = "redirect refused";
            transfer.reply.clear();
            return;
        }
        // With follow_redirects off, a redirect reply is returned as a success with its status.
        if (!follow) {
            transfer.ok = true;
            transfer.status = result.status;
            transfer.reply_headers = std::move(hop.reply_headers);
            return;
        }
        prepare_next_hop(hop, result.status, result.redirect_url);
    }
}

}  // namespace web
