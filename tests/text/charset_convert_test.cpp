// Charset conversion through iconv, checked against GBK.

#include "text/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ConvertCharset, ConvertsBetweenNamedCharsets)
{
    // Empty names mean UTF-8 to GBK, and lower-case names such as gbk and utf8 are accepted. Bad
    // bytes become "?" in GBK output and U+FFFD in UTF-8 output; a character GBK lacks becomes
    // "?", while GB18030 keeps it. An unknown charset on either side gives an empty string.
    const struct {
        const char* what;
        std::string bytes;
        std::string from;
        std::string to;
        std::string expected;
    } cases[] = {
        {"UTF-8 Chinese to GBK by default", "中文", "", "", "\xD6\xD0\xCE\xC4"},
        {"named both ways", "中文", "UTF-8", "GBK", "\xD6\xD0\xCE\xC4"},
        {"GBK back to UTF-8", "\xD6\xD0\xCE\xC4", "GBK", "UTF-8", "中文"},
        {"full-width space", "\xA1\xA1", "gbk", "utf8", "\xE3\x80\x80"},
        {"ASCII untouched", "abc=1;", "", "", "abc=1;"},
        {"invalid UTF-8 replaced in GBK",
         "a\xFF"
         "b",
         "", "", "a?b"},
        {"character GBK lacks", "a😀", "", "GBK", "a?"},
        {"GB18030 keeps it", "😀", "", "GB18030", "\x94\x39\xFC\x36"},
        {"invalid GBK replaced in UTF-8",
         "a\xFF"
         "b",
         "GBK", "UTF-8",
         "a\xEF\xBF\xBD"
         "b"},
        {"GBK cut in the middle of a character", "\xD6\xD0\xCE", "GBK", "UTF-8", "中\xEF\xBF\xBD"},
        {"UTF-8 to UTF-8 cleans", "x\xC0", "UTF-8", "UTF-8", "x\xEF\xBF\xBD"},
        {"UTF-8 under another name cleans too", "x\xF4\x90\x80\x84", "ISO-IR-193", "UTF-8",
         "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"unknown source charset", "abc", "NO-SUCH-CHARSET", "UTF-8", ""},
        {"unknown target charset", "abc", "UTF-8", "NO-SUCH-CHARSET", ""},
        {"empty input", "", "", "", ""},
    };
    // In the ISO-IR-193 row the sequence lies above U+10FFFF, so each of its four bytes is
    // replaced; a GBK character cut short ends in one replacement.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::convert_charset(c.bytes, c.from, c.to), c.expected);
    }
}

TEST(ConvertCharset, GbkShorthandsRoundTripAndCountBytes)
{
    const std::string text = "用户名 abc 😀 €";
    // Unlike convert_charset's default, which turns 😀 into "?", the shorthands carry the emoji and
    // the euro sign there and back unchanged.
    EXPECT_EQ(text::gbk_to_utf8(text::utf8_to_gbk(text)), text);
    // gbk_length counts bytes of the converted form: 中 takes two and a one, so 3; the emoji takes
    // four.
    EXPECT_EQ(text::gbk_length("中a"), 3u);
    EXPECT_EQ(text::gbk_length("😀"), 4u);
    EXPECT_EQ(text::gbk_length(""), 0u);
}

TEST(ConvertCharset, LargeInputWithScatteredBadBytes)
{
    std::string bytes;
    // Every 97th piece, at i = 0, 97, 194 and so on, is the lone byte 0xFE, which is not UTF-8:
    // 516 bad bytes among about 200 000.
    for (int i = 0; i < 50000; ++i)
        bytes += (i % 97 == 0) ? std::string("\xFE") : std::string("中a");
    const std::string gbk = text::convert_charset(bytes);
    const std::string back = text::convert_charset(gbk, "GBK", "UTF-8");
    // No bad byte may survive the trip through GBK, and the cleaned text must then round-trip
    // exactly.
    EXPECT_EQ(back.find('\xFE'), std::string::npos);
    EXPECT_EQ(text::gbk_to_utf8(text::utf8_to_gbk(back)), back);
}

TEST(ConvertCharset, StrictGbkRefusesBytesItCannotRead)
{
    // The strict form returns nothing instead of substituting when a character is cut or a byte
    // cannot be read; GB18030 four-byte sequences are accepted.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> expected;
    } cases[] = {
        {"GBK Chinese", "\xD6\xD0\xCE\xC4", "中文"},
        {"ASCII", "setup.exe", "setup.exe"},
        {"GB18030 four bytes", "\x94\x39\xFC\x36", "😀"},
        {"empty", "", ""},
        {"cut in the middle of a character", "\xD6\xD0\xCE", std::nullopt},
        {"a byte GB18030 lacks", "a\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::gbk_to_utf8_strict(c.bytes), c.expected);
    }
}

}  // namespace
