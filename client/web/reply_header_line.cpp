#include "client/web/reply_header_line.h"

#include "text/fold.h"

namespace web {

bool is_set_cookie_line(std::string_view line)
{
    constexpr std::string_view name = "set-cookie:";
    return text::to_lower_ascii(line.substr(0, name.size())) == name;
}

void take_reply_header_line(std::string_view raw, std::string& reply_headers,
                            std::vector<std::string>& set_cookie_lines)
{
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
        raw.remove_suffix(1);
    if (raw.starts_with("HTTP/")) {
        // After a redirect or a 100 Continue the next reply's headers replace the last ones.
        reply_headers.clear();
        return;
    }
    if (raw.empty())
        return;
    reply_headers.append(raw);
    reply_headers += "\r\n";
    if (is_set_cookie_line(raw))
        set_cookie_lines.emplace_back(raw);
}

}  // namespace web
