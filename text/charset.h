#pragma once
// Conversions between charsets on glibc iconv. Inside the programs text is
// UTF-8; GBK appears only where bytes are fixed (config.ini, byte counts,
// names in archives made on the other platform).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Converts bytes between two iconv charsets. Empty `from` means "UTF-8",
// empty `to` means "GBK". Invalid input bytes become U+FFFD (to UTF-8) or
// the target's replacement; never throws, never returns raw invalid bytes
// when the target is UTF-8. A character the target lacks becomes "?".
// Empty when either charset is unknown.
std::string convert_charset(std::string_view bytes, std::string_view from = {},
                            std::string_view to = {});

// GBK/GB18030 <-> UTF-8 shorthands used at the fixed-byte edges.
// GB18030 on output, so characters GBK lacks are kept; only 24 private-use
// code points that glibc's GB18030 table no longer maps (U+E78D-U+E796,
// U+E816... U+E864) become "?".
std::string utf8_to_gbk(std::string_view utf8);
std::string gbk_to_utf8(std::string_view gbk);
// Number of bytes `utf8` occupies in GBK (GB18030) encoding.
std::size_t gbk_length(std::string_view utf8);

// GBK (read as GB18030, its superset) to UTF-8 with nothing replaced:
// nothing when a byte sequence is not valid there.
std::optional<std::string> gbk_to_utf8_strict(std::string_view gbk);

}  // namespace text
