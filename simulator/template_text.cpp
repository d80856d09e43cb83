/*
 * Text helpers for the simulator's pages: placeholder filling for templates, HTML escaping and URL
 * encoding.
 */
#include "simulator/template_text.h"

#include "text/percent.h"

namespace sim {

// Replaces each {{name}} with lookup(name); a name the lookup lacks stays as written, and
// filled-in values are not scanned again. A "{{" with no "}}" after it ends the scan, and the rest
// is copied as is. For example, with x = "1", "a {{x}} {{y}}" gives "a 1 {{y}}".
std::string render_template(std::string_view text, const TemplateLookup& lookup)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto open = text.find("{{", pos);
        if (open == std::string_view::npos)
            break;
        const auto close = text.find("}}", open + 2);
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(pos, open - pos));
        const std::string name(text.substr(open + 2, close - open - 2));
        if (auto value = lookup(name))
            out += *value;
        else
            out.append(text.substr(open, close + 2 - open));
        pos = close + 2;
    }
    out.append(text.substr(pos));
    return out;
}

std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Every byte outside the unreserved set is percent-encoded, so a UTF-8 keyword is escaped byte by
// byte.
std::string url_encode(std::string_view text)
{
    return text::percent_encode(text,
                                [](unsigned char byte) { return !text::is_unreserved(byte); });
}

}  // namespace sim
