#include "update/install_journal.h"

#include "text/percent.h"

namespace update {

namespace {

constexpr std::string_view kHeader = "varnel-install 1\n";
std::string escaped(const std::filesystem::path& path)
{
    return text::percent_encode(path.string(), [](unsigned char byte) {
        return byte <= 0x20 || byte == 0x7F || byte == '%';
    });
}

std::optional<std::filesystem::path> unescaped(std::string_view text)
{
    const auto decoded = text::percent_decode_strict(text);
    if (!decoded || decoded->empty() || decoded->front() != '/')
        return std::nullopt;  // every path the journal names is absolute
    return std::filesystem::path(*decoded);
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        out.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    return out;
}

}  // namespace

std::string journal_text(const std::vector<JournalEntry>& entries)
{
    std::string text(kHeader);
    for (const JournalEntry& entry : entries) {
        if (entry.kind == JournalEntry::Kind::Folder) {
            text += "folder " + escaped(entry.target) + "\n";
        } else {
            text += "file " + escaped(entry.target) + " " + escaped(entry.staged) + " " +
                    (entry.saved.empty() ? std::string("-") : escaped(entry.saved)) + "\n";
        }
    }
    return text;
}

std::optional<Journal> parse_journal(std::string_view text)
{
    if (!text.starts_with(kHeader))
        return std::nullopt;
    text.remove_prefix(kHeader.size());
    Journal journal;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;  // cut short while it was written
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line == kJournalCommit.substr(0, kJournalCommit.size() - 1)) {
            journal.committed = true;
            break;
        }
        const std::vector<std::string_view> parts = words(line);
        JournalEntry entry;
        if (parts.size() == 2 && parts[0] == "folder") {
            const auto target = unescaped(parts[1]);
            if (!target)
                break;
            entry.kind = JournalEntry::Kind::Folder;
            entry.target = *target;
        } else if (parts.size() == 4 && parts[0] == "file") {
            const auto target = unescaped(parts[1]);
            const auto staged = unescaped(parts[2]);
            const auto saved = parts[3] == "-"
                                   ? std::optional<std::filesystem::path>(std::filesystem::path())
                                   : unescaped(parts[3]);
            if (!target || !staged || !saved)
                break;
            entry.target = *target;
            entry.staged = *staged;
            entry.saved = *saved;
        } else {
            break;
        }
        journal.entries.push_back(std::move(entry));
    }
    return journal;
}

}  // namespace update
