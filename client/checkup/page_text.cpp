/*
 * Turns a fetched page body into UTF-8 text. The charset comes from the last Content-Type header,
 * or failing that from a charset= within the first 4096 bytes of the body. The GBK family goes
 * through gbk_to_utf8 and other names through convert_charset, while UTF-8, undeclared charsets
 * and failed conversions go through decode_utf8_page.
 */
#include "client/checkup/page_text.h"

#include "text/charset.h"
#include "text/fold.h"
#include "text/utf8.h"

namespace checkup {

namespace {

// Meta tags sit in the head; a charset named deeper in the page is content.
constexpr std::size_t kMetaWindow = 4096;

std::string charset_after(std::string_view text, std::size_t from)
{
    const std::size_t at = text::find_ci(text, "charset=", from);
    if (at == std::string_view::npos)
        return {};
    // 8 is the length of "charset=". For example, charset="GBK"> skips the quote, stops at the
    // closing one and yields "gbk", and charset=utf-8; yields "utf-8".
    std::size_t begin = at + 8;
    while (begin < text.size() && (text[begin] == '"' || text[begin] == '\'' || text[begin] == ' '))
        ++begin;
    std::size_t end = begin;
    while (end < text.size()) {
        const char c = text[end];
        const bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!name)
            break;
        ++end;
    }
    return text::to_lower_ascii(text.substr(begin, end - begin));
}

std::string content_type_charset(std::string_view headers)
{
    // The last Content-Type wins: earlier ones belong to redirects.
    std::string charset;
    std::size_t at = 0;
    while ((at = text::find_ci(headers, "content-type:", at)) != std::string_view::npos) {
        const std::size_t line_end = headers.find('\n', at);
        // The search is cut to this one header line, so a charset named in a later header is not
        // taken for this one.
        const std::string_view line = headers.substr(
            at, line_end == std::string_view::npos ? std::string_view::npos : line_end - at);
        // A last Content-Type without a charset resets the result to empty, which sends the search
        // on to the body.
        charset = charset_after(line, 0);
        // 13 is the length of "content-type:", so the next search starts past this header name.
        at += 13;
    }
    return charset;
}

bool is_utf8(std::string_view charset)
{
    return charset == "utf-8" || charset == "utf8";
}

}  // namespace

std::string declared_charset(std::string_view body, std::string_view response_headers)
{
    std::string charset = content_type_charset(response_headers);
    if (charset.empty())
        charset = charset_after(body.substr(0, std::min(body.size(), kMetaWindow)), 0);
    return charset;
}

std::string page_text(std::string_view body, std::string_view response_headers)
{
    // Bytes after the first NUL never reach decoding.
    const std::size_t nul = body.find('\0');
    if (nul != std::string_view::npos)
        body = body.substr(0, nul);
    const std::string charset = declared_charset(body, response_headers);
    if (!charset.empty() && !is_utf8(charset)) {
        // GBK and GB2312 pages are read as GB18030, their superset.
        const bool gbk = charset == "gbk" || charset == "gb2312" || charset == "gb18030" ||
                         charset == "x-gbk" || charset == "cp936";
        std::string text =
            gbk ? text::gbk_to_utf8(body) : text::convert_charset(body, charset, "UTF-8");
        // An empty conversion of a non-empty body counts as a failed conversion and falls through
        // to the UTF-8 reading.
        if (!text.empty() || body.empty())
            return text;
    }
    return text::decode_utf8_page(body);
}

}  // namespace checkup
