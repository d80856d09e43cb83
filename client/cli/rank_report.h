#pragma once
// What a varnel-rank run found, and the ways it is given out: a table for
// people, JSON for programs, the client's results workbook.

#include "client/cli/exit_code.h"
#include "client/ranking/history/alerts.h"
#include "client/ranking/lookup.h"
#include "client/ranking/results_export.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli {

struct KeywordResult {
    int number = 0;
    std::string keyword;
    std::map<ranking::Engine, ranking::LookupResult> lookups;  // the look-ups that finished
};

struct RankReport {
    std::string user;
    std::string site;
    std::int64_t started_ms = 0;           // UTC
    std::vector<ranking::Engine> engines;  // asked, in column order
    std::vector<KeywordResult> rows;
    bool interrupted = false;
    std::vector<std::string> competitors;     // looked for on the same pages
    std::vector<history::AlertEvent> alerts;  // raised by this run's checks
};

// Done when every look-up was answered, Incomplete when some failed,
// Stopped when the run ended early.
ExitCode report_exit_code(const RankReport& report);

// Columns 序号, 关键词 and one per engine asked, aligned for a terminal
// (wide characters count two). A look-up that did not finish is left blank.
std::string report_table(const RankReport& report);
// Each keyword's object holds its competitors' rank texts per engine asked;
// "alerts" lists what the run raised.
std::string report_json(const RankReport& report);
// The rows of the client's export: keyword, Baidu, 360, Google, Sogou, Bing.
std::vector<ranking::ExportRow> report_workbook_rows(const RankReport& report);

// Columns a text takes on a terminal.
std::size_t display_width(std::string_view utf8);

}  // namespace cli
