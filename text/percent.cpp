#include "text/percent.h"

namespace text {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_escape(std::string& out, unsigned char byte)
{
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Nothing when `strict` meets a "%" without two hex digits.
std::optional<std::string> decode(std::string_view text, bool strict)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                            hex_value(text[i + 2]) >= 0;
        if (escape) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (text[i] == '%' && strict) {
            return std::nullopt;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string percent_encode_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8)
        append_escape(out, static_cast<unsigned char>(c));
    return out;
}

std::string percent_encode(std::string_view text, bool (*escaped)(unsigned char byte))
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (escaped(byte))
            append_escape(out, byte);
        else
            out += c;
    }
    return out;
}

bool is_unreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::optional<std::string> percent_decode_strict(std::string_view text)
{
    return decode(text, true);
}

std::string percent_decode_lenient(std::string_view text)
{
    return *decode(text, false);
}

}  // namespace text
