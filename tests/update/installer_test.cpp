/*
 * Drives the zip and exe installers against a real folder tree under a temporary root. Each test
 * writes a download where UpdatePaths expects it, calls install_zip or install_exe with an install
 * path, and checks the tree. snapshot() records kind, mode and content of every entry under Apps,
 * so a failed or recovered install must leave that tree exactly as before. Installs that must die
 * half-way run in a forked child, killed from their own before_file hook, and recover_install in
 * the parent then reads the journal left in tmp. Most tests also require tmp to end empty.
 */
#include "update/installer.h"

#include "support/temp_dir.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;
using testsupport::ZipEntry;
using update::DownloadKind;
using update::InstallResult;

// Read permission only, for owner, group and others; makes a file the install cannot overwrite.
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// These tests write the exe download themselves, so this address is only passed to install_exe.
constexpr const char* kExeAddress = "http://127.0.0.1:1/pkg/setup.exe";

// Everything below a folder: kind, permission bits and content of each entry.
using Snapshot = std::map<std::string, std::tuple<fs::file_type, fs::perms, std::string>>;
// symlink_status records a link as a link instead of what it points to, and only regular files
// contribute content; keys are paths relative to root, so two snapshots of the same tree compare
// equal.
Snapshot snapshot(const fs::path& root)
{
    Snapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        out[fs::relative(entry.path(), root).string()] = {
            status.type(), status.permissions(),
            fs::is_regular_file(status) ? read_file(entry.path()) : std::string()};
    }
    return out;
}

// root/tmp is the private temporary folder, root/Apps/Client the installed program.
class InstallerTest : public ::testing::Test {
protected:
    // UpdatePaths is rooted at root/tmp; the temp and client folders exist before each test.
    InstallerTest() : m_paths(m_root.path() / "tmp")
    {
        fs::create_directories(m_paths.temp_dir());
        fs::create_directories(client());
    }
    fs::path apps() const { return m_root.path() / "Apps"; }
    fs::path client() const { return apps() / "Client"; }
    std::string install_path() const { return client().string(); }
    void download_zip(const std::vector<ZipEntry>& entries)
    {
        // The zip goes where install_zip reads the download; an ASSERT failing here ends only this
        // helper, not the test.
        ASSERT_TRUE(testsupport::write_zip(m_paths.download_file(DownloadKind::Zip), entries));
    }
    // Used after installs and clean-ups to show that no archive, journal or unpack folder was
    // left.
    bool temp_is_empty() const { return fs::is_empty(m_paths.temp_dir()); }

    testsupport::TempDir m_root;
    update::UpdatePaths m_paths;
};

// Client/ as top folder matches the install folder's name, so its files land in Client itself;
// 040755 marks a directory entry, and files the archive lacks, like only-here.txt, stay.
TEST_F(InstallerTest, ArchiveWithTopFolderUpdatesTheInstallFolderInPlace)
{
    ASSERT_TRUE(write_file(client() / "varnel", "old program"));
    ASSERT_TRUE(write_file(client() / "only-here.txt", "mine"));
    download_zip({{"Client/", "", 040755},
                  {"Client/varnel", "new program", 0100755},
                  {"Client/lib/part.so", "part", 0100644}});
    EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::Installed);
    EXPECT_EQ(read_file(client() / "varnel"), "new program");
    // The archive's 0100755 mode gives the owner execute.
    EXPECT_NE(fs::status(client() / "varnel").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(read_file(client() / "lib/part.so"), "part");
    EXPECT_EQ(read_file(client() / "only-here.txt"), "mine");
    EXPECT_TRUE(temp_is_empty());  // archive deleted, unpack folder removed
}

// With no top folder, entries go to the install target, the parent of Client, so readme.txt ends
// up in Apps.
TEST_F(InstallerTest, ArchiveWithoutTopFolderLandsBesideTheInstallFolder)
{
    download_zip({{"readme.txt", "read me"}});
    EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::Installed);
    EXPECT_EQ(read_file(apps() / "readme.txt"), "read me");
    EXPECT_FALSE(fs::exists(client() / "readme.txt"));
}

// A folder whose name starts with a dot is skipped with all it holds, while a dotted file is
// copied.
TEST_F(InstallerTest, DotFolderSkippedDotFileCopied)
{
    download_zip({{"Client/.cache/blob", "skip me"}, {"Client/.settings", "copy me"}});
    EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::Installed);
    EXPECT_FALSE(fs::exists(client() / ".cache"));
    EXPECT_EQ(read_file(client() / ".settings"), "copy me");
}

