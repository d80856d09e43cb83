#pragma once
// Reading the values of a reply's header lines: counts, the Content-Range of
// a ranged reply, and the check that a reply carries exactly the bytes a
// connection asked for.

#include <cstdint>
#include <optional>
#include <string_view>

namespace update {

// A value without the blanks around it (and a line's CR/LF at its end).
std::string_view trim_header_value(std::string_view text);

// A plain decimal count, blanks around it allowed; nothing for anything else.
std::optional<std::int64_t> parse_count(std::string_view text);

struct ContentRange {
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::int64_t total = -1;  // -1 for a "*" total
};

// "bytes 0-99/1000": the unit in any case, blanks around the numbers
// allowed, each number a plain decimal count. Nothing for anything else.
std::optional<ContentRange> parse_content_range(std::string_view text);

// Whether `value` names exactly bytes first..last of a file of `total` bytes.
bool content_range_is(std::string_view value, std::int64_t first, std::int64_t last,
                      std::int64_t total);

}  // namespace update
