// The marker-cutting family and the small string routines, against plain
// scans written here: the cuts lie inside the input exactly where the
// markers say, the case-folded searches (vectorised) find what a byte loop
// finds, the case-blind comparisons agree with folded copies, and percent
// encoding decodes back.
//
// Input: two markers (FuzzedDataProvider strings), a start offset, then the
// text.

#include "fuzz/fuzz_support.h"
#include "text/cut.h"
#include "text/fold.h"
#include "text/percent.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzsupport::hex_value;
using fuzzsupport::lower_ascii;
using fuzzsupport::require;

constexpr std::size_t npos = std::string::npos;

std::size_t plain_find(std::string_view hay, std::string_view needle, std::size_t from,
                       bool ignore_case)
{
    if (from > hay.size())
        return npos;
    return ignore_case ? lower_ascii(hay).find(lower_ascii(needle), from) : hay.find(needle, from);
}

// Reference for text_between. An empty marker gives an empty result. Otherwise it takes the first
// left marker, then the first right marker found after the left one ends, and returns the bytes
// between them. Example: "a<b>c" with "<" and ">" gives l=1 and r=3, so it returns substr(2, 1) =
// "b". A missing marker gives an empty string.
std::string plain_between(std::string_view text, std::string_view left, std::string_view right,
                          bool ignore_case)
{
    if (left.empty() || right.empty())
        return {};
    const std::size_t l = plain_find(text, left, 0, ignore_case);
    if (l == npos)
        return {};
    const std::size_t r = plain_find(text, right, l + left.size(), ignore_case);
    return r == npos ? std::string()
                     : std::string(text.substr(l + left.size(), r - l - left.size()));
}

