/*
 * Builds the updater's paths: the private folder comes from the platform's private state
 * directory, and fixed names sit inside it.
 */
#include "update/update_paths.h"

#include "platform/platform.h"

namespace update {

std::filesystem::path private_folder()
{
    return platform::private_state_dir("update").path;
}

std::filesystem::path UpdatePaths::download_file(DownloadKind kind) const
{
    return m_temp_dir / ("Temp" + kind_suffix(kind));
}

std::filesystem::path UpdatePaths::unpack_dir() const
{
    return m_temp_dir / "Temp";
}

std::filesystem::path UpdatePaths::journal_file() const
{
    return m_temp_dir / "Temp.journal";
}

}  // namespace update
