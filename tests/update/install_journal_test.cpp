/*
 * Checks that install journal text reads back as written and that a committed journal is finished
 * on recovery. journal_text writes the planned entries, placed_text adds the identity of one entry
 * once it is in place, and kJournalCommit closes the journal. parse_journal keeps only the lines
 * that are whole, and recover_from_journal acts on a journal file on disk.
 */
#include "update/install_journal.h"
#include "update/install_transaction.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using update::JournalEntry;

TEST(InstallJournalTest, AwkwardPathsReadBackAsWritten)
{
    const update::FileIdentity identity{2049, 1234567, 42, 1700000000123456789};
    // Paths with spaces, a newline, a tab, a percent sequence and non-ASCII names must come back
    // unchanged; only entry 1 has staged, saved and identity all set.
    const std::vector<JournalEntry> entries = {
        {JournalEntry::Kind::Folder, "/home/u/My Apps/新 版", {}, {}, {}},
        {JournalEntry::Kind::File, "/home/u/My Apps/a b\nc%41.txt", "/home/u/My Apps/.n 1",
         "/home/u/My Apps/.o\t1", identity},
        {JournalEntry::Kind::File, "/home/u/Apps/added", "/home/u/Apps/.n2", {}, {}},
    };
    const std::string text = update::journal_text(entries);
    const std::string placed = text + update::placed_text(1, identity);
    // Cutting 5 bytes off the last line drops that entry, leaving 2; a cut placed line loses only
    // the identity, and a placed line for folder entry 0 is ignored.
    const struct {
        const char* name;
        std::string text;
        std::size_t entries;
        bool committed;
        bool identity;
    } cases[] = {
        {"planned", text, 3, false, false},
        {"placed", placed, 3, false, true},
        {"committed", placed + std::string(update::kJournalCommit), 3, true, true},
        {"last line cut short", text.substr(0, text.size() - 5), 2, false, false},
        {"placed line cut short", placed.substr(0, placed.size() - 3), 3, false, false},
        {"placed for a folder", text + update::placed_text(0, identity), 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto journal = update::parse_journal(c.text);
        ASSERT_TRUE(journal);
        EXPECT_EQ(journal->committed, c.committed);
        ASSERT_EQ(journal->entries.size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(journal->entries[i].kind, entries[i].kind);
            EXPECT_EQ(journal->entries[i].target, entries[i].target);
            EXPECT_EQ(journal->entries[i].staged, entries[i].staged);
            EXPECT_EQ(journal->entries[i].saved, entries[i].saved);
            // Only entry 1 is ever given the identity.
            EXPECT_EQ(journal->entries[i].placed.has_value(), c.identity && i == 1);
        }
        if (c.identity) {
            EXPECT_EQ(journal->entries[1].placed, identity);
        }
    }
    // Text that does not start as a journal is rejected outright.
    EXPECT_FALSE(update::parse_journal("something else\n" + text));
}

TEST(InstallJournalTest, CommittedInstallKeepsItsFilesAndDropsTheSavedOnes)
{
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "varnel";
    const fs::path saved = dir.path() / ".varnel-1-0.old";
    const fs::path journal = dir.path() / "Temp.journal";
    ASSERT_TRUE(testsupport::write_file(target, "new"));
    ASSERT_TRUE(testsupport::write_file(saved, "old"));
    ASSERT_TRUE(testsupport::write_file(
        journal,
        update::journal_text(
            {{JournalEntry::Kind::File, target, dir.path() / ".varnel-1-0.new", saved, {}}}) +
            std::string(update::kJournalCommit)));
    // The commit line means the install finished, so recovery keeps the new target and deletes the
    // saved copy and the journal.
    EXPECT_TRUE(update::recover_from_journal(journal));
    EXPECT_EQ(testsupport::read_file(target), "new");
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
