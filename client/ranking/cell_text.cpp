#include "client/ranking/cell_text.h"

#include "text/utf8.h"

namespace ranking {

namespace {

constexpr std::string_view kEllipsis = "…";  // one UTF-16 unit

}  // namespace

std::string cell_text(std::string_view text, bool* cut)
{
    if (cut)
        *cut = false;
    // Short enough whatever it holds: no character takes more UTF-16 units
    // than UTF-8 bytes.
    if (text.size() <= kMostCellUnits)
        return std::string(text);
    std::size_t units = 0;
    std::size_t fits = 0;  // bytes of the whole characters that leave room for "…"
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = text::utf8_sequence_length(text.substr(i));
        if (length == 0)
            length = 1;
        // Four UTF-8 bytes are a character beyond the first plane: a
        // surrogate pair, two units.
        units += length == 4 ? 2 : 1;
        if (units > kMostCellUnits)
            break;
        i += length;
        if (units <= kMostCellUnits - 1)
            fits = i;
        if (i == text.size())
            return std::string(text);
    }
    if (cut)
        *cut = true;
    std::string out(text.substr(0, fits));
    out += kEllipsis;
    return out;
}

}  // namespace ranking
