// JSON string literals: what is escaped, and what becomes of bytes that are
// not UTF-8.

#include "text/json_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonQuote, EscapesQuotesBackslashesAndControlBytes)
{
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line breaks and tab", "\n\r\t", "\"\\n\\r\\t\""},
        {"other control bytes", std::string("\0\x01\x1F", 3), "\"\\u0000\\u0001\\u001f\""},
        {"DEL and slash stay", "\x7F/", "\"\x7F/\""},
        {"UTF-8 stays", "关键词", "\"关键词\""},
        {"empty", "", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::json_quote(c.text), c.expected);
        EXPECT_EQ(text::json_quote(c.text, {.replace_invalid_utf8 = true}), c.expected);
    }
}

TEST(JsonQuote, InvalidBytesPassOrBecomeReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // Without the option invalid bytes are copied as they are; with it each byte outside a valid
    // sequence becomes one U+FFFD, so the two-byte cut sequence gives two and the three-byte
    // surrogate gives three.
    const struct {
        const char* what;
        std::string text;
        std::string replaced;
    } cases[] = {
        {"a stray byte",
         "a\xFF"
         "b",
         "\"a" + fffd + "b\""},
        {"a cut sequence, byte by byte", "\xE4\xB8", "\"" + fffd + fffd + "\""},
        {"an overlong form", "\xC0\xAF", "\"" + fffd + fffd + "\""},
        {"a surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
        {"valid four bytes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::json_quote(c.text), "\"" + c.text + "\"");
        EXPECT_EQ(text::json_quote(c.text, {.replace_invalid_utf8 = true}), c.replaced);
    }
}

TEST(JsonQuote, EscapesSlashesWhenAsked)
{
    // A slash is escaped only when escape_slashes is set.
    EXPECT_EQ(text::json_quote("a/b", {.escape_slashes = true}), "\"a\\/b\"");
    EXPECT_EQ(text::json_quote("a/b"), "\"a/b\"");
}

}  // namespace
