#pragma once
// The Excel workbook of the results list: a red note merged over A1:F1, the
// column titles in row 2, one row per result from row 3.

#include "client/ranking/workbook_file.h"

#include <array>
#include <string>
#include <vector>

namespace ranking {

// Keyword, then the Baidu, 360, Google, Sogou and Bing texts of one result.
using ExportRow = std::array<std::string, 6>;

extern const char* const kExportNote;
extern const std::array<const char*, 6> kExportTitles;

// Writes the workbook to `path`. The file appears whole or not at all: it is
// written beside the target first and renamed over it once complete. A text
// longer than a cell holds is cut, "…" at its end (`cut_cells` counts them).
ExportResult export_results(const std::string& path, const std::vector<ExportRow>& rows);

}  // namespace ranking
