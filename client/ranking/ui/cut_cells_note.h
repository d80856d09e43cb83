#pragma once
// After an export: cells longer than Excel holds were cut, which the user
// should know before trusting the workbook.

class QWidget;

namespace ranking {

// One box titled "提示" when `cut_cells` is above 0; nothing otherwise.
void tell_cut_cells(int cut_cells, QWidget* parent);

}  // namespace ranking
