// The request routine's header texts: the caller's block becomes only
// well-formed request lines, and reply header lines (fed one by one, as
// libcurl does) leave a clean header block, a Location without line breaks
// and one cookie pair per Set-Cookie line.
//
// Input: the caller's header block (a FuzzedDataProvider string), then the
// reply's header bytes.

#include "client/web/http_headers.h"
#include "client/web/reply_header_line.h"
#include "fuzz/fuzz_support.h"
#include "text/cut.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzsupport::require;

bool is_token_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char);
}

void check_request_lines(const std::string& headers)
{
    for (const std::string& line : web::request_header_lines(headers)) {
        require(line.find_first_of("\r\n") == std::string::npos);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            require(line.ends_with(';') &&
                    is_token(std::string_view(line).substr(0, line.size() - 1)));
        else
            require(is_token(std::string_view(line).substr(0, colon)) && colon + 1 < line.size());
    }
}

void check_reply(std::string_view raw)
{
    std::string block;
    std::vector<std::string> set_cookie_lines;
    while (!raw.empty()) {
        const std::size_t nl = raw.find('\n');
        const std::size_t length = nl == std::string_view::npos ? raw.size() : nl + 1;
        web::take_reply_header_line(raw.substr(0, length), block, set_cookie_lines);
        raw.remove_prefix(length);
    }

    // Non-blank lines, each ending in CR LF, and no other line feed.
    for (std::size_t at = block.find('\n'); at != std::string::npos; at = block.find('\n', at + 1))
        require(at >= 2 && block[at - 1] == '\r' && block[at - 2] != '\n');
    require(block.empty() || (block.ends_with("\r\n") && !block.starts_with("\r\n")));
    for (const std::string& line : set_cookie_lines)
        require(web::is_set_cookie_line(line) && line.find('\n') == std::string::npos &&
                !line.ends_with('\r'));

    const std::string location = web::location_of(block);
    require(location == text::trim(location) && location.find('\n') == std::string::npos);
    require(block.find(location) != std::string::npos);

    // "pair; " per line, each pair trimmed and without ";".
    const std::string cookies = web::new_cookies_of(set_cookie_lines);
    require(static_cast<std::size_t>(std::count(cookies.begin(), cookies.end(), ';')) ==
            set_cookie_lines.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < set_cookie_lines.size(); ++i) {
        const std::size_t end = cookies.find("; ", start);
        require(end != std::string::npos);
        const std::string_view pair(cookies.data() + start, end - start);
        require(pair == text::trim(pair) && set_cookie_lines[i].find(pair) != std::string::npos);
        start = end + 2;
    }
    require(start == cookies.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string headers = input.ConsumeRandomLengthString(1024);
    const std::string reply = input.ConsumeRemainingBytesAsString();
    check_request_lines(headers);
    check_reply(reply);
    return 0;
}
