/*
 * Exports an .xlsx workbook through libxlsxwriter without ever leaving a half-written target.
 * write_workbook creates a private scratch file beside the target and lets the caller's filler add
 * sheets through a TextCells, which shortens overlong text and counts the cuts. Only after both
 * the filler and workbook_close report success does it give the scratch file the usual mode and
 * rename it over the target. Every failure removes the scratch file and puts a reason in
 * ExportResult.error. workbook_file_name adds the default extension to a name the user chose.
 */
#include "client/ranking/workbook_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace ranking {

namespace {

// A fresh, unused name in the target's folder, so that the final rename
// stays on one file system.
std::string scratch_name_beside(const std::filesystem::path& target, std::string* error)
{
    // A bare file name has an empty parent, so "." keeps the scratch file in the working folder.
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::string name = ".";
    // For "out/r.xlsx" the pattern is "out/.r.xlsx.XXXXXX". mkstemp rewrites the six X's in place,
    // which is why it gets the string's own writable buffer.
    name.append(target.filename().string()).append(".XXXXXX");
    std::string pattern = (dir / name).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot create a file in " + dir.string();
        return {};
    }
    ::close(fd);
    return pattern;
}

// The process umask, read without changing it (umask() would, for every thread).
std::filesystem::perms process_umask()
{
    // Reads a line such as "Umask:\t0022". strtoul skips the whitespace and parses base 8.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<std::filesystem::perms>(std::strtoul(line.c_str() + 6, nullptr, 8) &
                                                       0777);
    }
    // With no such line, 022 is assumed, which yields mode 0644.
    return static_cast<std::filesystem::perms>(022);
}

}  // namespace

lxw_error TextCells::write(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                           std::string_view text, lxw_format* format)
{
    bool cut = false;
    const std::string fitting = cell_text(text, &cut);
    // cell_text reports through `cut` whether it had to shorten the text.
    if (cut)
        ++m_cut;
    return worksheet_write_string(sheet, row, col, fitting.c_str(), format);
}

ExportResult write_workbook(const std::string& path, const WorkbookFiller& fill)
{
    ExportResult result;
    if (path.empty()) {
        result.error = "no file name";
        return result;
    }
    const std::filesystem::path target(path);
    const std::string scratch = scratch_name_beside(target, &result.error);
    if (scratch.empty())
        return result;

    std::error_code ec;
    lxw_workbook* book = workbook_new(scratch.c_str());
    if (!book) {
        std::filesystem::remove(scratch, ec);
        result.error = "cannot start the workbook";
        return result;
    }
    TextCells cells;
    const lxw_error sheet_error = fill(book, cells);
    // workbook_close frees the book in every case and reports the write.
    const lxw_error close_error = workbook_close(book);
    if (sheet_error != LXW_NO_ERROR || close_error != LXW_NO_ERROR) {
        std::filesystem::remove(scratch, ec);
        // The filler's error is the first failure, so it is reported ahead of the close error.
        result.error = lxw_strerror(sheet_error != LXW_NO_ERROR ? sheet_error : close_error);
        return result;
    }
    // mkstemp made the scratch file private; the workbook gets the usual mode.
    std::filesystem::permissions(scratch, std::filesystem::perms(0666) & ~process_umask(), ec);
    // The rename stays within one folder, so it replaces any existing target in a single step.
    std::filesystem::rename(scratch, target, ec);
    if (ec) {
        std::filesystem::remove(scratch, ec);
        result.error = "cannot replace " + path;
        return result;
    }
    result.ok = true;
    // The cut count is reported only for a file that was written.
    result.cut_cells = cells.cut();
    return result;
}

std::string workbook_file_name(const std::string& chosen)
{
    if (chosen.empty())
        return chosen;
    // "report" becomes "report.xlsx" and "report.csv" stays as it is. An empty choice is returned
    // unchanged, so the caller still sees that nothing was chosen.
    if (std::filesystem::path(chosen).extension().empty())
        return chosen + ".xlsx";
    return chosen;
}

}  // namespace ranking
