/*
 * Decides what an install folder accepts and keeps the release number it has accepted.
 * judge_statement compares a checked statement with the download address's last segment and with
 * the lowest release allowed. That lowest release comes from accepted_release, which reads the
 * release file in the folder chosen by install_folder. add_release_step adds the new release file
 * to an install plan, so the number is written together with the package's files.
 */
#include "update/release_policy.h"

#include "update/signature.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>

namespace update {

namespace fs = std::filesystem;

PackageVerdict judge_statement(const ReleaseStatement& statement, std::string_view address_name,
                               std::int64_t lowest_release)
{
    // The name is tested first, so a statement for another file reports OtherFile even when its
    // release is also too low.
    if (statement.file_name != address_name)
        return PackageVerdict::OtherFile;
    // An equal release passes: a folder that accepted 7 takes 7 again but refuses 6.
    if (statement.release < lowest_release)
        return PackageVerdict::OlderRelease;
    return PackageVerdict::Good;
}

fs::path install_folder(const std::string& install_path)
{
    std::error_code ec;
    const fs::path path(install_path);
    if (fs::is_directory(path, ec))
        return path;
    return path.parent_path();
}

std::optional<std::int64_t> accepted_release(const fs::path& folder)
{
    const fs::path file = folder / kReleaseFile;
    struct stat st {};
    // lstat is used, so a symbolic link at the release file's place is refused, not followed. Only
    // a missing file or folder means release 0; any other error gives nothing.
    if (::lstat(file.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<std::int64_t>(0) : std::nullopt;
    if (!S_ISREG(st.st_mode) || st.st_size > 64)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())) || text.empty() ||
        text.back() != '\n')
        return std::nullopt;
    text.pop_back();
    std::int64_t release = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), release);
    // Writing the number back must give the same bytes. So "007\n" parses as 7 but is refused,
    // because 7 is written as "7\n".
    if (ec != std::errc() || end != text.data() + text.size() || release < 1 ||
        release_file_text(release) != text + "\n")
        return std::nullopt;
    return release;
}

std::string release_file_text(std::int64_t release)
{
    return std::to_string(release) + "\n";
}

bool exe_name_allowed(std::string_view name)
{
    return usable_file_name(name) && name != kReleaseFile && name != kPublicKeyFile;
}

bool add_release_step(InstallPlan& plan, const fs::path& source, const fs::path& folder)
{
    const fs::path target = folder / kReleaseFile;
    // Any release file the package brings is dropped, so the folder's number comes only from
    // `source`.
    std::erase_if(plan.files, [&](const FileStep& step) {
        return step.target.lexically_normal() == target.lexically_normal();
    });
    constexpr fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read;
    if (const auto step = plan_file(source, target)) {
        plan.files.push_back(step->files.front());
        return true;
    }
    // A folder the install itself makes holds nothing to replace yet.
    const bool made =
        std::any_of(plan.new_folders.begin(), plan.new_folders.end(), [&](const fs::path& f) {
            return f.lexically_normal() == folder.lexically_normal();
        });
    if (made)
        plan.files.push_back(FileStep{source, target, readable, false});
    return made;
}

}  // namespace update
