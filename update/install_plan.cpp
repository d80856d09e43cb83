#include "update/install_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace update {

namespace {

namespace fs = std::filesystem;

enum class Slot { Free, File, Blocked };

// What stands where a file is to go. A symbolic link is replaced as a file
// (its own target is never written through), unless it leads to something
// that may not be replaced.
Slot slot_for_file(const fs::path& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? Slot::Free : Slot::Blocked;
    if (S_ISLNK(st.st_mode)) {
        struct stat pointed {};
        if (::stat(target.c_str(), &pointed) != 0)
            return errno == ENOENT ? Slot::File : Slot::Blocked;
        st = pointed;
    }
    if (!S_ISREG(st.st_mode))
        return Slot::Blocked;
    // Read-only means no owner write bit, for every user including root.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)
        return Slot::Blocked;
    return Slot::File;
}

bool is_folder(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writable_folder(const fs::path& path)
{
    return is_folder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

fs::path without_trailing_slash(const fs::path& path)
{
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Missing folders up to the first that exists, which must be a writable folder.
bool plan_folder(const fs::path& folder, InstallPlan& plan)
{
    std::vector<fs::path> missing;
    fs::path at = without_trailing_slash(folder);
    while (true) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) == 0)
            break;
        if (errno != ENOENT || at == at.parent_path() || at.parent_path().empty())
            return false;
        missing.push_back(at);
        at = at.parent_path();
    }
    if (!writable_folder(at))
        return false;
    plan.new_folders.insert(plan.new_folders.end(), missing.rbegin(), missing.rend());
    return true;
}

// `target_exists` false: the target folder is made by the plan, so nothing
// in it can be in the way.
bool plan_into(const fs::path& source, const fs::path& target, bool target_exists,
               InstallPlan& plan)
{
    if (target_exists && !writable_folder(target))
        return false;
    std::vector<std::pair<fs::path, fs::perms>> files;
    std::vector<fs::path> folders;
    std::error_code ec;
    for (fs::directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return false;
        if (fs::is_regular_file(status))
            files.emplace_back(it->path().filename(), status.permissions());
        else if (fs::is_directory(status) && !it->path().filename().string().starts_with('.'))
            folders.push_back(it->path().filename());
    }
    if (ec)
        return false;
    for (const auto& [name, perms] : files) {
        FileStep step{source / name, target / name, perms, false};
        if (target_exists) {
            const Slot slot = slot_for_file(step.target);
            if (slot == Slot::Blocked)
                return false;
            step.replaces = slot == Slot::File;
        }
        plan.files.push_back(std::move(step));
    }
    for (const fs::path& name : folders) {
        const fs::path sub = target / name;
        bool exists = false;
        if (target_exists) {
            struct stat st {};
            if (::lstat(sub.c_str(), &st) == 0) {
                if (!is_folder(sub))
                    return false;
                exists = true;
            } else if (errno != ENOENT) {
                return false;
            }
        }
        if (!exists)
            plan.new_folders.push_back(sub);
        if (!plan_into(source / name, sub, exists, plan))
            return false;
    }
    return true;
}

}  // namespace

std::optional<InstallPlan> plan_tree(const fs::path& source, const fs::path& target)
{
    InstallPlan plan;
    const fs::path root = without_trailing_slash(target);
    if (!is_folder(source) || !plan_folder(root, plan))
        return std::nullopt;
    if (!plan_into(source, root, plan.new_folders.empty(), plan))
        return std::nullopt;
    return plan;
}

std::optional<InstallPlan> plan_file(const fs::path& source, const fs::path& target,
                                     fs::perms perms)
{
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !writable_folder(target.parent_path()))
        return std::nullopt;
    const Slot slot = slot_for_file(target);
    if (slot == Slot::Blocked)
        return std::nullopt;
    InstallPlan plan;
    plan.files.push_back(FileStep{source, target, perms, slot == Slot::File});
    return plan;
}

}  // namespace update
