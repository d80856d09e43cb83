#pragma once
// What a workbook cell can hold. Excel refuses a cell of more than 32 767
// characters, counted in UTF-16 units; the workbook writer refuses the
// whole workbook for one such cell.

#include <cstddef>
#include <string>
#include <string_view>

namespace ranking {

inline constexpr std::size_t kMostCellUnits = 32767;

// `text` (UTF-8) as a cell may hold it. A longer text is cut after the last
// whole character that leaves room for "…", which ends it; `cut` tells
// whether it was. A byte that is not UTF-8 counts as one character.
std::string cell_text(std::string_view text, bool* cut = nullptr);

}  // namespace ranking