// An empty `from` returns the text unchanged; without that guard the loop would never advance.
// Matches are taken left to right and never overlap. Example: "aaa" with "aa"→"b" hits at 0, then
// resumes searching at 2, giving "ba".
std::string plain_replace(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t hit = text.find(from); hit != npos; hit = text.find(from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// find_folded is handed a needle that is already lowered, yet must agree with the case-blind
// reference run on the raw needle.
void check_searches(std::string_view text, std::string_view needle, std::size_t from)
{
    require(text::find_bytes(text, needle, from) == plain_find(text, needle, from, false));
    require(text::find_ci(text, needle, from) == plain_find(text, needle, from, true));
    require(text::find_folded(text, lower_ascii(needle), from) ==
            plain_find(text, needle, from, true));
}

// In text_between, each "#引号" in a marker stands for a double quote, in both case modes.
// text_between_ci takes its markers literally.
void check_cuts(std::string_view text, std::string_view left, std::string_view right)
{
    const std::string quote_left = plain_replace(left, "#引号", "\"");
    const std::string quote_right = plain_replace(right, "#引号", "\"");
    for (const bool ignore_case : {false, true})
        require(text::text_between(text, left, right, ignore_case) ==
                plain_between(text, quote_left, quote_right, ignore_case));
    require(text::text_between_ci(text, left, right) == plain_between(text, left, right, true));

    // text_from_marker is expected to keep the left marker and stop just before the right one, or
    // run to the end when the right marker is empty or absent. Example: "x[ab]y" with "[" and "]"
    // gives s=1 and e=4, so the result is "[ab".
    std::string from_marker;
    if (const std::size_t s = left.empty() ? npos : plain_find(text, left, 0, true); s != npos) {
        const std::size_t e = right.empty() ? npos : plain_find(text, right, s + left.size(), true);
        from_marker = std::string(text.substr(s, e == npos ? npos : e - s));
    }
    require(text::text_from_marker(text, left, right) == from_marker);
}

// Strips ASCII spaces and the three-byte ideographic space, in any mix, from both ends.
std::string_view trim_spaces(std::string_view block)
{
    constexpr std::string_view wide = "\xE3\x80\x80";  // U+3000
    while (block.starts_with(' ') || block.starts_with(wide))
        block.remove_prefix(block.starts_with(' ') ? 1 : wide.size());
    while (block.ends_with(' ') || block.ends_with(wide))
        block.remove_suffix(block.ends_with(' ') ? 1 : wide.size());
    return block;
}

// Searching resumes at the end marker's position, so when the two markers are the same, one marker
// both closes a block and opens the next. Example: "|a|b|" with "|" twice yields "a" (pos 2), then
// "b" (pos 4), then stops because no end marker follows. A block that is empty after trimming ends
// the whole scan, not just that block.
std::vector<std::string> plain_collect(std::string_view text, std::string_view start,
                                       std::string_view end)
{
    std::vector<std::string> blocks;
    if (start.empty() || end.empty())
        return blocks;
    for (std::size_t pos = 0;;) {
        const std::size_t s = plain_find(text, start, pos, true);
        if (s == npos)
            break;
        const std::size_t e = plain_find(text, end, s + start.size(), true);
        if (e == npos)
            break;
        const std::string_view block =
            trim_spaces(text.substr(s + start.size(), e - s - start.size()));
        if (block.empty())
            break;
        blocks.emplace_back(block);
        pos = e;
    }
    return blocks;
}

void check_small_routines(std::string_view text, std::string_view sep, std::string_view to)
{
    // Every byte becomes "%" plus two hex digits, so the length triples. For example, "A" becomes
    // "%41", and 4*16+1 = 65 reads back as 'A'.
    const std::string encoded = text::percent_encode_utf8(text);
    require(encoded.size() == text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        require(encoded[3 * i] == '%');
        const int high = hex_value(encoded[3 * i + 1]);
        const int low = hex_value(encoded[3 * i + 2]);
        require(high >= 0 && low >= 0);
        require(static_cast<char>(high * 16 + low) == text[i]);
    }
    require(text::percent_decode_strict(encoded) == std::string(text));
    // Lenient decoding reads what strict decoding reads, and keeps the rest.
    if (const auto strict = text::percent_decode_strict(text))
        require(text::percent_decode_lenient(text) == *strict);
    else
        require(text.find('%') != npos);

    // trim must be idempotent and return a piece of the input.
    const std::string trimmed = text::trim(text);
    require(text::trim(trimmed) == trimmed && text.find(trimmed) != npos);

    require(text::replace_all(text, sep, to) == plain_replace(text, sep, to));
    // Rejoining the pieces with sep gives back the text, or the text minus one trailing sep, which
    // split may drop.
    const std::vector<std::string> pieces = text::split(text, sep);
    if (!sep.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            joined += (i ? std::string(sep) : std::string()) + pieces[i];
        require(joined == text || joined + std::string(sep) == text);
    }

    const std::string lower = text::to_lower_ascii(text);
    const std::string upper = text::to_upper_ascii(text);
    require(lower == lower_ascii(text) && lower.size() == upper.size());
    require(text::to_lower_ascii(upper) == lower);

    // `text` and `sep` serve as an arbitrary pair, so this compares the case-blind routines with
    // folded copies on both equal and unequal inputs.
    require(text::equal_ignoring_case(text, sep) == (lower == lower_ascii(sep)));
    require(text::equal_ignoring_case(text, upper));
    require(text::starts_with_ignoring_case(text, sep) == lower.starts_with(lower_ascii(sep)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string left = input.ConsumeRandomLengthString(64);
    const std::string right = input.ConsumeRandomLengthString(64);
    // The offset may exceed the text's length, which exercises the past-the-end case of the
    // searches.
    const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, 80);
    const std::string text = input.ConsumeRemainingBytesAsString();

    check_searches(text, left, from);
    check_searches(text, right, 0);
    check_cuts(text, left, right);
    require(text::collect_between(text, left, right) == plain_collect(text, left, right));
    // The markers are reused as separator and replacement.
    check_small_routines(text, left, right);
    return 0;
}
