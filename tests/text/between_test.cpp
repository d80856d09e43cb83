// The marker-cutting family and the small string helpers.

#include "text/cut.h"
#include "text/fold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct BetweenCase {
    const char* what;
    std::string text;
    std::string left;
    std::string right;
    bool ignore_case;
    std::string expected;
};

TEST(TextBetween, CutsBetweenFirstLeftAndNextRight)
{
    // The rows show the rules: the right marker is searched only after the whole left one, a
    // missing or empty marker gives an empty result, and ignore_case folds ASCII letters. In the
    // quote-word row, #引号 in a marker matches the double quote in the text, so href=#引号 finds
    // href=" and the cut is u/1.
    const BetweenCase cases[] = {
        {"first pair", "a[x]b[y]", "[", "]", false, "x"},
        {"left missing though right present", "a[x]b[y]", "{", "]", false, ""},
        {"right missing", "a[x", "[", "]", false, ""},
        {"right before left is skipped", "]a[b]", "[", "]", false, "b"},
        {"right searched after the whole left", "<<a>>", "<<", ">", false, "a"},
        {"case kept when not ignored", "xxABC1yy", "abc", "yy", false, ""},
        {"case ignored on request", "xxABC1YY", "abc", "yy", true, "1"},
        {"quote word in both markers", "<a href=\"u/1\">", "href=#引号", "#引号", false, "u/1"},
        {"UTF-8 markers", "标题：中文。尾", "标题：", "。", false, "中文"},
        {"empty text", "", "[", "]", false, ""},
        {"marker-only text", "[", "[", "]", false, ""},
        {"markers back to back", "[]", "[", "]", false, ""},
        {"empty left marker counts as missing", "abc]", "", "]", false, ""},
        {"empty right marker counts as missing", "[abc", "[", "", false, ""},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE puts the row's name on any failure inside the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::text_between(c.text, c.left, c.right, c.ignore_case), c.expected);
    }
}

TEST(TextBetween, CaseInsensitiveFormIgnoresCaseAndKeepsQuoteWord)
{
    // The cut keeps the leading space: it starts right after "Set-Cookie:" and stops before the
    // first ";".
    EXPECT_EQ(text::text_between_ci("Set-Cookie: sid=1; path=/", "set-cookie:", ";"), " sid=1");
    // The marker's #引号 stands for a quote here too, so the literal word in the text does not match
    // and the result is empty.
    EXPECT_EQ(text::text_between_ci("A#引号B", "a#引号", "b"), "");
    EXPECT_EQ(text::text_between_ci("X=1", "y", "1"), "");
}

TEST(TextBetween, FromMarkerKeepsTheMarkerAndRunsToTheEnd)
{
    // The result starts with the start marker and stops before the next end marker, or at the
    // text's end when none follows: "k=1; m=2" from "m" gives "m=2". The SID row shows that case
    // is folded.
    const BetweenCase cases[] = {
        {"last pair", "k=1; m=2", "m", ";", true, "m=2"},
        {"first pair", "k=1; m=2;", "k", ";", true, "k=1"},
        {"case ignored", "SID=7; x=1", "sid", ";", true, "SID=7"},
        {"end searched after the start marker", "a;b=1;", "b=", ";", true, "b=1"},
        {"start missing", "k=1;", "z", ";", true, ""},
        {"empty text", "", "k", ";", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text::text_from_marker(c.text, c.left, c.right), c.expected);
    }
}

TEST(TextHelpers, FindCiFoldsAsciiOnlyAndCrossesItsScanWindow)
{
    // The third argument is where the search starts; a start past the end gives npos, while an
    // empty needle at the end, 3, is found there.
    EXPECT_EQ(text::find_ci("xxNeEdLe", "needle"), 2u);
    EXPECT_EQ(text::find_ci("abcabc", "ABC", 1), 3u);
    EXPECT_EQ(text::find_ci("abc", "ABC", 4), std::string::npos);
    EXPECT_EQ(text::find_ci("abc", "", 3), 3u);
    // Ä and ä differ as UTF-8 bytes, and only ASCII letters fold.
    EXPECT_EQ(text::find_ci("ÄB", "äb"), std::string::npos);  // no folding beyond ASCII

    // Hits that straddle the internal scan window, and a needle longer than it.
    for (std::size_t at : {16380u, 16383u, 16384u, 40000u}) {
        SCOPED_TRACE(at);
        const std::string hay = std::string(at, 'x') + "NeEdLe" + std::string(10, 'x');
        EXPECT_EQ(text::find_ci(hay, "needle"), at);
    }
    const std::string long_needle(20000, 'q');
    EXPECT_EQ(text::find_ci("zz" + std::string(20000, 'Q') + "zz", long_needle), 2u);
    // A hay of 19 999 bytes is one shorter than the needle, so it cannot match even though each
    // byte folds to q.
    EXPECT_EQ(text::find_ci(std::string(19999, 'Q'), long_needle), std::string::npos);
}

TEST(TextHelpers, FindCiAgreesWithAPlainSearchOfFoldedCopies)
{
    // Bytes one bit apart from letters ("@" and "`", "[" and "{") must not
    // be taken for them; lengths cover every offset of the vector scan.
    const std::string alphabet = "aAbB@`[{zZ\xE4";
    std::mt19937 random(99);
    auto text = [&](std::size_t len) {
        std::string s;
        for (std::size_t i = 0; i < len; ++i)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        // Hays of 0 to 69 bytes, needles of 1 to 4 and starts up to one past the end are checked
        // against std::string::find on ASCII-lowered copies; the fixed seed 99 repeats the same 20
        // 000 rounds on every run.
        const std::string hay = text(random() % 70);
        const std::string needle = text(1 + random() % 4);
        const std::size_t from = random() % (hay.size() + 2);
        const std::size_t expected =
            text::to_lower_ascii(hay).find(text::to_lower_ascii(needle), from);
        ASSERT_EQ(text::find_ci(hay, needle, from), expected)
            << hay << " / " << needle << " @" << from;
    }
}

TEST(TextHelpers, TrimSplitReplaceAndCase)
{
    EXPECT_EQ(text::trim(" \t\r\na b \n"), "a b");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::to_lower_ascii("AbC中"), "abc中");
    EXPECT_EQ(text::to_upper_ascii("aBc中"), "ABC中");
    // A trailing separator adds no empty piece but a doubled inner one does; an empty text gives
    // no pieces, and a multi-byte separator works the same way.
    EXPECT_EQ(text::split("a;b;", ";"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text::split("a;;b", ";"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(text::split("a<#>b", "<#>"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(text::split("", ";").empty());
    EXPECT_EQ(text::replace_all("a b c", " ", "<?>"), "a<?>b<?>c");
    // Replacement goes left to right without overlap: the first "aa" becomes "b" and the last "a"
    // stays. An empty pattern leaves the text unchanged.
    EXPECT_EQ(text::replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(text::replace_all("abc", "", "x"), "abc");
}

}  // namespace