// Each case blocks one target of the archive; varnel comes first in it yet stays "old program", so
// every target is checked before any file is replaced.
TEST_F(InstallerTest, TargetThatCannotBeReplacedFailsTheInstallBeforeAnythingChanges)
{
    const struct {
        const char* name;
        void (*block)(const fs::path& client);
    } cases[] = {
        {"read-only file",
         [](const fs::path& client) {
             ASSERT_TRUE(write_file(client / "locked.txt", "old"));
             fs::permissions(client / "locked.txt", kReadOnly);
         }},
        {"folder where a file goes",
         [](const fs::path& client) { fs::create_directories(client / "locked.txt" / "inside"); }},
        {"file where a folder goes",
         [](const fs::path& client) { ASSERT_TRUE(write_file(client / "lib", "a file")); }},
        // Written through, the link would lead the install anywhere.
        {"link to a folder where a folder goes",
         [](const fs::path& client) {
             fs::create_directories(client.parent_path() / "elsewhere");
             // If the install wrote through this link, part.so would appear under Apps/elsewhere
             // and change the snapshot.
             fs::create_directory_symlink("../elsewhere", client / "lib");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh Apps with only the old varnel.
        fs::remove_all(apps());
        fs::create_directories(client());
        ASSERT_TRUE(write_file(client() / "varnel", "old program"));
        c.block(client());
        // Taken after the block, so the blocking entry itself must survive the failed install.
        const Snapshot before = snapshot(apps());
        download_zip({{"Client/varnel", "new program"},
                      {"Client/locked.txt", "new"},
                      {"Client/lib/part.so", "part"}});
        EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::CopyFailed);
        EXPECT_EQ(snapshot(apps()), before);
        EXPECT_TRUE(temp_is_empty());
    }
}

// For each k from 0 to 3 the hook fails file k; the tree must match its snapshot again, which
// covers undoing replaced files, added files and the lib folder the install created.
TEST_F(InstallerTest, CopyFailingAtAnyFileRestoresTheFolderExactly)
{
    // Two files replaced (one with its own permission bits), two added, one
    // of them in a folder the install makes.
    const std::vector<ZipEntry> package = {{"Client/varnel", "new program", 0100755},
                                           {"Client/config.ini", "new config", 0100644},
                                           {"Client/readme.txt", "new readme"},
                                           {"Client/lib/part.so", "part", 0100644}};
    constexpr std::size_t kFiles = 4;
    for (std::size_t k = 0; k < kFiles; ++k) {
        SCOPED_TRACE("fails at file " + std::to_string(k));
        fs::remove_all(client());
        fs::create_directories(client());
        ASSERT_TRUE(write_file(client() / "varnel", "old program"));
        // owner_all is 0700, unlike the archive's 0755, so restoring varnel's mode is part of the
        // comparison.
        fs::permissions(client() / "varnel", fs::perms::owner_all);
        ASSERT_TRUE(write_file(client() / "config.ini", "old config"));
        ASSERT_TRUE(write_file(client() / "only-here.txt", "mine"));
        const Snapshot before = snapshot(apps());
        download_zip(package);
        std::size_t reached = 0;
        update::InstallHooks hooks;
        // Returning false at index k fails that file; reached keeps the last index the hook saw.
        hooks.before_file = [&](std::size_t index) {
            reached = index;
            return index != k;
        };
        EXPECT_EQ(update::install_zip(m_paths, install_path(), {}, hooks),
                  InstallResult::CopyFailed);
        // Equal to k, so no file after the failing one was tried.
        EXPECT_EQ(reached, k);
        EXPECT_EQ(snapshot(apps()), before);
        EXPECT_TRUE(temp_is_empty());  // no journal, no unpack folder
    }
    // And with nothing failing, all of it is there and nothing else.
    download_zip(package);
    EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::Installed);
    EXPECT_EQ(read_file(client() / "varnel"), "new program");
    EXPECT_EQ(read_file(client() / "lib/part.so"), "part");
    EXPECT_EQ(snapshot(apps()).size(), 7u);  // Client, four files, lib, only-here.txt
    EXPECT_TRUE(temp_is_empty());
}

