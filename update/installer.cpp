/*
 * Turns a finished download into an installed one. install_zip unpacks the archive, plans the tree
 * below the folder of the install path and applies it. install_exe plans and applies one file at a
 * target taken from the install path and the download's address. Both let hooks.extend_plan add to
 * the plan before apply_plan touches anything, and both map the result onto InstallResult. The
 * path helpers only work on strings, except exe_install_target, which checks whether the install
 * path is a folder.
 */
#include "update/installer.h"

#include "platform/log.h"
#include "text/percent.h"
#include "update/install_plan.h"
#include "update/update_log.h"

#include <system_error>

namespace update {

namespace {

namespace fs = std::filesystem;

// This text goes only into the unpack failure warning.
const char* unpack_error_name(UnpackError error)
{
    switch (error) {
    case UnpackError::None: return "none";
    case UnpackError::CannotOpen: return "not an archive, or its directory is damaged";
    case UnpackError::BadName: return "an entry name that is neither UTF-8 nor GBK";
    case UnpackError::UnsafePath: return "an entry outside the folder";
    case UnpackError::UnsupportedEntry: return "a link, device or encrypted entry";
    case UnpackError::OverLimit: return "too many entries or bytes";
    case UnpackError::CorruptData: return "corrupt data (CRC or length)";
    case UnpackError::WriteFailed: return "an entry could not be written";
    }
    // Reached only for a value outside the listed cases.
    return "unknown";
}

// RolledBack means the apply failed but everything was restored, hence CopyFailed; RollbackFailed
// falls through to RestoreFailed.
InstallResult from_apply(ApplyResult result)
{
    switch (result) {
    case ApplyResult::Applied: return InstallResult::Installed;
    case ApplyResult::RolledBack: return InstallResult::CopyFailed;
    case ApplyResult::RollbackFailed: break;
    }
    return InstallResult::RestoreFailed;
}

}  // namespace

std::string zip_install_target(std::string_view install_path)
{
    // /opt/app/run.sh gives /opt/app/, while a bare run.sh gives an empty string, which
    // install_zip refuses.
    const std::size_t slash = install_path.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(install_path.substr(0, slash + 1));
}

std::string download_file_name(std::string_view address)
{
    // Drops the scheme, then the query and fragment, so host/d/app%20x.exe?v=2 keeps
    // host/d/app%20x.exe and yields "app x.exe".
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("?#"));
    // The first slash after the host marks the start of the path; the last slash then picks its
    // final segment, which is empty for "host/".
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos)
        return {};  // a host without a path names no file
    const std::string name = text::percent_decode_lenient(address.substr(address.rfind('/') + 1));
    // The check runs after decoding, because %2F or %00 could turn into a slash or NUL, and "." or
    // ".." would name a folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return {};
    return name;
}

std::string exe_install_target(const std::string& install_path, std::string_view address)
{
    if (install_path.empty())
        return {};
    std::error_code ec;
    // A path that is not an existing folder, or that cannot be checked, is taken as the file
    // itself.
    if (!fs::is_directory(install_path, ec))
        return install_path;
    const std::string name = download_file_name(address);
    if (name.empty())
        return {};
    return (fs::path(install_path) / name).string();
}

InstallResult install_zip(const UpdatePaths& paths, const std::string& install_path,
                          const UnpackLimits& limits, const InstallHooks& hooks)
{
    // A path without any folder would copy relative to wherever we run.
    const std::string target = zip_install_target(install_path);
    if (target.empty()) {
        platform::log_warning(kLogCategory,
                              "install failed: no folder in the install path " + install_path);
        return InstallResult::NoTarget;
    }
    const UnpackResult unpacked =
        unpack_archive(paths.download_file(DownloadKind::Zip), paths.unpack_dir(), limits);
    if (!unpacked.ok()) {
        platform::log_warning(kLogCategory, std::string("install failed: unpack: ") +
                                                unpack_error_name(unpacked.error) + "; entry \"" +
                                                unpacked.entry + "\"");
        return InstallResult::UnpackFailed;
    }
    platform::log_info(kLogCategory, "unpacked into " + paths.unpack_dir().string() +
                                         ", installing below " + target);
    std::error_code ec;
    // The download goes once the archive is fully unpacked, before planning; errors from the
    // removal are ignored through ec.
    fs::remove(paths.download_file(DownloadKind::Zip), ec);
    auto plan = plan_tree(paths.unpack_dir(), target, unpacked.modes);
    if (!plan)
        platform::log_warning(kLogCategory, "install failed: no plan for " + target);
    else if (hooks.extend_plan && !hooks.extend_plan(*plan)) {
        platform::log_warning(kLogCategory, "install failed: the release number cannot go in");
        // Resetting the plan turns a refused extension into the same CopyFailed as a missing plan,
        // with nothing touched.
        plan.reset();
    }
    const InstallResult result =
        plan ? from_apply(apply_plan(*plan, paths.journal_file(), hooks.before_file))
             : InstallResult::CopyFailed;
    // The unpack folder is removed whatever the result, and errors are ignored.
    fs::remove_all(paths.unpack_dir(), ec);
    return result;
}

InstallResult install_exe(const UpdatePaths& paths, const std::string& install_path,
                          std::string_view address, const InstallHooks& hooks)
{
    const std::string target = exe_install_target(install_path, address);
    if (target.empty()) {
        platform::log_warning(kLogCategory, "install failed: no file name for " + install_path);
        return InstallResult::NoTarget;
    }
    // Unlike install_zip, this function leaves the download file where it is.
    auto plan = plan_file(paths.download_file(DownloadKind::Exe), target);
    if (!plan)
        platform::log_warning(kLogCategory, "install failed: no plan for " + target);
    else if (hooks.extend_plan && !hooks.extend_plan(*plan)) {
        platform::log_warning(kLogCategory, "install failed: the release number cannot go in");
        plan.reset();
    }
    if (!plan)
        return InstallResult::CopyFailed;
    return from_apply(apply_plan(*plan, paths.journal_file(), hooks.before_file));
}

bool recover_install(const UpdatePaths& paths)
{
    return recover_from_journal(paths.journal_file());
}

void clean_up(const UpdatePaths& paths, DownloadKind kind)
{
    std::error_code ec;
    fs::remove(paths.download_file(kind), ec);
    fs::remove_all(paths.unpack_dir(), ec);
}

}  // namespace update
