/*
 * Writes checks into one worksheet through ranking::write_workbook, which hands write_sheet a
 * workbook and a TextCells writer. write_sheet sets bold titles and column widths, and adds the
 * competitor column only when competitor checks exist. It then writes the site's rows, followed by
 * the competitors', all as text, and the first libxlsxwriter error ends it and is passed back.
 */
#include "client/ranking/history/history_export.h"

namespace history {

const std::array<const char*, 5> kHistoryTitles = {"关键词", "时间", "引擎", "排名", "匹配地址"};

namespace {

// One width per column in title order, the sixth for the competitor column, so this keeps one
// entry more than kHistoryTitles.
constexpr double kWidths[] = {20, 20, 10, 16, 60, 30};
constexpr const char* kCompetitorTitle = "竞争对手";

lxw_error write_sheet(lxw_workbook* book, ranking::TextCells& cells,
                      const std::vector<Check>& checks, const std::vector<Check>& competitor_checks)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    // Either allocation failing is reported as a memory error before anything is written.
    if (!sheet || !bold)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    format_set_bold(bold);
    for (lxw_col_t col = 0; col < kHistoryTitles.size(); ++col) {
        if (lxw_error e = worksheet_set_column(sheet, col, col, kWidths[col], nullptr))
            return e;
        if (lxw_error e = worksheet_write_string(sheet, 0, col, kHistoryTitles[col], bold))
            return e;
    }
    const bool with_competitors = !competitor_checks.empty();
    // Five columns, or six with competitors; the site's rows then also get an empty sixth cell,
    // since their competitor is empty.
    const lxw_col_t columns = kHistoryTitles.size() + (with_competitors ? 1 : 0);
    if (with_competitors) {
        const lxw_col_t col = kHistoryTitles.size();
        if (lxw_error e = worksheet_set_column(sheet, col, col, kWidths[col], nullptr))
            return e;
        if (lxw_error e = worksheet_write_string(sheet, 0, col, kCompetitorTitle, bold))
            return e;
    }
    std::vector<const Check*> rows;
    for (const Check& check : checks)
        rows.push_back(&check);
    for (const Check& check : competitor_checks)
        rows.push_back(&check);
    // Row 0 holds the titles, so data starts at row 1.
    lxw_row_t row = 1;
    for (const Check* c : rows) {
        const Check& check = *c;
        // The sixth text is always built but written only when the competitor column exists.
        const std::string texts[] = {check.keyword,
                                     local_time_text(check.time_ms),
                                     std::string(ranking::engine_caption(check.engine)),
                                     check.rank_text,
                                     shown_address(check.address),
                                     check.competitor};
        for (lxw_col_t col = 0; col < columns; ++col) {
            // Text throughout: a keyword such as "0571" stays what it is.
            if (lxw_error e = cells.write(sheet, row, col, texts[col]))
                return e;
        }
        ++row;
    }
    return LXW_NO_ERROR;
}

}  // namespace

ranking::ExportResult export_history(const std::string& path, const std::vector<Check>& checks)
{
    return export_history(path, checks, {});
}

ranking::ExportResult export_history(const std::string& path, const std::vector<Check>& checks,
                                     const std::vector<Check>& competitor_checks)
{
    return ranking::write_workbook(
        path, [&checks, &competitor_checks](lxw_workbook* book, ranking::TextCells& cells) {
            return write_sheet(book, cells, checks, competitor_checks);
        });
}

}  // namespace history
