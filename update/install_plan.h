#pragma once
// What an install will do, worked out before anything is touched: every file
// it puts in place and every folder it makes.

#include <filesystem>
#include <optional>
#include <vector>

namespace update {

struct FileStep {
    std::filesystem::path source;
    std::filesystem::path target;
    std::filesystem::perms perms = std::filesystem::perms::none;
    bool replaces = false;  // something stands at the target and is set aside first
};

struct InstallPlan {
    std::vector<std::filesystem::path> new_folders;  // parents before children
    std::vector<FileStep> files;
};

// Every file below `source` copied into `target` (made when missing): folders
// whose name begins with "." are skipped, files so named are not; files only
// in the target stay; permission bits come from the source; symbolic links in
// the source are not followed. Nothing when a file in the target cannot be
// replaced (a folder or other non-file where a file goes, a file without its
// owner-write bit, a folder that may not be written) or when the source
// cannot be read whole.
std::optional<InstallPlan> plan_tree(const std::filesystem::path& source,
                                     const std::filesystem::path& target);

// One file, under the same rules.
std::optional<InstallPlan> plan_file(const std::filesystem::path& source,
                                     const std::filesystem::path& target,
                                     std::filesystem::perms perms);

}  // namespace update
