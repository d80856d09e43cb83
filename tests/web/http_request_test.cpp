// The HTTP request routine against varnel-sim and against raw peers the test
// starts on loopback addresses.

#include "client/web/cookies.h"
#include "client/web/curl_transfer.h"
#include "client/web/http.h"
#include "support/loopback.h"
#include "support/sim_process.h"
#include "support/sim_raw_server.h"
#include "support/temp_dir.h"
#include "web/web_sim_test.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using testsupport::SimProcess;
using testsupport::SimRawServer;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// The lines http_request writes after "Referer: <url>" when headers is empty; each one starts with
// CRLF so they join straight onto the Referer line.
const std::string default_block_tail =
    "\r\nAccept: */*"
    "\r\nAccept-Language: zh-cn"
    "\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)"
    "\r\nContent-Type: application/x-www-form-urlencoded";

// A minimal 200 reply with body "ok".
const std::string ok_reply = SimRawServer::reply("200 OK", {"Content-Type: text/plain"}, "ok");

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class HttpRequest : public WebSimTest {};

TEST_F(HttpRequest, MethodIsUpperCasedInPlaceAndSentSo)
{
    // An empty method becomes GET; any other method is upper-cased, and the new spelling is
    // written back into request.method.
    const std::pair<const char*, const char*> cases[] = {
        {"get", "GET"}, {"", "GET"}, {"post", "POST"}, {"Delete", "DELETE"}, {"GET", "GET"}};
    for (const auto& [given, sent] : cases) {
        SCOPED_TRACE(given);
        sim->clear_log();
        web::HttpRequest request;
        request.url = sim->url("service_site") + "/client_status.php";
        request.method = given;
        web::http_request(request);
        EXPECT_EQ(request.method, sent);
        const auto log = sim->log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, sent);
    }
}

