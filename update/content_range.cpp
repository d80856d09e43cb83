/*
 * Reads reply header values for the downloader. Blanks are trimmed, then non-negative decimal
 * counts are read with std::from_chars. A "bytes first-last/total" Content-Range is split into its
 * three numbers, and content_range_is compares them with the range a connection asked for.
 */
#include "update/content_range.h"

#include "text/fold.h"

#include <charconv>

namespace update {

std::string_view trim_header_value(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Only the end may carry a CR or LF, since the raw header line arrives with its line break.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> parse_count(std::string_view text)
{
    text = trim_header_value(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus for a signed type, so negatives are refused here. Overflow,
    // an empty value and trailing junk such as "12a" also give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<ContentRange> parse_content_range(std::string_view text)
{
    text = trim_header_value(text);
    if (!text::starts_with_ignoring_case(text, "bytes "))
        return std::nullopt;
    // Six is the length of "bytes ".
    text.remove_prefix(6);
    const std::size_t dash = text.find('-');
    const std::size_t slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto first = parse_count(text.substr(0, dash));
    const auto last = parse_count(text.substr(dash + 1, slash - dash - 1));
    if (!first || !last)
        return std::nullopt;
    ContentRange range;
    range.first = *first;
    range.last = *last;
    const std::string_view total = trim_header_value(text.substr(slash + 1));
    // A "*" total leaves total at -1.
    if (total != "*") {
        const auto parsed = parse_count(total);
        if (!parsed)
            return std::nullopt;
        range.total = *parsed;
    }
    return range;
}

bool content_range_is(std::string_view value, std::int64_t first, std::int64_t last,
                      std::int64_t total)
{
    const auto range = parse_content_range(value);
    // "bytes 0-99/1000" passes only for first 0, last 99, total 1000; a "*" total matches only a
    // total of -1.
    return range && range->first == first && range->last == last && range->total == total;
}

}  // namespace update
