#pragma once
// The marker-cutting family and the small string helpers. Text is UTF-8 in
// std::string; positions are byte offsets. Markers found "ignoring case"
// fold ASCII letters only (text/fold.h).

#include <string>
#include <string_view>
#include <vector>

namespace text {

// Text between the first `left` and the first `right` at or after it. In both
// markers "#引号" stands for one double quote. Empty when a marker is missing;
// an empty marker counts as missing (here and in the routines below).
std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         bool ignore_case = false);
std::string text_between_ci(std::string_view text, std::string_view left, std::string_view right);
// From the start of the first `start` (included) to before the next `end`
// after it, or to the end of the text; empty when `start` is missing.
std::string text_from_marker(std::string_view text, std::string_view start, std::string_view end);

// Every text between a `start` marker and the next `end` marker, both found
// ignoring ASCII case, trimmed of ASCII and full-width (U+3000) spaces. The
// next start marker is looked for from where the end marker began. A block
// that is empty after trimming ends the list. One left-to-right scan.
std::vector<std::string> collect_between(std::string_view text, std::string_view start,
                                         std::string_view end);
// A block as collect_between keeps it: ASCII and full-width (U+3000) spaces
// trimmed from both ends.
std::string_view trim_block_spaces(std::string_view block);

// Trims blanks (space, tab, CR, LF) at both ends.
std::string trim(std::string_view s);
// Pieces between separators; the empty piece after a final separator is not
// a piece, other empty pieces are kept. Empty input gives no pieces.
std::vector<std::string> split(std::string_view s, std::string_view sep);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace text
