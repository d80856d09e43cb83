/*
 * Checks that company_caption shortens names by their GBK byte length. A name of up to 24 bytes is
 * shown whole, while a longer one keeps the characters that start within its first 22 bytes and
 * gets "...". A character is never split: 21 ASCII letters followed by "网" keep the two-byte "网"
 * (23 bytes), and an emoji, counted as 4 bytes, is kept whole as well.
 */
#include "client/account/company_caption.h"

#include "text/charset.h"

#include <gtest/gtest.h>

namespace {

TEST(CompanyCaption, CutsByGbkBytesWithoutSplittingACharacter)
{
    const std::string a21(21, 'a');
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"ABCDEFGHIJ"
         "云端网络科技园",
         "ABCDEFGHIJ"
         "云端网络科技园"},                                               // 24 bytes
        {std::string(25, 'x'), std::string(22, 'x') + "..."},             // 25 bytes
        {a21 + "网络科技" + "z", a21 + "网" + "..."},                     // lead byte at 22
        {"深圳市云端网络科技有限公司官网", "深圳市云端网络科技有限..."},  // 30 bytes
        {a21 + "😀" + "abcdef", a21 + "😀" + "..."},  // outside GBK: 4 bytes, kept whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = account::company_caption(c.name);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(text::convert_charset(shown, "UTF-8", "UTF-8"), shown);  // valid UTF-8
    }
    // Ten ASCII bytes plus seven Chinese characters of two bytes each make up the 24 bytes of the
    // second case.
    EXPECT_EQ(text::gbk_length("ABCDEFGHIJ"
                               "云端网络科技园"),
              24u);
}

}  // namespace
