#pragma once
// The text of an install's journal: a header line, one line per folder the
// install makes and per file it puts in place, then, once every new copy is
// written and flushed, one "placed" line per file with the identity of that
// copy, and "commit" once every file is in place. Paths are written with
// their bytes below 0x21, 0x7F and "%" as %XX, so every line splits at its
// spaces.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// What tells the file an install put in place from one put there later (a
// hand reinstall after a crash): a rename keeps all of it, a copy or an
// unpack over it changes the inode or the modification time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what stands at `path` (not following a link); nothing
// when nothing is there or it cannot be read.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);

struct JournalEntry {
    enum class Kind { Folder, File };
    Kind kind = Kind::File;
    std::filesystem::path target;
    std::filesystem::path staged;  // files: the new copy's hidden name beside the target
    std::filesystem::path saved;   // files: where the replaced file is set aside; empty when added
    std::optional<FileIdentity> placed;  // files: the new copy, once it was written whole
};

struct Journal {
    std::vector<JournalEntry> entries;
    bool committed = false;
};

// The header and the folder and file lines.
std::string journal_text(const std::vector<JournalEntry>& entries);
// The "placed" line of entry `index`.
std::string placed_text(std::size_t index, const FileIdentity& identity);
inline constexpr std::string_view kJournalCommit = "commit\n";
// Nothing when the header is not ours. A line cut short by a kill ends the
// list; what follows it was never acted on.
std::optional<Journal> parse_journal(std::string_view text);

}  // namespace update
