// %XX escapes: each caller's set of escaped bytes, and decoding strictly or
// leniently.

#include "text/percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Predicate for percent_encode that escapes every byte text::is_unreserved rejects, so only the
// unreserved characters pass through unchanged.
bool outside_unreserved(unsigned char byte)
{
    return !text::is_unreserved(byte);
}

// Escapes only bytes up to 0x20 and DEL. '/' and bytes 0x80 and above stay literal, which is why
// the 中 bytes pass unescaped in the "blanks and controls only" case.
bool blank_or_control(unsigned char byte)
{
    return byte <= 0x20 || byte == 0x7F;
}

TEST(PercentEncode, EscapesExactlyTheBytesTheCallerNames)
{
    const struct {
        const char* what;
        std::string text;
        // The bytes the caller wants escaped. percent_encode must escape exactly these and no
        // others.
        bool (*escaped)(unsigned char);
        std::string expected;
    } cases[] = {
        {"unreserved stay", "aZ09-._~", outside_unreserved, "aZ09-._~"},
        {"address syntax escaped", "a/b?c=d&e f%", outside_unreserved, "a%2Fb%3Fc%3Dd%26e%20f%25"},
        {"UTF-8 bytes in upper-case hex", "中", outside_unreserved, "%E4%B8%AD"},
        {"blanks and controls only", "a b\tc\x7F/中", blank_or_control, "a%20b%09c%7F/中"},
        {"NUL", std::string("\0", 1), blank_or_control, "%00"},
        {"empty", "", outside_unreserved, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::percent_encode(c.text, c.escaped), c.expected);
    }
}

TEST(PercentDecode, StrictRefusesABrokenEscapeLenientKeepsIt)
{
    const struct {
        const char* what;
        std::string text;
        // std::nullopt means the strict decoder must refuse the whole text. A value is the exact
        // decoded bytes.
        std::optional<std::string> strict;
        // The lenient decoder never fails. A '%' not followed by two hex digits is copied
        // literally, so "%zz%41" gives "%zzA" and "%%41" gives "%A".
        std::string lenient;
    } cases[] = {
        {"either case of hex", "%41%4a%4A", "AJJ", "AJJ"},
        {"NUL", "a%00", std::string("a\0", 2), std::string("a\0", 2)},
        {"plain text", "a+b c", "a+b c", "a+b c"},
        {"% at the end", "100%", std::nullopt, "100%"},
        {"one digit at the end", "x%4", std::nullopt, "x%4"},
        {"not hex", "%zz%41", std::nullopt, "%zzA"},
        {"% before an escape", "%%41", std::nullopt, "%A"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::percent_decode_strict(c.text), c.strict);
        EXPECT_EQ(text::percent_decode_lenient(c.text), c.lenient);
    }
}

TEST(PercentDecode, ReadsBackEveryByteTheEncodersWrite)
{
    std::string every_byte;
    // All 256 byte values in order, so the round trip covers NUL, controls, '%' and every high
    // byte.
    for (int b = 0; b < 256; ++b)
        every_byte += static_cast<char>(b);
    EXPECT_EQ(text::percent_decode_strict(text::percent_encode_utf8(every_byte)), every_byte);
    const std::string escaped = text::percent_encode(
        every_byte, [](unsigned char byte) { return byte <= 0x20 || byte >= 0x7F || byte == '%'; });
    EXPECT_EQ(text::percent_decode_strict(escaped), every_byte);
}

}  // namespace
