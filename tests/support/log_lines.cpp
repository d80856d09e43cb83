/*
 * Gathers the lines of every .log file in a folder and searches them: logged asks whether a single
 * line holds all given parts, and shown joins lines for failure messages.
 */
#include "support/log_lines.h"

#include "support/files.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

std::vector<std::string> log_lines(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With an error code, a missing folder yields no lines instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".log")
            files.push_back(entry.path());
    // Sorting by path makes the order independent of the directory listing.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const auto& file : files) {
        std::istringstream in(read_file(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

bool logged(const std::vector<std::string>& lines, const std::vector<std::string>& parts)
{
    return std::any_of(lines.begin(), lines.end(), [&parts](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(), [&line](const std::string& part) {
            // With an empty `parts`, any line matches, so the result is true whenever there is at
            // least one line.
            return line.find(part) != std::string::npos;
        });
    });
}

std::string shown(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace testsupport
