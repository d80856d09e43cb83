#pragma once
// Text typed on the command line arrives in the charset of the user's
// locale (GBK on a GBK terminal); inside the program, and in the rank
// history, text is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The charset of LC_CTYPE as the environment sets it ("UTF-8", "GBK", ...).
// It sets the locale for a moment: call it before other threads start.
std::string locale_charset();

// `bytes` in `charset` as UTF-8; nothing when they are not text of that
// charset. In the plain C locale ("ANSI_X3.4-1968") text that is valid
// UTF-8 is taken as it is, as every other program there does.
std::optional<std::string> locale_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace cli
