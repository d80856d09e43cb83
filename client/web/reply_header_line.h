#pragma once
// Reply header lines as libcurl hands them to the request routine, one call
// per line and line ending included: the final reply's header block (read
// for Location) and every reply's Set-Cookie lines (read for cookies).

#include <string>
#include <string_view>
#include <vector>

namespace web {

// A Set-Cookie field: the name, in any case, directly followed by ":".
bool is_set_cookie_line(std::string_view line);

// Takes one raw line in. A status line starts a new reply and empties
// `reply_headers`; any other non-blank line is added to it without its own
// line ending, then CR LF. A Set-Cookie line is also appended, without line
// ending, to `set_cookie_lines`, which keeps those of redirects too.
void take_reply_header_line(std::string_view raw, std::string& reply_headers,
                            std::vector<std::string>& set_cookie_lines);

}  // namespace web
