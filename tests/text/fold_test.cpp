// Whole-text comparisons that ignore the case of ASCII letters.

#include "text/fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CaseFolding, EqualIgnoringCaseFoldsAsciiLettersOnly)
{
    // The "@[" row catches folding by flipping the 0x20 bit alone, since @ and ` differ as A and a
    // do. The NUL row builds length-3 strings, so the comparison must go past the NUL.
    const struct {
        const char* what;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"letters of either case", "Update.EXE", "uPDATE.exe", true},
        {"empty texts", "", "", true},
        {"a longer text", "update", "updates", false},
        {"bytes one bit from letters", "@[", "`{", false},
        {"letters beyond ASCII", "Ä", "ä", false},
        {"same UTF-8 bytes", "更新", "更新", true},
        {"a NUL inside", std::string("a\0b", 3), std::string("A\0B", 3), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pair is tried in both orders, so the answer must not depend on argument order.
        EXPECT_EQ(text::equal_ignoring_case(c.a, c.b), c.equal);
        EXPECT_EQ(text::equal_ignoring_case(c.b, c.a), c.equal);
    }
}

TEST(CaseFolding, StartsWithIgnoringCaseComparesThePrefixOnly)
{
    // An empty prefix starts any text; a text shorter than the prefix never matches, and "bytes="
    // differs from "bytes " only at its last byte.
    const struct {
        const char* what;
        std::string text;
        std::string prefix;
        bool starts;
    } cases[] = {
        {"a header unit", "BYTES 0-99/100", "bytes ", true},
        {"the whole text", "Location", "location", true},
        {"an empty prefix", "x", "", true},
        {"text shorter than the prefix", "byte", "bytes ", false},
        {"a different byte", "bytes=0-99", "bytes ", false},
        {"bytes one bit from letters", "[x", "{x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::starts_with_ignoring_case(c.text, c.prefix), c.starts);
    }
}

}  // namespace
