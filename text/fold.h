#pragma once
// ASCII case folding and the byte searches built on it. Only ASCII letters
// fold; every other byte, UTF-8 and GBK bytes included, compares exactly.
// The case-insensitive search works on the text in place: a vector pass
// compares each position's first and last needle byte, and only positions
// where both agree are compared in full, so a page is scanned once without
// a copy. Positions are byte offsets; "not found" is std::string::npos.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline char fold_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Appends the folded form of `text` to `out`.
void append_folded(std::string& out, std::string_view text);

// Plain byte search (memmem); npos when absent. An empty needle is found at
// `from` when `from` is inside the text.
std::size_t find_bytes(std::string_view hay, std::string_view needle, std::size_t from = 0);

// First position at or after `from` where `hay`, ASCII-folded, equals
// `folded_needle` (which must already be folded). Same empty-needle rule.
std::size_t find_folded(std::string_view hay, std::string_view folded_needle, std::size_t from = 0);

// find_folded with a needle of any case.
std::size_t find_ci(std::string_view hay, std::string_view needle, std::size_t from = 0);

std::string to_lower_ascii(std::string_view s);
std::string to_upper_ascii(std::string_view s);

// Whether the two texts are the same but for the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Whether `s` begins with `prefix` but for the case of ASCII letters.
bool starts_with_ignoring_case(std::string_view s, std::string_view prefix);

}  // namespace text
