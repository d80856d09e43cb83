#pragma once
// An .xlsx workbook read back the way a spreadsheet program would show its
// first sheet: cell texts by reference, merges, widths and font colours.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One entry of a zip archive; nothing when the archive or entry is missing.
std::optional<std::string> zip_entry(const std::string& zip_path, const std::string& name);
// The first group of every match of `pattern` in `text`.
std::vector<std::string> all_matches(const std::string& text, const std::string& pattern);

struct Sheet {
    struct Cell {
        std::string text;
        int style = 0;
    };
    std::map<std::string, Cell> cells;  // cells that hold a value
    std::map<std::string, std::string> styled_blanks;
    std::string sheet_xml;
    std::vector<std::string> merges;
    std::vector<std::string> font_colours;  // per cell style index

    // Reports a test failure when `path` is not a workbook.
    static Sheet read(const std::string& path);
    std::string colour_of(const std::string& ref) const;
};

}  // namespace testsupport
