#pragma once
// The text of an install's journal: a header line, one line per folder the
// install makes and per file it puts in place, and "commit" once every file
// is in place. Paths are written with their bytes below 0x21, 0x7F and "%"
// as %XX, so every line splits at its spaces.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

struct JournalEntry {
    enum class Kind { Folder, File };
    Kind kind = Kind::File;
    std::filesystem::path target;
    std::filesystem::path staged;  // files: the new copy's hidden name beside the target
    std::filesystem::path saved;   // files: where the replaced file is set aside; empty when added
};

struct Journal {
    std::vector<JournalEntry> entries;
    bool committed = false;
};

std::string journal_text(const std::vector<JournalEntry>& entries);
inline constexpr std::string_view kJournalCommit = "commit\n";
// Nothing when the header is not ours. A line cut short by a kill ends the
// list; what follows it was never acted on.
std::optional<Journal> parse_journal(std::string_view text);

}  // namespace update
