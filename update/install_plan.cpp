/*
 * Works out what an install would do by looking only, with stat, lstat, access and a read of a
 * file's first bytes, and never writes. plan_tree first lists the folders missing above the target
 * through plan_folder. plan_into then walks the unpacked source folder by folder, asks
 * slot_for_file what stands at each target and lets file_step choose the mode. Every step lands in
 * one shared InstallPlan, with parents before children. plan_file applies the same slot and mode
 * rules to a single file. Any blocked target makes the whole call return nothing rather than a
 * partial plan.
 */
#include "update/install_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace update {

namespace {

namespace fs = std::filesystem;

// Free means nothing stands at the target, File means a file (or a dangling link) to be set aside,
// and Blocked fails the plan.
enum class Slot { Free, File, Blocked };

struct TargetSlot {
    Slot slot = Slot::Blocked;
    std::optional<unsigned> mode;  // of the file that is replaced
};

// What stands where a file is to go. A symbolic link is replaced as a file
// (its own target is never written through), unless it leads to something
// that may not be replaced.
TargetSlot slot_for_file(const fs::path& target)
{
    struct stat st {};
    // lstat looks at a link itself; only a missing entry is Free, and any other error blocks.
    if (::lstat(target.c_str(), &st) != 0)
        return {errno == ENOENT ? Slot::Free : Slot::Blocked, {}};
    if (S_ISLNK(st.st_mode)) {
        struct stat pointed {};
        // A link whose target is missing counts as a File with no mode to keep, so the link itself
        // is what gets replaced.
        if (::stat(target.c_str(), &pointed) != 0)
            return {errno == ENOENT ? Slot::File : Slot::Blocked, {}};
        st = pointed;
    }
    // A default TargetSlot is Blocked, so folders, devices and sockets at a file's place fail the
    // plan.
    if (!S_ISREG(st.st_mode))
        return {};
    // Read-only means no owner write bit, for every user including root.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)
        return {};
    // Only the nine permission bits are kept, so 04755 becomes 0755.
    return {Slot::File, static_cast<unsigned>(st.st_mode & 0777)};
}

bool starts_like_program(const fs::path& file)
{
    // O_NOFOLLOW makes opening a link fail, so a link never counts as a program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[4] = {};
    ssize_t got = 0;
    // One read of up to four bytes at offset 0, retried only on EINTR; a failed or short read
    // leaves a view too short to match, except that a two-byte "#!" still matches.
    while ((got = ::pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    return start.starts_with("\x7f"
                             "ELF") ||
           start.starts_with("#!");
}

FileStep file_step(const fs::path& source, const fs::path& target, const TargetSlot& slot,
                   std::optional<unsigned> package_mode)
{
    const bool replaces = slot.slot == Slot::File;
    // The content is only read when there is neither a package mode nor a file being replaced.
    const bool program = !package_mode && !replaces && starts_like_program(source);
    return {source, target, install_mode(package_mode, slot.mode, program), replaces};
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
    // A lone "/" is kept so the root stays a path; "/opt/app//" becomes "/opt/app".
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
        // The climb stops on any error but a missing entry, and when it can go no higher: the root
        // is its own parent, and a relative name's parent is empty.
        if (errno != ENOENT || at == at.parent_path() || at.parent_path().empty())
            return false;
        missing.push_back(at);
        at = at.parent_path();
    }
    if (!writable_folder(at))
        return false;
    // Collected child first while climbing, so reversed: for /a/b/c with /a present, /a/b is
    // stored before /a/b/c.
    plan.new_folders.insert(plan.new_folders.end(), missing.rbegin(), missing.rend());
    return true;
}

// `target_exists` false: the target folder is made by the plan, so nothing
// in it can be in the way. `below` is the source's path below the unpack
// folder, by which the package's modes are found.
bool plan_into(const fs::path& source, const fs::path& target, bool target_exists,
               const fs::path& below, const ArchiveModes& modes, InstallPlan& plan)
{
    if (target_exists && !writable_folder(target))
        return false;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    std::error_code ec;
    // Each error, whether from opening, advancing or reading an entry's status, fails the walk, so
    // a source read only in part gives no plan.
    for (fs::directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return false;
        // symlink_status does not follow links, so links and other kinds in the source are dropped
        // here.
        if (fs::is_regular_file(status))
            files.push_back(it->path().filename());
        else if (fs::is_directory(status) && !it->path().filename().string().starts_with('.'))
            folders.push_back(it->path().filename());
    }
    if (ec)
        return false;
    for (const fs::path& name : files) {
        const TargetSlot slot =
            target_exists ? slot_for_file(target / name) : TargetSlot{Slot::Free, {}};
        if (slot.slot == Slot::Blocked)
            return false;
        // The key is the slash-separated path below the unpack folder, for example bin/tool.
        const auto mode = modes.find((below / name).generic_string());
        plan.files.push_back(
            file_step(source / name, target / name, slot,
                      mode == modes.end() ? std::nullopt : std::optional<unsigned>(mode->second)));
    }
    for (const fs::path& name : folders) {
        const fs::path sub = target / name;
        bool exists = false;
        if (target_exists) {
            struct stat st {};
            if (::lstat(sub.c_str(), &st) == 0) {
                // A link to a folder is never written through: it could lead
                // anywhere, outside the install path too.
                if (!S_ISDIR(st.st_mode))
                    return false;
                exists = true;
            } else if (errno != ENOENT) {
                return false;
            }
        }
        // A missing subfolder is listed before its contents, which are then all planned as Free
        // without any lstat.
        if (!exists)
            plan.new_folders.push_back(sub);
        if (!plan_into(source / name, sub, exists, below / name, modes, plan))
            return false;
    }
    return true;
}

}  // namespace

fs::perms install_mode(std::optional<unsigned> package_mode, std::optional<unsigned> replaced_mode,
                       bool looks_like_program)
{
    unsigned mode = 0;
    // Package 0775 replacing 0640 gives owner bits 0700 from the package and group and other bits
    // 0775 & 0640 & 0077 = 0040, so 0740; a new file with package 04775 gets 04775 & 0755 = 0755.
    if (replaced_mode && !package_mode)
        mode = *replaced_mode & 0777;
    else if (replaced_mode)
        mode = (*package_mode & 0700) | (*package_mode & *replaced_mode & 0077);
    else if (package_mode)
        mode = *package_mode & 0755;
    else
        mode = looks_like_program ? 0755 : 0644;
    return static_cast<fs::perms>(mode);
}

std::optional<InstallPlan> plan_tree(const fs::path& source, const fs::path& target,
                                     const ArchiveModes& modes)
{
    InstallPlan plan;
    const fs::path root = without_trailing_slash(target);
    if (!is_folder(source) || !plan_folder(root, plan))
        return std::nullopt;
    // The root is inspected only when plan_folder made nothing; a root the plan will create cannot
    // hold anything in the way.
    if (!plan_into(source, root, plan.new_folders.empty(), {}, modes, plan))
        return std::nullopt;
    return plan;
}

std::optional<InstallPlan> plan_file(const fs::path& source, const fs::path& target)
{
    struct stat st {};
    // stat follows a link in the source; the target's folder must already exist and be writable,
    // because no folder is made here.
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !writable_folder(target.parent_path()))
        return std::nullopt;
    const TargetSlot slot = slot_for_file(target);
    if (slot.slot == Slot::Blocked)
        return std::nullopt;
    InstallPlan plan;
    plan.files.push_back(file_step(source, target, slot, std::nullopt));
    return plan;
}

}  // namespace update
