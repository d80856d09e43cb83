#pragma once
// Writing an .xlsx workbook so that it appears whole or not at all: it is
// written beside the target first and renamed over it once complete.

#include <xlsxwriter.h>

#include <functional>
#include <string>

namespace ranking {

struct ExportResult {
    bool ok = false;
    std::string error;  // why the file was not written
};

// `fill` adds the sheets; anything but LXW_NO_ERROR abandons the file.
using WorkbookFiller = std::function<lxw_error(lxw_workbook* book)>;
ExportResult write_workbook(const std::string& path, const WorkbookFiller& fill);

// The name as the user chose it, with ".xlsx" added when it has no extension.
std::string workbook_file_name(const std::string& chosen);

}  // namespace ranking
