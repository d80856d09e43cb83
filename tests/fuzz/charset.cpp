// Charsets and page decoding: whatever the bytes, text that comes out as
// UTF-8 is valid UTF-8 without NUL where a page is read; UTF-8 text survives
// the trip through GB18030 both ways (24 private-use characters glibc's
// table lacks come back as "?"); through GBK each character comes back
// or becomes "?"; strict GB18030 decoding reads what the lenient one reads
// without a replacement, or nothing.
//
// Input: a charset name and a reply's header block (FuzzedDataProvider
// strings), then the bytes.

#include "text/charset.h"
#include "client/checkup/page_text.h"
#include "fuzz/fuzz_support.h"
#include "text/utf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::require;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = text::utf8_sequence_length(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

bool valid_page_text(std::string_view text)
{
    return valid_utf8(text) && text.find('\0') == std::string_view::npos;
}

// `back` is `text` with some whole characters replaced by "?".
bool same_or_question_marks(std::string_view text, std::string_view back)
{
    while (!text.empty()) {
        const std::size_t length = text::utf8_sequence_length(text);
        if (length == 0 || back.empty())
            return false;
        if (back.starts_with(text.substr(0, length)))
            back.remove_prefix(length);
        else if (back.front() == '?')
            back.remove_prefix(1);
        else
            return false;
        text.remove_prefix(length);
    }
    return back.empty();
}

// Private-use code points that GB18030-2005 gave two-byte codes and that
// glibc's table, following the 2022 edition, leaves without any: they are
// written as "?" (text/charset.h).
bool gb18030_lacks(std::string_view character)
{
    if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xEE)
        return false;
    const unsigned code = 0xE000u | ((static_cast<unsigned char>(character[1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(character[2]) & 0x3Fu);
    static constexpr unsigned kLacking[] = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                            0xE793, 0xE794, 0xE795, 0xE796, 0xE816, 0xE817,
                                            0xE818, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE831,
                                            0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};
    for (const unsigned lacking : kLacking)
        if (code == lacking)
            return true;
    return false;
}

bool holds_a_character_gb18030_lacks(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = text::utf8_sequence_length(text);
        if (length == 0)
            return false;
        if (gb18030_lacks(text.substr(0, length)))
            return true;
        text.remove_prefix(length);
    }
    return false;
}

void check_utf8(std::string_view bytes)
{
    const std::string clean = text::sanitize_utf8(bytes);
    require(valid_utf8(clean) && text::sanitize_utf8(clean) == clean);
    require(valid_utf8(bytes) == (clean == bytes));
    require(text::is_valid_utf8(bytes) == (clean == bytes));
    require(text::convert_charset(bytes, "UTF-8", "UTF-8") == clean);

    const std::string page = text::decode_utf8_page(bytes);
    require(valid_page_text(page));
    // Valid text comes back as it was, but for one leading byte-order mark.
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.find('\0') == std::string_view::npos && valid_utf8(text))
        require(page == text);
}

void check_gbk(std::string_view bytes)
{
    const std::string decoded = text::gbk_to_utf8(bytes);
    require(valid_utf8(decoded));
    // Bytes GB18030 reads without a replacement are written back the same.
    if (decoded.find(kReplacement) == std::string::npos)
        require(text::utf8_to_gbk(decoded) == bytes);
    if (const auto strict = text::gbk_to_utf8_strict(bytes))
        require(*strict == decoded);
    else
        require(decoded.find(kReplacement) != std::string::npos);

    if (!valid_utf8(bytes))
        return;
    const std::string gb18030 = text::utf8_to_gbk(bytes);
    if (holds_a_character_gb18030_lacks(bytes))
        require(same_or_question_marks(bytes, text::gbk_to_utf8(gb18030)));
    else
        require(text::gbk_to_utf8(gb18030) == bytes);
    require(text::gbk_length(bytes) == gb18030.size());

    const std::string gbk = text::convert_charset(bytes, "UTF-8", "GBK");
    require(same_or_question_marks(bytes, text::convert_charset(gbk, "GBK", "UTF-8")));
}

void check_pages(std::string_view bytes, std::string_view charset, std::string_view headers)
{
    const std::string named = text::convert_charset(bytes, charset, "UTF-8");
    require(valid_utf8(named));

    const std::string declared = checkup::declared_charset(bytes, headers);
    for (const char c : declared)
        require((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c == ':');
    require(valid_page_text(checkup::page_text(bytes, headers)));
    // The name given as the reply's charset.
    const std::string header = "Content-Type: text/html; charset=" + std::string(charset) + "\r\n";
    require(valid_page_text(checkup::page_text(bytes, header)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string charset = input.ConsumeRandomLengthString(32);
    const std::string headers = input.ConsumeRandomLengthString(512);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    check_utf8(bytes);
    check_gbk(bytes);
    check_pages(bytes, charset, headers);
    return 0;
}
