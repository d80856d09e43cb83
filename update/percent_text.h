#pragma once
// %XX escapes: addresses on the request line, paths in the install journal,
// file names taken from addresses.

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Every byte for which `escaped` is true written as %XX (upper-case hex).
std::string percent_encode(std::string_view text, bool (*escaped)(unsigned char byte));

// Every %XX turned back into its byte. Strict: a "%" without two hex digits
// makes the whole text unreadable; lenient: it stays as it is.
std::optional<std::string> percent_decode(std::string_view text, bool strict);

}  // namespace update
