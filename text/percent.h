#pragma once
// %XX escapes: search words and tokens in addresses, values on a request
// line, paths in the updater's journal, file names taken from addresses.

#include <optional>
#include <string>
#include <string_view>

namespace text {

// Every byte of the UTF-8 text as "%XX", upper-case hex, nothing left plain.
std::string percent_encode_utf8(std::string_view utf8);

// Every byte for which `escaped` is true written as %XX (upper-case hex),
// every other byte as it is. Each caller names the bytes its address form
// cannot carry.
std::string percent_encode(std::string_view text, bool (*escaped)(unsigned char byte));

// The unreserved characters of an address: ASCII letters, digits, "-", ".",
// "_" and "~".
bool is_unreserved(unsigned char byte);

// Every %XX (either case of hex digit) turned back into its byte. Strict: a
// "%" without two hex digits makes the whole text unreadable (nothing);
// lenient: such a "%" stays as it is.
std::optional<std::string> percent_decode_strict(std::string_view text);
std::string percent_decode_lenient(std::string_view text);

}  // namespace text
