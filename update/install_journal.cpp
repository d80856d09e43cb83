/*
 * Writes and reads the install journal's text. journal_text renders the header and the folder and
 * file lines with escaped paths, and placed_text renders one placed line for an entry index; the
 * commit line is kJournalCommit itself. parse_journal reads whole lines in order, attaches each
 * placed line to a file entry read before it, and stops at the first line it cannot read, keeping
 * what it had. identity_of reads the stat fields that a placed identity is compared with.
 */
#include "update/install_journal.h"

#include "text/percent.h"

#include <sys/stat.h>

#include <charconv>

namespace update {

namespace {

constexpr std::string_view kHeader = "varnel-install 2\n";

std::string escaped(const std::filesystem::path& path)
{
    // Escaping '%' too keeps decoding unambiguous, and with spaces and newlines escaped a path can
    // never split a line or a word.
    return text::percent_encode(path.string(), [](unsigned char byte) {
        return byte <= 0x20 || byte == 0x7F || byte == '%';
    });
}

std::optional<std::filesystem::path> unescaped(std::string_view text)
{
    // A strict decode failure or a relative path yields nothing, which makes parse_journal stop at
    // that line.
    const auto decoded = text::percent_decode_strict(text);
    if (!decoded || decoded->empty() || decoded->front() != '/')
        return std::nullopt;  // every path the journal names is absolute
    return std::filesystem::path(*decoded);
}

// Splits at every single space, so two spaces in a row give an empty word, which no field accepts;
// a trailing space adds no word.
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

template <typename Number>
std::optional<Number> number(std::string_view text)
{
    Number value{};
    // The whole word must be a number: trailing characters, an empty word or an out-of-range value
    // give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "placed INDEX DEVICE INODE SIZE MTIME_NS" for a file entry read before it.
bool read_placed(const std::vector<std::string_view>& parts, Journal& journal)
{
    // The index must name an entry already read, so a placed line counts only after its file line;
    // e.g. "placed 0 …" with no entries yet fails.
    if (parts.size() != 6)
        return false;
    const auto index = number<std::size_t>(parts[1]);
    const auto device = number<std::uint64_t>(parts[2]);
    const auto inode = number<std::uint64_t>(parts[3]);
    const auto size = number<std::int64_t>(parts[4]);
    const auto mtime = number<std::int64_t>(parts[5]);
    if (!index || !device || !inode || !size || !mtime || *index >= journal.entries.size())
        return false;
    JournalEntry& entry = journal.entries[*index];
    // A second placed line for one entry, or one naming a folder, fails and so ends the parse.
    if (entry.kind != JournalEntry::Kind::File || entry.placed)
        return false;
    entry.placed = FileIdentity{*device, *inode, *size, *mtime};
    return true;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Nanoseconds since the epoch: e.g. tv_sec 2 and tv_nsec 500 give 2000000500.
    return FileIdentity{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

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

std::string placed_text(std::size_t index, const FileIdentity& identity)
{
    return "placed " + std::to_string(index) + " " + std::to_string(identity.device) + " " +
           std::to_string(identity.inode) + " " + std::to_string(identity.size) + " " +
           std::to_string(identity.mtime_ns) + "\n";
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
        // Lines are split at '\n', so the commit line is matched without its newline ("commit").
        if (line == kJournalCommit.substr(0, kJournalCommit.size() - 1)) {
            journal.committed = true;
            break;
        }
        const std::vector<std::string_view> parts = words(line);
        // Placed lines amend an earlier entry rather than adding one.
        if (!parts.empty() && parts[0] == "placed") {
            if (!read_placed(parts, journal))
                break;
            continue;
        }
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
            // "-" stands for an added file with no saved copy and becomes an empty path, which
            // journal_text writes back as "-".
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
    // Returned even after a break: only the lines before the first bad one, and committed only
    // when the commit line was reached.
    return journal;
}

}  // namespace update