// The child is killed before file 3, leaving the journal and three placed files, as a crash would.
TEST_F(InstallerTest, InstallKilledHalfWayIsRolledBackByTheNextRun)
{
    ASSERT_TRUE(write_file(client() / "varnel", "old program"));
    ASSERT_TRUE(write_file(client() / "config.ini", "old config"));
    const Snapshot before = snapshot(apps());
    download_zip({{"Client/varnel", "new program", 0100755},
                  {"Client/config.ini", "new config"},
                  {"Client/added.txt", "added"},
                  {"Client/lib/part.so", "part"}});
    // fork confines the SIGKILL to the child; the parent then sees the half-done tree and journal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        update::InstallHooks hooks;
        hooks.before_file = [](std::size_t index) {
            if (index == 3)
                ::raise(SIGKILL);  // as if the machine's user killed the updater here
            return true;
        };
        // If the hook never kills, the child exits 0 and the WIFSIGNALED check below fails.
        update::install_zip(m_paths, install_path(), {}, hooks);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that exited instead of dying from a signal never reached the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(m_paths.journal_file()));
    EXPECT_NE(snapshot(apps()), before);  // three files were already in place

    // Recovery undoes the three placed files and deletes the journal, leaving the tree as
    // snapshotted.
    EXPECT_TRUE(update::recover_install(m_paths));
    EXPECT_EQ(snapshot(apps()), before);
    EXPECT_FALSE(fs::exists(m_paths.journal_file()));
    EXPECT_TRUE(update::recover_install(m_paths));  // nothing left to do
}

// A run killed half-way, then the user puts files in place by hand (as the
// failure message tells them): the next run undoes only what is still the
// install's own.
TEST_F(InstallerTest, RecoveryLeavesFilesPutInPlaceSinceTheCrash)
{
    const struct {
        const char* name;
        void (*by_hand)(const fs::path& client);
        std::map<std::string, std::string> after;  // file below the client: content
    } cases[] = {
        {"nothing touched since",
         [](const fs::path&) {},
         {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}}},
        {"reinstalled by hand, new files",
         [](const fs::path& client) {
             // Each file is removed and written anew, so it is a different file from the one the
             // killed run placed, and recovery must leave it.
             for (const char* name : {"a.txt", "b.txt", "c.txt", "added.txt"}) {
                 fs::remove(client / name);
                 ASSERT_TRUE(write_file(client / name, std::string("hand ") + name));
             }
         },
         {{"a.txt", "hand a.txt"},
          {"b.txt", "hand b.txt"},
          {"c.txt", "hand c.txt"},
          {"added.txt", "hand added.txt"}}},
        {"rewritten by hand in place",
         [](const fs::path& client) {
             // Only files that exist are rewritten, in place; recovery must still leave every one
             // as rewritten.
             for (const char* name : {"a.txt", "b.txt", "c.txt", "added.txt"}) {
                 if (fs::exists(client / name)) {
                     ASSERT_TRUE(write_file(client / name, "rewritten"));
                 }
             }
         },
         {}},  // checked below: every file there stays as rewritten
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client());
        fs::create_directories(client());
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            ASSERT_TRUE(write_file(client() / name, std::string("old ") + name[0]));
        download_zip({{"Client/a.txt", "new"},
                      {"Client/b.txt", "new"},
                      {"Client/c.txt", "new"},
                      {"Client/added.txt", "new"}});
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            update::InstallHooks hooks;
            // Killed before file 3: three of the four files are in place and the journal is left
            // in tmp.
            hooks.before_file = [](std::size_t index) {
                if (index == 3)
                    ::raise(SIGKILL);
                return true;
            };
            update::install_zip(m_paths, install_path(), {}, hooks);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::set<std::string> installed;  // the three files the killed run put in place
        std::set<std::string> present;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "added.txt"}) {
            // A file reading "new" was placed by the killed run; present also counts files still
            // holding old content.
            if (read_file(client() / name) == "new")
                installed.insert(name);
            if (fs::exists(client() / name))
                present.insert(name);
        }
        // Four files in the archive and the kill at index 3 mean exactly three were placed.
        ASSERT_EQ(installed.size(), 3u);
        c.by_hand(client());

        // Recovery must succeed and remove the journal whatever was done by hand.
        EXPECT_TRUE(update::recover_install(m_paths));
        EXPECT_FALSE(fs::exists(m_paths.journal_file()));
        std::map<std::string, std::string> after = c.after;
        // An empty expectation stands for the rewritten case, whose files depend on what was
        // present after the kill.
        if (after.empty()) {
            for (const std::string& name : present)
                after[name] = "rewritten";
        }
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(client()))
            found[entry.path().filename().string()] = read_file(entry.path());
        EXPECT_EQ(found, after);  // no set-aside copies left either
    }
}