TEST_F(HttpRequest, EmptyHeadersSendTheDefaultBlockExactlyAndReturnIt)
{
    // One case without a body and one with, to check when Content-Length is added.
    const std::pair<const char*, std::string> cases[] = {{"GET", ""}, {"POST", "username=a&b=c"}};
    for (const auto& [method, body] : cases) {
        SCOPED_TRACE(method);
        SimRawServer peer(ok_reply);
        ASSERT_TRUE(peer.ok());
        web::HttpRequest request;
        request.url = peer.url("/index.php?g=User&m=Login&a=clientlogin");
        request.method = method;
        request.body = body;
        web::http_request(request);

        // An empty headers field is filled with a Referer naming the request's own URL, followed
        // by the default block, and that text is left in the field.
        EXPECT_EQ(request.headers, "Referer: " + request.url + default_block_tail);
        const auto received = peer.requests(1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(SimRawServer::request_line(received[0]),
                  std::string(method) + " /index.php?g=User&m=Login&a=clientlogin HTTP/1.1");
        // Content-Type is sent even on the GET; only Content-Length depends on there being a body.
        Lines expected{
            "Host: " + peer.host(),
            "Referer: " + request.url,
            "Accept: */*",
            "Accept-Language: zh-cn",
            "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
            "Content-Type: application/x-www-form-urlencoded"};
        if (!body.empty())
            expected.push_back("Content-Length: " + std::to_string(body.size()));
        EXPECT_EQ(SimRawServer::header_lines(received[0]), expected);
        EXPECT_EQ(SimRawServer::body_of(received[0]), body);
    }
}

TEST_F(HttpRequest, HeaderLinesSplitAtCrLfWithEverythingAfterTheFirstColonAsValue)
{
    struct Case {
        const char* headers;
        Lines sent;  // after the Host line
    };
    // Traced rules: everything after the first colon is the value, colons and leading blanks
    // included; no blank is needed after the colon; an empty value is kept; a line without a
    // colon, with an empty name, or with a blank in its name is dropped, and empty lines are
    // skipped. A bare LF does not split lines, so "X-Inject: a\nEvil: b" stays one line and is
    // dropped whole.
    const Case cases[] = {
        {"Referer: http://127.0.0.1:8080/a?b=c:d", {"Referer: http://127.0.0.1:8080/a?b=c:d"}},
        {"X-Two:  two blanks kept", {"X-Two:  two blanks kept"}},
        {"X-Tight:value", {"X-Tight:value"}},
        {"NoColonHere\r\nX-A: 1", {"X-A: 1"}},
        {"X-A: 1\r\n\r\nX-B: 2", {"X-A: 1", "X-B: 2"}},
        {"X-Empty:", {"X-Empty:"}},
        {": nameless\r\nBad Name: x\r\nX-Ok: y", {"X-Ok: y"}},
        {"X-Inject: a\nEvil: b", {}},
        {"just text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        SimRawServer peer(ok_reply);
        web::HttpRequest request;
        request.url = peer.url("/h");
        request.headers = c.headers;
        web::http_request(request);
        // A non-empty headers field is left as the caller gave it.
        EXPECT_EQ(request.headers, c.headers);
        const auto received = peer.requests(1);
        ASSERT_EQ(received.size(), 1u);
        // Host always comes first, followed by the caller's lines that survive.
        Lines expected{"Host: " + peer.host()};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(SimRawServer::header_lines(received[0]), expected);
    }
}

// A non-empty body_bytes is sent in place of body, even when body is empty; the raw case is built
// with an explicit length so its NUL byte is kept.
TEST_F(HttpRequest, BodyBytesAreSentInsteadOfTheTextBody)
{
    struct Case {
        std::string body;
        std::string body_bytes;
        std::string sent;
    };
    const Case cases[] = {
        {"a=1&b=2", "", "a=1&b=2"},
        {"a=1", std::string("raw\0\x01\xff", 6), std::string("raw\0\x01\xff", 6)},
        {"", "x=2", "x=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        SimRawServer peer(ok_reply);
        web::HttpRequest request;
        request.url = peer.url("/post");
        request.method = "POST";
        request.body = c.body;
        request.body_bytes = c.body_bytes;
        EXPECT_EQ(web::http_request(request), "ok");
        const auto received = peer.requests(1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(SimRawServer::body_of(received[0]), c.sent);
    }
}

TEST_F(HttpRequest, SetCookieLinesFillNewCookiesAndAreMergedAndStored)
{
    struct Case {
        Lines reply_headers;
        std::string new_cookies;
        std::string cookies;  // caller's "z=9;" merged with the reply's
    };
    // new_cookies gets "name=value; " for each Set-Cookie line, with attributes dropped. The
    // header name matches in any case, and a header that only contains Set-Cookie in its name is
    // ignored. cookies is the caller's list followed by the new ones, with a closing ";". In the
    // last z case the reply expires z, which leaves nothing.
    const Case cases[] = {
        {{"Set-Cookie: a=1; path=/"}, "a=1; ", "z=9; a=1;"},
        {{"Set-Cookie: b=2"}, "b=2; ", "z=9; b=2;"},
        {{"Set-Cookie: a=1; path=/", "Set-Cookie: c=3; HttpOnly"}, "a=1; c=3; ", "z=9; a=1; c=3;"},
        {{"set-cookie: d=4; Path=/"}, "d=4; ", "z=9; d=4;"},
        {{"Set-Cookie: z=; expires=Thu, 01-Jan-1970 00:00:01 GMT"}, "z=; ", ""},
        {{"X-Set-Cookie-Policy: e=5; strict"}, "", "z=9;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.new_cookies);
        // The store lives for the whole process, so without clearing it each case would also see
        // the cookies of earlier ones.
        web::CookieStore::instance().clear();
        SimRawServer peer(SimRawServer::reply("200 OK", c.reply_headers, "body"));
        web::HttpRequest request;
        request.url = peer.url("/cookies");
        request.cookies = "z=9;";
        web::http_request(request);
        EXPECT_EQ(request.new_cookies, c.new_cookies);
        EXPECT_EQ(request.cookies, c.cookies);
        // The store answers in its own form, without the closing ";".
        const std::string stored =
            c.cookies.empty() ? "" : c.cookies.substr(0, c.cookies.size() - 1);
        EXPECT_EQ(web::stored_cookies("127.0.0.1"), stored);
    }
}

TEST_F(HttpRequest, CookiesAReplyDeletesLeaveTheStoreAndAreNotSentAgain)
{
    const struct {
        const char* set_cookie;
        const char* new_cookies;
        // Traced rules: an expiry already passed, a Max-Age of 0, an empty value, and also the
        // bare value "deleted" each remove PHPSESSID from the store; a future expiry replaces the
        // old value. An expiry-based deletion is reported in new_cookies with an empty value.
        const char* stored;  // the store afterwards, "keep=1" set beside
    } cases[] = {
        {"Set-Cookie: PHPSESSID=deleted; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/",
         "PHPSESSID=; ", "keep=1"},
        {"Set-Cookie: PHPSESSID=deleted", "PHPSESSID=deleted; ", "keep=1"},
        {"Set-Cookie: PHPSESSID=; path=/", "PHPSESSID=; ", "keep=1"},
        {"Set-Cookie: PHPSESSID=x; Max-Age=0", "PHPSESSID=; ", "keep=1"},
        {"Set-Cookie: PHPSESSID=x; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "PHPSESSID=; ",
         "keep=1"},
        {"Set-Cookie: PHPSESSID=new; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "PHPSESSID=new; ",
         "PHPSESSID=new; keep=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set_cookie);
        web::CookieStore::instance().clear();
        web::store_cookies("127.0.0.1", "PHPSESSID=old; keep=1;");
        SimRawServer peer(SimRawServer::reply("200 OK", {c.set_cookie}, "bye"));
        web::HttpRequest sign_out;
        sign_out.url = peer.url("/logout");
        web::http_request(sign_out);
        EXPECT_EQ(sign_out.new_cookies, c.new_cookies);
        EXPECT_EQ(web::stored_cookies("127.0.0.1"), c.stored);
        // cookies mirrors the store afterwards, with a closing ";".
        EXPECT_EQ(sign_out.cookies, std::string(c.stored) + ";");

        web::HttpRequest next;
        next.url = peer.url("/next");
        web::http_request(next);
        // The second request's Cookie line (the header after Host) carries exactly what the store
        // holds, so a deleted cookie is not sent again.
        const auto sent = SimRawServer::header_lines(peer.requests(2).at(1));
        EXPECT_EQ(sent.at(1), "Cookie: " + std::string(c.stored) + ";");
    }
}

// 40 cookies of 44 to 45 characters each make about 1910 bytes joined with "; " (10 × 47 + 30 ×
// 48), well over the 1024-byte limit the test expects; the session cookie set later must still be
// sent, along with the first browser cookie.
TEST_F(HttpRequest, ASessionCookieIsSentBesideMoreBrowserCookiesThanFit)
{
    // Browser cookies mirrored in first, then the sign-in's session.
    for (int i = 0; i < 40; ++i)
        web::CookieStore::instance().set_cookie("http://127.0.0.1/", "_ga" + std::to_string(i),
                                                std::string(40, 'g'), web::CookieOrigin::Browser);
    SimRawServer sign_in(
        SimRawServer::reply("200 OK", {"Set-Cookie: PHPSESSID=s3ss; path=/"}, "ok"));
    web::HttpRequest first;
    first.url = sign_in.url("/sign-in");
    web::http_request(first);

    SimRawServer peer(ok_reply);
    web::HttpRequest next;
    next.url = peer.url("/page");
    web::http_request(next);
    // The header after Host is the Cookie line.
    const std::string cookie = SimRawServer::header_lines(peer.requests(1).at(0)).at(1);
    EXPECT_EQ(cookie.rfind("Cookie: ", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("PHPSESSID=s3ss;"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("_ga0="), std::string::npos) << cookie;
    // The cookie value is at most 1024 characters plus one.
    EXPECT_LE(cookie.size(), std::string("Cookie: ").size() + 1024 + 1);
}

TEST_F(HttpRequest, ACookieFromOneHostIsSentToTheHostsOfItsRegistrableDomain)
{
    web::HttpRequest sign_in;
    // Names under .localhost reach the loopback servers.
    const auto named = [](const std::string& host, int port) {
        // Builds a URL from a name under .localhost and a port, so differently named hosts all
        // reach loopback servers.
        return "http://" + host + ":" + std::to_string(port);
    };
    sign_in.url = named("www.demo.localhost", sim->port("account_server")) +
                  "/index.php?g=User&m=Login&a=clientlogin";
    sign_in.method = "POST";
    sign_in.body = "username=demo&password=pw&verifyCode=647&rand=9";
    web::http_request(sign_in);
    // Takes "PHPSESSID=<value>" out of the sign-in's new cookies, up to the next ';'.
    const auto at = sign_in.new_cookies.find("PHPSESSID=");
    ASSERT_NE(at, std::string::npos) << sign_in.new_cookies;
    const std::string session =
        sign_in.new_cookies.substr(at, sign_in.new_cookies.find(';', at) - at);

    // api.demo.localhost shares demo.localhost with the sign-in host; demo.other.localhost does
    // not.
    SimRawServer same_labels(ok_reply);
    SimRawServer other_labels(ok_reply);
    ASSERT_TRUE(same_labels.ok() && other_labels.ok());
    const std::string same = named("api.demo.localhost", same_labels.port());
    for (const std::string& base : {same, named("demo.other.localhost", other_labels.port())}) {
        web::HttpRequest request;
        request.url = base + "/page";
        web::http_request(request);
    }
    const auto shared = SimRawServer::header_lines(same_labels.requests(1).at(0));
    const auto separate = SimRawServer::header_lines(other_labels.requests(1).at(0));
    // The shared host receives the session and varnel_uid that the sign-in set.
    EXPECT_EQ(shared.at(1), "Cookie: " + session + "; varnel_uid=1024;");
    // The host under the other domain receives no Cookie line at all.
    for (const std::string& line : separate)
        EXPECT_NE(line.rfind("Cookie:", 0), 0u) << line;

    // The caller's value wins over the stored one for the same name.
    web::HttpRequest own;
    own.url = same + "/again";
    // The caller's PHPSESSID replaces the stored one in the same position; the stored varnel_uid
    // is still added after it.
    own.cookies = "PHPSESSID=mine;";
    web::http_request(own);
    EXPECT_EQ(SimRawServer::header_lines(same_labels.requests(2).at(1)).at(1),
              "Cookie: PHPSESSID=mine; varnel_uid=1024;");
}

TEST_F(HttpRequest, LocationIsReadWhenRedirectsAreOffAndFollowedOtherwise)
{
    const std::string target = sim->url("customer_site") + "/about/";
    // The simulator's link endpoint redirects to the URL percent-encoded in its url parameter.
    const std::string link = sim->url("baidu") + "/link?url=" + "http%3A%2F%2F" +
                             sim->host("customer_site") + "%2Fabout%2F";
    for (bool no_redirect : {true, false}) {
        SCOPED_TRACE(no_redirect);
        sim->clear_log();
        web::HttpRequest request;
        request.url = link;
        request.no_redirect = no_redirect;
        const std::string body = web::http_request_text(request);
        // With redirects off, location holds the redirect target and status is 302; when the
        // redirect is followed, location stays empty and status is 200.
        EXPECT_EQ(request.location, no_redirect ? target : "");
        EXPECT_EQ(request.status, no_redirect ? 302 : 200);
        EXPECT_EQ(body.find("关于我们") != std::string::npos, !no_redirect);
        // The customer site is contacted only when the redirect is followed.
        EXPECT_EQ(sim->log("customer_site").size(), no_redirect ? 0u : 1u);
        // Only the final reply's headers are reported, without status lines.
        EXPECT_EQ(request.response_headers.find("Location:") != std::string::npos, no_redirect);
        EXPECT_EQ(request.response_headers.find("HTTP/1.1"), std::string::npos);
        EXPECT_NE(request.response_headers.find("Content-Type: text/html; charset=utf-8\r\n"),
                  std::string::npos);
    }
}

// Of two Location headers the last one is taken, with blanks trimmed from both ends.
TEST_F(HttpRequest, TheLastLocationLineWinsTrimmed)
{
    SimRawServer peer(SimRawServer::reply(
        "302 Found", {"Location: http://first/", "Location:   http://127.0.0.1:1/second?a=b  "},
        ""));
    web::HttpRequest request;
    request.url = peer.url("/");
    request.no_redirect = true;
    web::http_request(request);
    EXPECT_EQ(request.location, "http://127.0.0.1:1/second?a=b");
}

// Stalls once while the body is arriving and once before the headers, with a one-second time-out.
TEST_F(HttpRequest, AStalledReplyEndsAfterTheTimeOutWithConsistentOutputs)
{
    for (const char* phase : {"body", "headers"}) {
        SCOPED_TRACE(phase);
        web::CookieStore::instance().clear();
        sim->set_scenario("stall", "service_site", {{"phase", phase}});
        web::HttpRequest request;
        request.url = sim->url("service_site") + "/client_status.php";
        request.method = "get";
        // Given without a closing ";"; it comes back as "k=v;" and is stored even though the
        // request fails.
        request.cookies = "k=v";
        // A stale value must be cleared, not left over from before.
        request.location = "stale";
        request.timeout_s = 1;
        const auto start = Clock::now();
        const std::string body = web::http_request(request);
        const double elapsed = seconds_since(start);
        // At least about the one-second time-out has passed; 0.9 s allows some clock slack.
        EXPECT_GE(elapsed, 0.9);
        EXPECT_LT(elapsed, 10.0);
        EXPECT_EQ(body, "");
        // The reply outputs are empty after a time-out, while the inputs are normalized as on
        // success: the method upper-cased and the default header block filled in.
        EXPECT_EQ(request.status, 0);
        EXPECT_EQ(request.response_headers, "");
        EXPECT_EQ(request.new_cookies, "");
        EXPECT_EQ(request.location, "");
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers, "Referer: " + request.url + default_block_tail);
        EXPECT_EQ(request.cookies, "k=v;");
        EXPECT_EQ(web::stored_cookies("127.0.0.1"), "k=v");
    }
}

TEST_F(HttpRequest, ASlowButMovingReplyIsNotCutOff)
{
    web::HttpRequest plain;
    plain.url = sim->url("baidu_home") + "/";
    const std::string whole = web::http_request(plain);
    // Gets the unthrottled page so its size can set the rate below.
    ASSERT_GT(whole.size(), 1500u);

    // About three seconds at this rate, with a one-second time-out per phase.
    sim->set_scenario("rate_cap", "baidu_home", {{"rate", std::to_string(whole.size() / 3)}});
    web::HttpRequest slow;
    slow.url = plain.url;
    slow.timeout_s = 1;
    const auto start = Clock::now();
    EXPECT_EQ(web::http_request(slow), whole);
    // At least two seconds shows that the throttle applied and that the one-second time-out, which
    // runs per phase, did not cut off a reply that kept moving.
    EXPECT_GE(seconds_since(start), 2.0);
    EXPECT_EQ(slow.status, 200);
}

TEST_F(HttpRequest, ARefusedConnectionReturnsEmptyAtOnce)
{
    web::HttpRequest request;
    // closed_loopback_host names a loopback address where nothing listens, so the connection is
    // refused.
    request.url = "http://" + testsupport::closed_loopback_host() + "/client_status.php";
    const auto start = Clock::now();
    EXPECT_EQ(web::http_request_text(request), "");
    EXPECT_LT(seconds_since(start), 2.0);  // far below the 15 s time-out
    EXPECT_EQ(request.status, 0);
    EXPECT_EQ(request.method, "GET");
}

TEST_F(HttpRequest, CancellingAStalledRequestReturnsPromptly)
{
    sim->set_scenario("stall", "aizhan");
    std::stop_source stop;
    web::HttpRequest request;
    request.url = sim->url("aizhan") + "/siteall/" + sim->host("customer_site") + "/";
    request.stop = stop.get_token();
    // Written by the cancelling thread and read here, so it is atomic; it holds the clock's raw
    // tick count.
    std::atomic<Clock::rep> stopped_at{0};
    std::jthread canceller([&stop, &stopped_at] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The time is taken just before the stop is requested, so after_stop_ms measures from the
        // stop onward.
        stopped_at = Clock::now().time_since_epoch().count();
        stop.request_stop();
    });
    const auto start = Clock::now();
    const std::string body = web::http_request(request);
    const auto end = Clock::now();
    EXPECT_EQ(body, "");
    EXPECT_EQ(request.status, 0);
    // Under two seconds shows that the stop ended the request, not the default time-out.
    EXPECT_LT(end - start, std::chrono::seconds(2));
    const double after_stop_ms = std::chrono::duration<double, std::milli>(
                                     end.time_since_epoch() - Clock::duration(stopped_at.load()))
                                     .count();
    // Records the delay as a property in the test's report and also prints it.
    RecordProperty("ms_after_stop", std::to_string(after_stop_ms));
    std::printf(
        "cancel: the request ended %.2f ms after the stop request (%.3f s after its start)\n",
        after_stop_ms, seconds_since(start));

    // A request whose stop was asked before it began sends nothing at all.
    sim->clear_log();
    web::HttpRequest late;
    late.url = sim->url("service_site") + "/client_status.php";
    // The token was stopped above, so this request ends before anything is sent; the empty log
    // shows it never reached the server.
    late.stop = stop.get_token();
    EXPECT_EQ(web::http_request(late), "");
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(HttpRequest, AReplyBodyOver64MiBIsDroppedAsAFailure)
{
    // 64 MiB, i.e. 67108864 bytes.
    constexpr std::size_t cap = std::size_t{64} << 20;
    struct Case {
        std::size_t size;
        bool announce_length;
        bool kept;
    };
    // A body of exactly the cap is kept; one byte more is dropped, whether its length was
    // announced up front or only known as it arrived.
    for (const Case c :
         {Case{cap, true, true}, Case{cap + 1, true, false}, Case{cap + 1, false, false}}) {
        SCOPED_TRACE(std::to_string(c.size) +
                     (c.announce_length ? " with length" : " without length"));
        // Clears the no_length scenario, so a case that announces its length is not affected by an
        // earlier one.
        sim->reset_scenarios();
        if (!c.announce_length)
            sim->set_scenario("no_length", "downloads");
        web::HttpRequest request;
        request.url = sim->url("downloads") + "/blob/" + std::to_string(c.size) + ".bin";
        const std::string body = web::http_request(request);
        EXPECT_EQ(body.size(), c.kept ? c.size : 0u);
        EXPECT_EQ(request.status, c.kept ? 200 : 0);
    }
}

TEST_F(HttpRequest, TextRepliesAreUtf8WithInvalidBytesReplaced)
{
    // Holds a lone 0xff byte and a trailing lead byte with no continuation.
    const std::string raw = "ok \xff 中文 \xc3";
    SimRawServer peer(SimRawServer::reply("200 OK", {"Content-Type: text/html"}, raw));
    web::HttpRequest bytes_request;
    bytes_request.url = peer.url("/t");
    // http_request returns the bytes unchanged.
    EXPECT_EQ(web::http_request(bytes_request), raw);

    web::HttpRequest text_request;
    text_request.url = peer.url("/t");
    // http_request_text replaces each invalid byte with the three-byte replacement sequence and
    // leaves valid UTF-8 as it is.
    EXPECT_EQ(web::http_request_text(text_request), "ok \xEF\xBF\xBD 中文 \xEF\xBF\xBD");
}

TEST_F(HttpRequest, TextRepliesLoseOneLeadingByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string body;
        std::string text;
    } cases[] = {
        {"status flag", bom + "1", "1"},
        {"json", bom + "{\"a\":1}", "{\"a\":1}"},
        {"only the first of two", bom + bom + "x", bom + "x"},
        {"one inside stays", "x" + bom, "x" + bom},
        {"nothing but the mark", bom, ""},
    };
    // Only one mark at the very start is removed, and only from text; a second mark, a mark later
    // in the body, and the bytes result stay untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimRawServer peer(SimRawServer::reply("200 OK", {"Content-Type: text/plain"}, c.body));
        web::HttpRequest text_request;
        text_request.url = peer.url("/t");
        EXPECT_EQ(web::http_request_text(text_request), c.text);
        // The bytes stay as they came.
        web::HttpRequest bytes_request;
        bytes_request.url = peer.url("/t");
        EXPECT_EQ(web::http_request(bytes_request), c.body);
    }
}

TEST(HttpTls, ACertificateNoAuthorityVouchesForIsRefused)
{
    testsupport::TempDir dir;
    const std::string cert = dir.str() + "/cert.pem";
    const std::string key = dir.str() + "/key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                             " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl is needed to make a test certificate";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    // Binds a free port chosen by the system.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::jthread serving([&server] { server.listen_after_bind(); });
    // Waits at most 500 × 10 ms = 5 s for the server to start listening.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The server answers a client that skips verification ...
    httplib::SSLClient lax("127.0.0.1", port);
    // Shows that the server itself works when verification is off, so the failure below comes from
    // verification alone.
    lax.enable_server_certificate_verification(false);
    const auto answered = lax.Get("/");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->body, "secret");

    // ... but not the client's routine, which verifies.
    web::HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    // The routine refuses the unverifiable certificate: empty body and status 0.
    EXPECT_EQ(web::http_request(request), "");
    EXPECT_EQ(request.status, 0);
    // Ends listen_after_bind, so the serving thread's join when the jthread is destroyed can
    // return.
    server.stop();
}

TEST(HttpTimeouts, EachPhaseGetsFifteenSecondsUnlessToldOtherwise)
{
    const std::pair<int, std::optional<long>> cases[] = {
        {0, 15000}, {-5, 15000}, {-1, std::nullopt}, {1, 1000}, {30, 30000}};
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(web::timeout_ms_for(given), expected);
    }
}

}  // namespace
