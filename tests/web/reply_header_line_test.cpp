// Reply header lines as libcurl hands them over, one call per line.

#include "client/web/http_headers.h"
#include "client/web/reply_header_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The rows pin the match to exactly the name Set-Cookie, in any case, followed at once by a colon.
// An empty value after the colon still counts. A leading blank, a blank before the colon, a longer
// or prefixed name, or a missing colon does not.
TEST(ReplyHeaderLine, SetCookieIsRecognisedByItsExactNameInAnyCase)
{
    // Each row holds a raw line, given without its line ending, and the verdict expected for it.
    const struct {
        const char* line;
        bool set_cookie;
    } cases[] = {
        {"Set-Cookie: a=1; path=/", true},
        {"SET-COOKIE:a=1", true},
        {"set-cookie:", true},
        {"Set-Cookie : a=1", false},  // no blank is allowed before the colon
        {"Set-Cookie2: a=1", false},
        {" Set-Cookie: a=1", false},
        {"X-Set-Cookie: a=1", false},
        {"Set-Cookie", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // All rows run in one test body, so the trace labels any failure with the line that caused
        // it.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(web::is_set_cookie_line(c.line), c.set_cookie);
    }
}

// Only the headers of the last reply stay in the block. Status lines and blank lines never enter
// it, and every kept line ends in CRLF: "A: 1\n" becomes "A: 1\r\n" and "B: 2\r\r\n" becomes "B:
// 2\r\n". Cookie lines gather across every reply, including a redirect's, stripped of their ending
// and spelled as received.
TEST(ReplyHeaderLine, TheBlockHoldsTheLastReplyAndCookiesOfEveryReply)
{
    const struct {
        const char* what;
        Lines raw;
        std::string block;
        Lines cookies;
    } cases[] = {
        {"one reply",
         {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "Set-Cookie: a=1; path=/\r\n",
          "\r\n"},
         "Content-Type: text/html\r\nSet-Cookie: a=1; path=/\r\n",
         {"Set-Cookie: a=1; path=/"}},
        {"redirect then reply",
         {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "Set-Cookie: s=1;\r\n", "\r\n",
          "HTTP/1.1 200 OK\r\n", "set-cookie: t=2;\r\n", "\r\n"},
         "set-cookie: t=2;\r\n",
         {"Set-Cookie: s=1;", "set-cookie: t=2;"}},
        {"100 Continue first",
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Server: x\r\n", "\r\n"},
         "Server: x\r\n",
         {}},
        {"bare LF and doubled CR endings",
         {"A: 1\n", "B: 2\r\r\n", "C: 3"},
         "A: 1\r\nB: 2\r\nC: 3\r\n",
         {}},
        {"a CR inside a line is kept", {"A: 1\r2\r\n"}, "A: 1\r2\r\n", {}},
        {"blank lines are dropped", {"\r\n", "\n", ""}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The block and cookies start empty for each row, so nothing carries over from an earlier
        // row.
        std::string block;
        Lines cookies;
        // The lines go in one call each and in order, because the outcome depends on which lines
        // came earlier.
        for (const std::string& raw : c.raw)
            web::take_reply_header_line(raw, block, cookies);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(cookies, c.cookies);
    }
}

TEST(ReplyHeaderLine, LocationAndNewCookiesAreReadFromWhatWasTaken)
{
    // Two replies arrive with no blank line between them. What is read afterwards must still come
    // from the second reply only.
    std::string block;
    Lines cookies;
    for (const char* raw :
         {"HTTP/1.1 302 Found\r\n", "Location: /old\r\n", "Set-Cookie: a=1; x\r\n",
          "HTTP/1.1 301 Moved\r\n", "location:  /new \r\n", "Set-Cookie: b=2\r\n"})
        web::take_reply_header_line(raw, block, cookies);
    // The lowercase name still matches, and the blanks around the value are trimmed.
    EXPECT_EQ(web::location_of(block), "/new");
    // A Set-Cookie line without ";" is a whole pair.
    EXPECT_EQ(web::new_cookies_of(cookies), "a=1; b=2; ");
}

}  // namespace
