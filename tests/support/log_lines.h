#pragma once
// What the programs logged: the lines of every log file in a folder.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Every line of every "*.log" file in `folder`, file by file in name order.
std::vector<std::string> log_lines(const std::filesystem::path& folder);

// Whether some line holds every one of `parts`.
bool logged(const std::vector<std::string>& lines, const std::vector<std::string>& parts);

// Every line joined, for a failure message.
std::string shown(const std::vector<std::string>& lines);

}  // namespace testsupport
