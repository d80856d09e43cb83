#pragma once
// JSON string literals for the texts the programs write as JSON.

#include <string>
#include <string_view>

namespace text {

struct JsonQuoting {
    // Each byte that does not begin a well-formed UTF-8 sequence becomes
    // U+FFFD, so the result parses whatever the bytes were; otherwise bytes
    // from 0x80 up are copied as they are.
    bool replace_invalid_utf8 = false;
    // "/" written "\/", as a PHP back end writes it.
    bool escape_slashes = false;
};

// `text` as a quoted JSON string: '"' and '\' escaped, line feed, carriage
// return and tab as \n, \r, \t, the other control bytes as \u00xx.
std::string json_quote(std::string_view text, JsonQuoting quoting = {});

}  // namespace text