// Traced through the cases: an archive mode changes only the owner's bits of a replaced file and
// never widens group or others, so 0755 over 0644 gives 0744 and 0644 over 0600 stays 0600;
// without an archive mode a replaced file keeps its mode. A new file without a mode gets 0755 for
// program content and 0644 for data, and 0106777 yields 0755.
TEST_F(InstallerTest, ModesAreKeptOrChosenAndNeverWidened)
{
    // The literal is split because \x takes every hex digit after it and E and F are hex digits;
    // the header is padded with 60 zero bytes.
    const std::string elf = std::string("\x7f"
                                        "ELF") +
                            std::string(60, '\0');
    const struct {
        const char* name;
        std::optional<unsigned> before;  // the file replaced, if any
        ZipEntry entry;
        unsigned after;
    } cases[] = {
        {"no Unix mode over a program", 0755, {"Client/f", "new"}, 0755},
        {"no Unix mode over a private file", 0600, {"Client/f", "new"}, 0600},
        {"no Unix mode over a plain file", 0644, {"Client/f", elf}, 0644},
        {"Unix mode never opens to others", 0600, {"Client/f", "new", 0100644}, 0600},
        {"Unix mode may close to others", 0755, {"Client/f", "new", 0100700}, 0700},
        {"Unix mode sets the owner's bits only", 0644, {"Client/f", "new", 0100755}, 0744},
        {"new ELF program without a mode", std::nullopt, {"Client/f", elf}, 0755},
        {"new script without a mode", std::nullopt, {"Client/f", "#!/bin/sh\n"}, 0755},
        {"new data without a mode", std::nullopt, {"Client/f", "data"}, 0644},
        {"new file with a wide mode", std::nullopt, {"Client/f", "new", 0106777}, 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client());
        fs::create_directories(client());
        if (c.before) {
            ASSERT_TRUE(write_file(client() / "f", "old"));
            fs::permissions(client() / "f", static_cast<fs::perms>(*c.before));
        }
        download_zip({c.entry});
        ASSERT_EQ(update::install_zip(m_paths, install_path()), InstallResult::Installed);
        EXPECT_EQ(read_file(client() / "f"), c.entry.data);
        // perms::mask drops everything but the permission bits before comparing with the octal
        // expectation.
        EXPECT_EQ(static_cast<unsigned>(fs::status(client() / "f").permissions() & fs::perms::mask),
                  c.after);
    }
}

// Each archive fails at unpacking; nothing lands in Client or outside it, and clean_up then leaves
// tmp empty.
TEST_F(InstallerTest, BrokenArchivesInstallNothingAndCleanUpLeavesNoTemporaryFiles)
{
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        bool truncate;
    } cases[] = {
        {"zip slip", {{"Client/varnel", "new"}, {"Client/../../evil.txt", "evil"}}, false},
        {"truncated", {{"Client/varnel", std::string(50000, 'n')}, {"Client/b", "b"}}, true},
    };
    ASSERT_TRUE(write_file(client() / "varnel", "old"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        download_zip(c.entries);
        const fs::path zip = m_paths.download_file(DownloadKind::Zip);
        // Dropping the last 30 bytes leaves the archive incomplete.
        if (c.truncate)
            fs::resize_file(zip, fs::file_size(zip) - 30);
        EXPECT_EQ(update::install_zip(m_paths, install_path()), InstallResult::UnpackFailed);
        EXPECT_EQ(read_file(client() / "varnel"), "old");
        EXPECT_FALSE(fs::exists(m_root.path() / "evil.txt"));
        EXPECT_FALSE(fs::exists(apps() / "evil.txt"));
        update::clean_up(m_paths, DownloadKind::Zip);
        EXPECT_TRUE(temp_is_empty());
    }
}

