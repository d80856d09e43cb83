#pragma once
// One Set-Cookie line of a reply, read the way the cookie strings of the
// request routine take it: its "name=value" pair, or the pair as a deletion
// ("name=") when the line expires the cookie.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// The pair of a Set-Cookie header line: the text after the first ":" up to
// the first ";" (the whole rest when no ";" follows), trimmed. When the line
// ends the cookie (Max-Age of 0 or less, or, without Max-Age, Expires before
// `now`) the value is dropped ("name="), which the merge and the store read
// as a deletion.
std::string set_cookie_pair(std::string_view line, std::time_t now);

// What one Set-Cookie line asks of the jar.
struct SetCookie {
    std::string name;      // trimmed
    std::string value;     // empty when the line deletes the cookie
    bool deletes = false;  // ended, empty or "deleted"
    bool secure = false;
    bool http_only = false;
    std::optional<std::time_t> expires;  // nothing: until the process ends
};
// Nothing for a line whose pair has no "=" or a blank name.
std::optional<SetCookie> parse_set_cookie(std::string_view line, std::time_t now);

// A cookie date (as browsers read Expires: the first time, day, month and
// year found among its tokens, in any order, two-digit years 70-99 in the
// 1900s and 00-69 in the 2000s) as seconds since 1970 UTC; nothing when a
// part is missing or out of range.
std::optional<std::time_t> parse_cookie_date(std::string_view text);

}  // namespace web
