#include "update/install_transaction.h"

#include "platform/log.h"
#include "update/install_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace update {

namespace {

namespace fs = std::filesystem;

std::string random_token()
{
    std::random_device source;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(source()));
    return text;
}

bool write_all(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

bool copy_contents(int in, int out, off_t size)
{
    off_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (done == size)
        return true;
    // copy_file_range is refused across some file systems; copy by hand from where it stopped.
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::pread(in, buffer, sizeof buffer, done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return done == size;
        if (!write_all(out, buffer, static_cast<std::size_t>(got), done))
            return false;
        done += got;
    }
}

// The new copy under its hidden name, never written over anything, flushed
// to disk before its identity is taken: a power cut then leaves it whole.
std::optional<FileIdentity> write_staged(const fs::path& source, const fs::path& staged,
                                         fs::perms perms)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::nullopt;
    struct stat from {};
    const int out =
        ::fstat(in, &from) == 0 && S_ISREG(from.st_mode)
            ? ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
            : -1;
    bool ok = out >= 0 && copy_contents(in, out, from.st_size) &&
              ::fchmod(out, static_cast<mode_t>(perms & fs::perms::mask)) == 0 && ::fsync(out) == 0;
    ::close(in);
    if (out < 0)
        return std::nullopt;
    ok = ::close(out) == 0 && ok;
    const std::optional<FileIdentity> identity = ok ? identity_of(staged) : std::nullopt;
    if (!identity)
        ::unlink(staged.c_str());
    return identity;
}

// A rename that never replaces what stands at `to`.
bool rename_new(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check first, the folder is ours meanwhile.
    struct stat st {};
    return ::lstat(to.c_str(), &st) != 0 && errno == ENOENT &&
           ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const fs::path& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Makes the names in a folder (new files, renames) last through a power cut.
bool sync_folder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool sync_folders(const std::set<fs::path>& folders)
{
    bool ok = true;
    for (const fs::path& folder : folders)
        ok = sync_folder(folder) && ok;
    return ok;
}

bool write_journal(const fs::path& journal, const std::string& text)
{
    const int fd =
        ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = write_all(fd, text.data(), text.size(), 0) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok && sync_folder(journal.parent_path());
}

bool append_journal(const fs::path& journal, std::string_view text)
{
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += ok ? static_cast<std::size_t>(put) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Puts one file back as it was before the install, but only while what
// stands at the target is the copy the install put there: a file put there
// since (a reinstall by hand after a crash) is left alone, and the set-aside
// old copy it supersedes is removed.
bool roll_back_file(const JournalEntry& entry)
{
    bool ok = remove_file(entry.staged);
    const std::optional<FileIdentity> now = identity_of(entry.target);
    const bool ours = now && entry.placed && *now == *entry.placed;
    struct stat st {};
    const bool saved_there = !entry.saved.empty() && ::lstat(entry.saved.c_str(), &st) == 0;
    if (!saved_there && !entry.saved.empty() && errno != ENOENT)
        return false;
    if (ours) {
        // Put back over the new copy, or remove an added one.
        if (saved_there)
            return ::rename(entry.saved.c_str(), entry.target.c_str()) == 0 && ok;
        return (!entry.saved.empty() || remove_file(entry.target)) && ok;
    }
    if (!now) {
        // The gap between the two renames, or never renamed aside at all.
        if (saved_there)
            return ::rename(entry.saved.c_str(), entry.target.c_str()) == 0 && ok;
        return ok;
    }
    // Something else stands there: the old file if the renames never began,
    // or a file put there after the crash. Either way it stays.
    if (saved_there && entry.placed)
        ok = remove_file(entry.saved) && ok;
    return ok;
}

// Undoes whatever part of the entries was carried out, last first. Steps
// never reached find nothing to undo.
bool roll_back(const std::vector<JournalEntry>& entries)
{
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == JournalEntry::Kind::Folder) {
            // A folder that holds something not ours stays.
            if (::rmdir(it->target.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
                errno != EEXIST)
                ok = false;
            continue;
        }
        ok = roll_back_file(*it) && ok;
    }
    return ok;
}

// After the commit only the saved old files remain to be removed.
bool finish(const std::vector<JournalEntry>& entries)
{
    bool ok = true;
    for (const JournalEntry& entry : entries) {
        if (entry.kind != JournalEntry::Kind::File)
            continue;
        ok = remove_file(entry.staged) && ok;
        if (!entry.saved.empty())
            ok = remove_file(entry.saved) && ok;
    }
    return ok;
}

constexpr std::string_view kLogCategory = "varnel.update";

// The step, the file and what the system said (errno of the last call).
void log_failed_step(std::string_view step, const fs::path& path)
{
    const int error = errno;
    platform::log_warning(kLogCategory, "install failed: " + std::string(step) + " " +
                                            path.string() + ": " + std::strerror(error));
}

}  // namespace