// A replaced program keeps its 0700 mode, while a new one with script content gets 0755.
TEST_F(InstallerTest, ExeKindReplacesTheFileAndKeepsItsMode)
{
    const fs::path program = client() / "client.exe";
    const struct {
        const char* name;
        std::optional<unsigned> before;
        const char* data;
        unsigned after;
    } cases[] = {
        {"replacing a program", 0700, "new", 0700},
        {"new program", std::nullopt, "#!/bin/sh\n", 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(program);
        if (c.before) {
            ASSERT_TRUE(write_file(program, "old"));
            fs::permissions(program, static_cast<fs::perms>(*c.before));
        }
        ASSERT_TRUE(write_file(m_paths.download_file(DownloadKind::Exe), c.data));
        EXPECT_EQ(update::install_exe(m_paths, program.string(), kExeAddress),
                  InstallResult::Installed);
        EXPECT_EQ(read_file(program), c.data);
        EXPECT_EQ(static_cast<unsigned>(fs::status(program).permissions() & fs::perms::mask),
                  c.after);
    }
}

// With a folder as install path, the name comes from the address's last path segment, unescaped
// and with query and fragment dropped; an empty segment, or one that names a parent folder once
// unescaped, gives NoTarget.
TEST_F(InstallerTest, ExeKindIntoAFolderTakesTheDownloadsOwnName)
{
    const struct {
        const char* address;
        const char* installed;  // empty: nothing can be installed
    } cases[] = {
        {"http://127.0.0.1:1/pkg/setup.exe", "setup.exe"},
        {"http://127.0.0.1:1/pkg/varnel%20V3.1.exe?from=client#top", "varnel V3.1.exe"},
        {"http://127.0.0.1:1/get.php?file=setup.exe", "get.php"},
        {"http://127.0.0.1:1/pkg/?file=setup.exe", ""},
        {"http://127.0.0.1:1?file=setup.exe", ""},
        {"http://127.0.0.1:1/pkg/..%2F..%2Fevil.exe", ""},
        {"http://127.0.0.1:1/pkg/%2E%2E", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        fs::remove_all(client());
        fs::create_directories(client());
        ASSERT_TRUE(write_file(client() / "varnel", "old"));
        // Script content, so a newly installed file gets owner execute.
        ASSERT_TRUE(write_file(m_paths.download_file(DownloadKind::Exe), "#!new"));
        const std::string expected = c.installed;
        EXPECT_EQ(update::install_exe(m_paths, install_path(), c.address),
                  expected.empty() ? InstallResult::NoTarget : InstallResult::Installed);
        EXPECT_EQ(read_file(client() / "varnel"), "old");
        if (!expected.empty()) {
            EXPECT_EQ(read_file(client() / expected), "#!new");
            EXPECT_NE(fs::status(client() / expected).permissions() & fs::perms::owner_exec,
                      fs::perms::none);
        }
        // Besides varnel, the folder holds at most the one installed file, so nothing else was
        // written.
        EXPECT_EQ(std::distance(fs::directory_iterator(client()), fs::directory_iterator()),
                  expected.empty() ? 1 : 2);
        EXPECT_FALSE(fs::exists(apps() / "evil.exe"));
    }
}

// "Client" has no slash, so the target is empty and install_zip gives NoTarget before creating the
// unpack folder.
TEST_F(InstallerTest, InstallPathWithoutFolderIsRefusedBeforeUnpacking)
{
    download_zip({{"readme.txt", "x"}});
    EXPECT_EQ(update::install_zip(m_paths, "Client"), InstallResult::NoTarget);
    EXPECT_FALSE(fs::exists(m_paths.unpack_dir()));
}

// clean_up for Zip removes the zip download and the unpack folder with its nested content but
// leaves the exe download; the second pass shows a repeat changes nothing.
TEST_F(InstallerTest, CleanUpRemovesItsKindAndTheUnpackFolderAndIsSafeToRepeat)
{
    ASSERT_TRUE(write_file(m_paths.download_file(DownloadKind::Zip), "zip"));
    ASSERT_TRUE(write_file(m_paths.download_file(DownloadKind::Exe), "exe"));
    fs::create_directories(m_paths.unpack_dir() / "deep/er");
    ASSERT_TRUE(write_file(m_paths.unpack_dir() / "deep/er/file", "x"));
    for (int run = 0; run < 2; ++run) {
        update::clean_up(m_paths, DownloadKind::Zip);
        EXPECT_FALSE(fs::exists(m_paths.download_file(DownloadKind::Zip)));
        EXPECT_FALSE(fs::exists(m_paths.unpack_dir()));
        EXPECT_TRUE(fs::exists(m_paths.download_file(DownloadKind::Exe)));
    }
}

// The target is the install path up to and including its last slash: a trailing slash keeps the
// whole path, and a path without a slash gives an empty target.
TEST(ZipInstallTargetTest, EverythingUpToTheLastSlash)
{
    const struct {
        const char* install_path;
        const char* target;
    } cases[] = {
        {"/home/u/Apps/Client", "/home/u/Apps/"},
        {"/home/u/Apps/Client/client.exe", "/home/u/Apps/Client/"},
        {"/home/u/Apps/Client/", "/home/u/Apps/Client/"},
        {"/home/u/My Apps/客户端", "/home/u/My Apps/"},
        {"/Client", "/"},
        {"Client", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install_path);
        EXPECT_EQ(update::zip_install_target(c.install_path), c.target);
    }
}

}  // namespace
