/*
 * Tests for decoding a fetched page to UTF-8 from the charset it declares. The charset is taken
 * from the last Content-Type header, its quoted form, or a meta tag. Unknown names fall back to
 * UTF-8, bad bytes become U+FFFD, and the text is cut at the first NUL.
 */
#include "client/checkup/page_text.h"

#include "text/charset.h"

#include <gtest/gtest.h>

namespace checkup {
namespace {

TEST(PageText, DecodesTheDeclaredCharset)
{
    const std::string utf8 = "<p>出站链接：23个</p>";
    // The same text in GBK, so every GBK case can expect the UTF-8 string back.
    const std::string gbk = text::utf8_to_gbk(utf8);
    const std::string meta_gbk =
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + gbk;
    // "last header wins" has two header blocks, one before and one after a redirect. Only the
    // final block's charset applies.
    const struct {
        const char* name;
        std::string body;
        std::string headers;
        std::string text;
    } cases[] = {
        {"no charset", utf8, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", utf8},
        {"header gbk", gbk, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GBK\r\n", utf8},
        {"header quoted", gbk, "Content-Type: text/html; charset=\"gb18030\"\r\n", utf8},
        {"meta gb2312", meta_gbk, "Content-Type: text/html\r\n",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + utf8},
        {"last header wins", gbk,
         "HTTP/1.1 302 Found\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n",
         utf8},
        {"unknown charset read as UTF-8", utf8, "Content-Type: text/html; charset=x-nonsense\r\n",
         utf8},
        {"invalid UTF-8 replaced",
         "a\xFF"
         "b",
         "",
         "a\xEF\xBF\xBD"
         "b"},
        {"cut at NUL", std::string("ab\0cd", 5), "", "ab"},
        {"UTF-8 declared by another name",
         "a\xF4\x90\x80\x84"
         "b",
         "Content-Type: text/html; charset=iso-ir-193\r\n",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"empty", "", "Content-Type: text/html; charset=gbk\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page_text(c.body, c.headers), c.text);
    }
}

TEST(PageText, CharsetNamedDeepInThePageIsContent)
{
    // A meta tag more than 5000 bytes into the body is not read as a declaration. Names come back
    // in lower case.
    const std::string body = std::string(5000, ' ') + "<meta charset=gbk>";
    EXPECT_EQ(declared_charset(body, ""), "");
    EXPECT_EQ(declared_charset("<meta charset=GBK>", ""), "gbk");
    EXPECT_EQ(declared_charset("", "content-type: text/html;charset=UTF-8\r\n"), "utf-8");
}

}  // namespace
}  // namespace checkup
