/*
 * Converts text to and from %XX escapes: encoding writes each byte the caller's predicate selects
 * as a percent sign and two upper-case hex digits, while decoding accepts either case and, by the
 * strict flag, rejects or keeps a "%" not followed by two hex digits.
 */
#include "update/percent_text.h"

namespace update {

namespace {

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

}  // namespace

std::string percent_encode(std::string_view text, bool (*escaped)(unsigned char byte))
{
    // The high nibble picks the first digit and the low nibble the second: byte 0x2F becomes
    // "%2F".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (escaped(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text, bool strict)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both following characters must be hex digits, so "%4G" or a "%" in the last two places
        // is no escape.
        const bool escape = text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                            hex_value(text[i + 2]) >= 0;
        if (escape) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            // Skips the two digits just decoded; the loop's increment then moves past them.
            i += 2;
        } else if (text[i] == '%' && strict) {
            return std::nullopt;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace update
