/*
 * Lays out the results sheet through libxlsxwriter, inside write_workbook, which supplies the
 * workbook and the TextCells writer. The first failing call's error is returned at once and ends
 * the sheet.
 */
#include "client/ranking/results_export.h"

#include <xlsxwriter.h>

namespace ranking {

const char* const kExportNote = "此内容仅为您选择的引擎搜索结果，其他末选择皆为’-‘显示";
const std::array<const char*, 6> kExportTitles = {"关键词",   "百度排名", "360排名",
                                                  "谷歌排名", "搜狗排名", "必应排名"};

namespace {

constexpr double kNoteRowHeight = 25;
constexpr double kDataColumnWidth = 20;

lxw_error write_sheet(lxw_workbook* book, TextCells& cells, const std::vector<ExportRow>& rows)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* red = workbook_add_format(book);
    // A missing sheet or format is reported as an allocation failure.
    if (!sheet || !red)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    format_set_font_color(red, LXW_COLOR_RED);

    // Rows and columns are zero-based here, so row 1 is the sheet's second row.
    for (lxw_col_t col = 0; col < kExportTitles.size(); ++col) {
        if (lxw_error e = worksheet_write_string(sheet, 1, col, kExportTitles[col], nullptr))
            return e;
    }
    // This is cells A1 to F1, the same six columns as the titles.
    if (lxw_error e = worksheet_merge_range(sheet, 0, 0, 0, 5, kExportNote, red))
        return e;
    if (lxw_error e = worksheet_set_row(sheet, 0, kNoteRowHeight, nullptr))
        return e;
    // Column widths are set only when there is at least one result row.
    if (!rows.empty()) {
        if (lxw_error e = worksheet_set_column(sheet, 0, 5, kDataColumnWidth, nullptr))
            return e;
    }
    // Results start at index 2, the third row, right under the titles.
    lxw_row_t sheet_row = 2;
    for (const ExportRow& row : rows) {
        for (lxw_col_t col = 0; col < row.size(); ++col) {
            // Written as text: a keyword such as "0571" or "=x" stays what it is.
            if (lxw_error e = cells.write(sheet, sheet_row, col, row[col]))
                return e;
        }
        ++sheet_row;
    }
    return LXW_NO_ERROR;
}

}  // namespace

ExportResult export_results(const std::string& path, const std::vector<ExportRow>& rows)
{
    return write_workbook(path, [&rows](lxw_workbook* book, TextCells& cells) {
        return write_sheet(book, cells, rows);
    });
}

}  // namespace ranking