ApplyResult apply_plan(const InstallPlan& plan, const fs::path& journal,
                       const BeforeFile& before_file)
{
    const std::string token = random_token();
    std::vector<JournalEntry> entries;
    std::set<fs::path> folders;  // every folder whose names the install changes
    for (const fs::path& folder : plan.new_folders) {
        entries.push_back({JournalEntry::Kind::Folder, folder, {}, {}, {}});
        folders.insert(folder.parent_path());
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const FileStep& step = plan.files[i];
        const fs::path folder = step.target.parent_path();
        const std::string stem = ".varnel-" + token + "-" + std::to_string(i);
        entries.push_back({JournalEntry::Kind::File,
                           step.target,
                           folder / (stem + ".new"),
                           step.replaces ? folder / (stem + ".old") : fs::path(),
                           {}});
        folders.insert(folder);
    }
    // Nothing is touched before the whole plan is on disk.
    if (!write_journal(journal, journal_text(entries))) {
        log_failed_step("cannot write the journal", journal);
        remove_file(journal);
        return ApplyResult::RolledBack;
    }
    bool ok = true;
    for (const fs::path& folder : plan.new_folders) {
        if (::mkdir(folder.c_str(), 0777) != 0) {
            log_failed_step("cannot make the folder", folder);
            ok = false;
            break;
        }
    }
    // Every new copy is written and flushed under its hidden name first, and
    // its identity recorded, so that a roll-back knows which files in place
    // are the install's own.
    const std::size_t first_file = plan.new_folders.size();
    std::string placed;
    for (std::size_t i = 0; ok && i < plan.files.size(); ++i) {
        JournalEntry& entry = entries[first_file + i];
        entry.placed = write_staged(plan.files[i].source, entry.staged, plan.files[i].perms);
        ok = entry.placed.has_value();
        if (ok)
            placed += placed_text(first_file + i, *entry.placed);
        else
            log_failed_step("cannot write the new copy of", plan.files[i].target);
    }
    if (ok && !(sync_folders(folders) && append_journal(journal, placed))) {
        log_failed_step("cannot flush the new copies into the journal", journal);
        ok = false;
    }
    for (std::size_t i = 0; ok && i < plan.files.size(); ++i) {
        const FileStep& step = plan.files[i];
        const JournalEntry& entry = entries[first_file + i];
        ok = (!before_file || before_file(i)) &&
             (!step.replaces || rename_new(step.target, entry.saved)) &&
             rename_new(entry.staged, step.target);
        if (!ok)
            log_failed_step("cannot put in place", step.target);
    }
    // The new files are on disk under their names before the commit, and the
    // commit is before any old copy goes.
    if (ok && !(sync_folders(folders) && append_journal(journal, kJournalCommit))) {
        log_failed_step("cannot commit the journal", journal);
        ok = false;
    }
    if (!ok) {
        if (!roll_back(entries)) {
            platform::log_warning(kLogCategory, "install: roll-back incomplete, journal kept at " +
                                                    journal.string());
            return ApplyResult::RollbackFailed;
        }
        platform::log_info(kLogCategory, "install: rolled back, the install path is as it was");
        remove_file(journal);
        return ApplyResult::RolledBack;
    }
    if (finish(entries))
        remove_file(journal);
    platform::log_info(kLogCategory, "install: " + std::to_string(plan.files.size()) +
                                         " files in place, committed");
    return ApplyResult::Applied;
}

bool recover_from_journal(const fs::path& journal)
{
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    std::string text;
    char buffer[1 << 16];
    bool read_ok = true;
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            read_ok = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!read_ok)
        return false;
    const auto parsed = parse_journal(text);
    // Not a journal of ours: there is nothing it could tell.
    const bool settled =
        !parsed || (parsed->committed ? finish(parsed->entries) : roll_back(parsed->entries));
    if (settled)
        remove_file(journal);
    return settled;
}

}  // namespace update
