#pragma once
// What an install will do, worked out before anything is touched: every file
// it puts in place and every folder it makes.

#include "update/archive_unpacker.h"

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

// The permission bits a file gets when it is put in place. A replaced file
// keeps its own mode when the package says none; when it says one, the
// owner's bits follow the package but group and others never get more than
// they had. A new file takes the package's mode without set-id, sticky or
// group and other write bits; without one, 0755 when it starts like a
// program (an ELF header or "#!"), else 0644.
std::filesystem::perms install_mode(std::optional<unsigned> package_mode,
                                    std::optional<unsigned> replaced_mode, bool looks_like_program);

// Every file below `source` copied into `target` (made when missing): folders
// whose name begins with "." are skipped, files so named are not; files only
// in the target stay; modes by install_mode, the package's from `modes`
// (keyed by the path below `source`); symbolic links in the source are not
// followed. Nothing when a file in the target cannot be replaced (a folder
// or other non-file where a file goes, a file without its owner-write bit, a
// folder that may not be written, a symbolic link where a folder is) or when
// the source cannot be read whole.
std::optional<InstallPlan> plan_tree(const std::filesystem::path& source,
                                     const std::filesystem::path& target,
                                     const ArchiveModes& modes = {});

// One file without a mode of its own, under the same rules.
std::optional<InstallPlan> plan_file(const std::filesystem::path& source,
                                     const std::filesystem::path& target);

}  // namespace update
