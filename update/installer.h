#pragma once
// Putting a finished download in place, and removing what the updater left
// in its private folder. Installs are all or nothing (install_transaction.h):
// on any failure the install path is left as it was.

#include "update/archive_unpacker.h"
#include "update/install_transaction.h"
#include "update/task/download_kind.h"
#include "update/update_paths.h"

#include <functional>
#include <string>
#include <string_view>

namespace update {

enum class InstallResult {
    Installed,
    NotDownloaded,
    UnpackFailed,   // a corrupt or refused archive; nothing was touched
    NoTarget,       // no place the download could go
    StillRunning,   // a program being updated did not end; nothing was touched
    CopyFailed,     // something could not be put in place; everything restored
    RestoreFailed,  // ... and not everything could be restored: the next run tries again
};

struct InstallHooks {
    BeforeFile before_file;  // see apply_plan
    // Adds what the install writes besides the package (the release number);
    // false fails the install before anything is touched.
    std::function<bool(InstallPlan&)> extend_plan;
};

// The install path up to and including its last "/"; empty without one.
std::string zip_install_target(std::string_view install_path);

// The file name the download address ends in: its path's last segment,
// %XX decoded; empty when that is no usable file name.
std::string download_file_name(std::string_view address);

// Where the ".exe" kind goes: the install path itself, or, when that is a
// folder, the file of the download's own name inside it. Empty when neither
// can be had.
std::string exe_install_target(const std::string& install_path, std::string_view address);

// Unpacks the download into the unpack folder and, only when the whole archive
// unpacked, removes the download, copies the tree into the zip install target
// and removes the unpack folder.
InstallResult install_zip(const UpdatePaths& paths, const std::string& install_path,
                          const UnpackLimits& limits = {}, const InstallHooks& hooks = {});

// Puts the download at exe_install_target: a replaced file keeps its mode, a
// new one is executable when it starts like a program (install_plan.h).
InstallResult install_exe(const UpdatePaths& paths, const std::string& install_path,
                          std::string_view address, const InstallHooks& hooks = {});

// Finishes or rolls back an install that a killed run left half-done. False
// while files could not be restored.
bool recover_install(const UpdatePaths& paths);

// Removes the download file of this kind and the unpack folder. Missing
// files are no error; safe to repeat. The journal is not touched.
void clean_up(const UpdatePaths& paths, DownloadKind kind);

}  // namespace update
