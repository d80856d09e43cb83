#pragma once
// The updater's private folder and the fixed names it uses inside it.

#include "update/task/download_kind.h"

#include <filesystem>

namespace update {

// $XDG_STATE_HOME/varnel/update (default ~/.local/state/varnel/update):
// the lock, the journal, the download and the unpack folder. Made when
// missing, 0700, checked with lstat to be our own real folder; empty when
// it cannot be had. Never a stand-in in $TMPDIR: another local user could
// make that name first and so turn the lock and the crash recovery off, and
// many systems empty $TMPDIR at boot, the journal of a cut install with it.
std::filesystem::path private_folder();

class UpdatePaths {
public:
    explicit UpdatePaths(std::filesystem::path temp_dir) : m_temp_dir(std::move(temp_dir)) {}
    const std::filesystem::path& temp_dir() const { return m_temp_dir; }
    // "Temp.zip" or "Temp.exe".
    std::filesystem::path download_file(DownloadKind kind) const;
    // "Temp".
    std::filesystem::path unpack_dir() const;
    // "Temp.journal": the record of an install in progress.
    std::filesystem::path journal_file() const;

private:
    std::filesystem::path m_temp_dir;
};

}  // namespace update
