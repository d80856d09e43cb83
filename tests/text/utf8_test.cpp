// Whether bytes are well-formed UTF-8, and that the check and the repair
// agree.

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case says whether the bytes are well-formed UTF-8. The loop requires is_valid_utf8 to agree
// with that, and sanitize_utf8 to leave valid input unchanged and to change every invalid one.
TEST(Utf8, ValidityFollowsTheWellFormedSequences)
{
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"two, three and four bytes", "é中\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"overlong", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"cut at the end", "ab\xE4\xB8", false},
        {"lone continuation byte", "a\x80", false},
        {"GBK bytes", "\xD6\xD0\xCE\xC4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::is_valid_utf8(c.bytes), c.valid);
        EXPECT_EQ(text::sanitize_utf8(c.bytes) == c.bytes, c.valid);
    }
}

}  // namespace
