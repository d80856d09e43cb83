#pragma once
// Well-formed UTF-8: the check, the repair, and the one entry point of text
// read from the web.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Length of the well-formed UTF-8 sequence that starts `bytes`, 0 when it is
// ill-formed or cut short. Well formed: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view bytes);

// Whether the whole of `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as well-formed UTF-8: each maximal ill-formed subsequence becomes
// one U+FFFD, everything valid is copied unchanged.
std::string sanitize_utf8(std::string_view bytes);

// `bytes` without one leading UTF-8 byte-order mark. Replies read as text
// lose it at their one entry point, so that a whole-text comparison ("1") or
// a parser never sees it.
std::string_view without_utf8_bom(std::string_view bytes);

// A fetched page as UTF-8 text: one leading byte-order mark dropped, invalid
// sequences replaced, cut at the first NUL.
std::string decode_utf8_page(std::string_view bytes);

}  // namespace text
