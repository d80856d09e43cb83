#pragma once
// Writing an .xlsx workbook so that it appears whole or not at all: it is
// written beside the target first and renamed over it once complete.

#include "client/ranking/cell_text.h"

#include <xlsxwriter.h>

#include <functional>
#include <string>
#include <string_view>

namespace ranking {

struct ExportResult {
    bool ok = false;
    std::string error;  // why the file was not written
    int cut_cells = 0;  // cells cut to Excel's length, "…" at their end
};

// Writes a text cell, cut to the length a cell holds; counts the cuts.
class TextCells {
public:
    lxw_error write(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                    lxw_format* format = nullptr);
    int cut() const { return m_cut; }

private:
    int m_cut = 0;
};

// `fill` adds the sheets, writing text through `cells`; anything but
// LXW_NO_ERROR abandons the file.
using WorkbookFiller = std::function<lxw_error(lxw_workbook* book, TextCells& cells)>;
ExportResult write_workbook(const std::string& path, const WorkbookFiller& fill);

// The name as the user chose it, with ".xlsx" added when it has no extension.
std::string workbook_file_name(const std::string& chosen);

}  // namespace ranking
