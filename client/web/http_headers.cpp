/*
 * Converts between the request routine's header texts and libcurl's. request_header_lines splits
 * and vets a caller's CR LF block into the lines handed to the transfer. location_of and
 * new_cookies_of read back the reply's collected header text and Set-Cookie lines after the
 * transfer.
 */
#include "client/web/http_headers.h"

#include "client/web/set_cookie.h"
#include "text/cut.h"
#include "text/fold.h"

#include <ctime>

namespace web {
namespace {

// These are the characters HTTP allows in a field-name token. Any other character, including a
// space inside the name, makes the line skipped.
bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Header name of a reply line, trimmed, or empty.
std::string_view name_of(std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string_view name = line.substr(0, colon);
    // Only blanks before the colon are cut and leading ones stay, so a line " Location: x" yields
    // a name that does not match.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name;
}

}  // namespace

std::string default_header_block(std::string_view url)
{
    return "Referer: " + std::string(url) +
           "\r\nAccept: */*"
           "\r\nAccept-Language: zh-cn"
           "\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)"
           "\r\nContent-Type: application/x-www-form-urlencoded";
}

std::vector<std::string> request_header_lines(std::string_view headers)
{
    std::vector<std::string> lines;
    const std::vector<std::string> pieces = headers.find("\r\n") == std::string_view::npos
                                                ? std::vector<std::string>{std::string(headers)}
                                                : text::split(headers, "\r\n");
    for (const std::string& piece : pieces) {
        const auto colon = piece.find(':');
        if (colon == std::string::npos)
            continue;
        // A stray CR or LF would start a header of its own on the wire.
        if (piece.find_first_of("\r\n") != std::string::npos)
            continue;
        // Only the name is trimmed: " X-A : 1" goes out as "X-A: 1", and "X-A:" with nothing after
        // it goes out as "X-A;".
        const std::string name = text::trim(std::string_view(piece).substr(0, colon));
        const std::string value = piece.substr(colon + 1);
        bool valid = !name.empty();
        for (char c : name)
            valid = valid && is_token_char(c);
        if (!valid)
            continue;
        // libcurl reads "Name:" as "remove that header"; "Name;" sends it empty.
        lines.push_back(value.empty() ? name + ";" : name + ":" + value);
    }
    return lines;
}

std::string location_of(std::string_view reply_headers)
{
    std::string location;
    // Each Location line overwrites the previous one, so the final one wins. The name is matched
    // regardless of case.
    for (const std::string& line : text::split(reply_headers, "\r\n"))
        if (text::to_lower_ascii(name_of(line)) == "location")
            location = text::trim(std::string_view(line).substr(line.find(':') + 1));
    return location;
}

std::string new_cookies_of(const std::vector<std::string>& set_cookie_lines)
{
    const std::time_t now = std::time(nullptr);
    std::string cookies;
    for (const std::string& line : set_cookie_lines)
        cookies += set_cookie_pair(line, now) + "; ";
    return cookies;
}

}  // namespace web
