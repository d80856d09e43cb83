#pragma once
// A keyword's checks as an Excel workbook, written like the results export:
// whole or not at all.

#include "client/ranking/history/check.h"
#include "client/ranking/workbook_file.h"

#include <array>
#include <string>
#include <vector>

namespace history {

extern const std::array<const char*, 5> kHistoryTitles;  // 关键词, 时间, 引擎, 排名, 匹配地址

// Row 1 holds the titles; then one row per check in the order given, the
// time in local time.
ranking::ExportResult export_history(const std::string& path, const std::vector<Check>& checks);
// The same, then the competitors' checks, with one more column (竞争对手)
// naming each one's site; without any, exactly the workbook above.
ranking::ExportResult export_history(const std::string& path, const std::vector<Check>& checks,
                                     const std::vector<Check>& competitor_checks);

}  // namespace history
