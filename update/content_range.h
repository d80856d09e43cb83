#pragma once
// The Content-Range value of a ranged reply, and the check that a reply
// carries exactly the bytes a connection asked for.

#include <cstdint>
#include <optional>
#include <string_view>

namespace update {

struct ContentRange {
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::int64_t total = -1; // -1 for a "*" total
};

// "bytes 0-99/1000": the unit in any case, blanks around the numbers
// allowed, each number a plain decimal count. Nothing for anything else.
std::optional<ContentRange> parse_content_range(std::string_view text);

// Whether `value` names exactly bytes first..last of a file of `total` bytes.
bool content_range_is(std::string_view value, std::int64_t first, std::int64_t last,
                      std::int64_t total);

} // namespace update
