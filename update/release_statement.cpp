/*
 * Writes and reads the release statement text in a single canonical form. parse_statement_file
 * walks the file with Lines, which takes one named field per line in fixed order. Each value is
 * checked: positive numbers without leading zeros, a plain file name, a printable version, the
 * exact piece size, lower-case hex hashes, and one base64 spelling of the signature. The parser
 * also records where the signed part ends. statement_text builds the text and then parses it back
 * with a signature line appended, returning empty on failure, so nothing is written that the
 * parser would refuse.
 */
#include "update/release_statement.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace update {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";
// sodium_base64_ENCODED_LEN counts a terminating NUL, hence the minus one. For 64 bytes that gives
// 88 characters, 22 groups of 4.
constexpr std::size_t kSignatureBase64 =
    sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL) - 1;

// Reads the statement's lines one by one, each ending in "\n".
class Lines {
public:
    explicit Lines(std::string_view text) : m_text(text) {}

    // The next line's value after "<name> ", nothing when the line is
    // missing, unterminated or another field.
    std::optional<std::string_view> field(std::string_view name)
    {
        // A line is taken only when it starts with the name followed by a space. So asking for
        // "piece" refuses "piece-size 4194304", because a '-' follows. On refusal the position
        // does not move, so the error names this line.
        const std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = m_text.substr(m_pos, end - m_pos);
        if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ' ')
            return std::nullopt;
        m_pos = end + 1;
        ++m_number;
        return line.substr(name.size() + 1);
    }
    bool header()
    {
        if (!m_text.starts_with(std::string(kStatementHeader) + "\n"))
            return false;
        m_pos = kStatementHeader.size() + 1;
        m_number = 1;
        return true;
    }
    bool at_end() const { return m_pos == m_text.size(); }
    std::size_t pos() const { return m_pos; }
    int next_line() const { return m_number + 1; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_number = 0;
};

std::optional<std::int64_t> positive(std::string_view digits, std::int64_t max)
{
    // At most 18 digits always fit std::int64_t, so from_chars cannot overflow. Without leading
    // zeros each value has one spelling, so "07" is refused. A "-" sign parses but then fails the
    // value < 1 test.
    if (digits.empty() || digits.size() > 18 || digits.front() == '0')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > max)
        return std::nullopt;
    return value;
}

bool usable_version(std::string_view version)
{
    if (version.empty() || version.size() > kMaxVersion)
        return false;
    for (const char c : version)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

std::optional<PieceHash> hex_hash(std::string_view hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    PieceHash hash{};
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const std::size_t high = kHex.find(hex[2 * i]);
        const std::size_t low = kHex.find(hex[2 * i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos)
            return std::nullopt;
        // Each pair of hex digits gives one byte: "a3" gives 10 * 16 + 3 = 163.
        hash[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return hash;
}

std::string hash_hex(const PieceHash& hash)
{
    std::string out;
    out.reserve(64);
    for (const unsigned char byte : hash) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

std::string signature_base64(const std::array<unsigned char, 64>& signature)
{
    // The buffer has one extra byte for the NUL that sodium_bin2base64 writes; it is removed
    // afterwards.
    std::string out(kSignatureBase64 + 1, '\0');
    ::sodium_bin2base64(out.data(), out.size(), signature.data(), signature.size(),
                        sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// Exactly one encoding of 64 bytes is taken, so the file has one form.
std::optional<std::array<unsigned char, 64>> signature_bytes(std::string_view text)
{
    if (text.size() != kSignatureBase64)
        return std::nullopt;
    std::array<unsigned char, 64> out{};
    std::size_t length = 0;
    const char* end = nullptr;
    // Besides decoding, the text must be used up to its end and give exactly 64 bytes. It must
    // also re-encode to itself, and that last comparison is what refuses other spellings of the
    // same bytes.
    if (::sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                            &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != out.size() || signature_base64(out) != text)
        return std::nullopt;
    return out;
}

StatementFile refused(const Lines& lines, std::string_view what)
{
    StatementFile file;
    // The number given is next_line(): the line after the last one accepted, which is the line the
    // refusal is about.
    file.error = "line " + std::to_string(lines.next_line()) + ": " + std::string(what);
    return file;
}

}  // namespace

std::int64_t piece_count(std::int64_t size)
{
    // Rounds up: 8,388,608 bytes is 2 pieces and 8,388,609 is 3. A size of 0 or less gives 0.
    return size <= 0 ? 0 : (size + kPieceSize - 1) / kPieceSize;
}

std::int64_t piece_first(std::int64_t index)
{
    return index * kPieceSize;
}

std::int64_t piece_length(std::int64_t size, std::int64_t index)
{
    // The last piece is what remains: size 9,000,000 at index 2 gives min(4,194,304, 611,392) =
    // 611,392.
    return std::min(kPieceSize, size - piece_first(index));
}

bool usable_file_name(std::string_view name)
{
    // Counts bytes, not characters, so UTF-8 names pass up to 255 bytes. Control bytes, 0x7F and
    // both kinds of slash are refused.
    if (name.empty() || name.size() > kMaxFileName || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

StatementFile parse_statement_file(std::string_view text)
{
    Lines lines(text);
    if (text.size() > kStatementFileMax)
        return refused(lines, "the file is larger than " + std::to_string(kStatementFileMax));
    if (!lines.header())
        return refused(lines, "not a release statement (first line)");
    ReleaseStatement statement;
    const auto name = lines.field("file");
    if (!name || !usable_file_name(*name))
        return refused(lines, "\"file\" missing or not a plain file name");
    statement.file_name = std::string(*name);
    const auto size = lines.field("size");
    const auto size_value = size ? positive(*size, kMaxPackageSize) : std::nullopt;
    if (!size_value)
        return refused(lines, "\"size\" missing or not 1.." + std::to_string(kMaxPackageSize));
    statement.size = *size_value;
    const auto release = lines.field("release");
    const auto release_value = release ? positive(*release, kMaxRelease) : std::nullopt;
    if (!release_value)
        return refused(lines, "\"release\" missing or not a positive number of up to 18 digits");
    statement.release = *release_value;
    const auto version = lines.field("version");
    if (!version || !usable_version(*version))
        return refused(lines, "\"version\" missing or not 1..64 printable characters");
    statement.version = std::string(*version);
    const auto piece_size = lines.field("piece-size");
    // piece-size must be exactly the decimal form of kPieceSize. A statement cut with another
    // piece size is refused rather than re-cut.
    if (!piece_size || *piece_size != std::to_string(kPieceSize))
        return refused(lines, "\"piece-size\" missing or not " + std::to_string(kPieceSize));
    const std::int64_t count = piece_count(statement.size);
    // The number of piece lines is set by the size, not by the file. A missing piece line meets
    // the signature line and is refused. An extra piece line then fails as the signature field.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto hex = lines.field("piece");
        const auto hash = hex ? hex_hash(*hex) : std::nullopt;
        if (!hash)
            return refused(lines, "\"piece\" " + std::to_string(i + 1) + " of " +
                                      std::to_string(count) + " missing or not 64 hex digits");
        statement.pieces.push_back(*hash);
    }
    // The signed part ends right after the last piece line's "\n", where "signature" begins.
    const std::size_t signed_end = lines.pos();
    const auto signature_line = lines.field("signature");
    const auto signature = signature_line ? signature_bytes(*signature_line) : std::nullopt;
    if (!signature)
        return refused(lines, "\"signature\" missing or not the base64 of 64 bytes");
    // The signature line must be the last bytes of the file, so any trailing text, even an empty
    // line, is refused.
    if (!lines.at_end())
        return refused(lines, "nothing may follow the signature");
    StatementFile file;
    file.statement = std::move(statement);
    file.signed_text = std::string(text.substr(0, signed_end));
    file.signature = *signature;
    return file;
}

std::string statement_text(const ReleaseStatement& statement)
{
    std::string text = std::string(kStatementHeader) + "\n";
    text += "file " + statement.file_name + "\n";
    text += "size " + std::to_string(statement.size) + "\n";
    text += "release " + std::to_string(statement.release) + "\n";
    text += "version " + statement.version + "\n";
    text += "piece-size " + std::to_string(kPieceSize) + "\n";
    for (const PieceHash& hash : statement.pieces)
        text += "piece " + hash_hex(hash) + "\n";
    // What cannot be read back is not written.
    const StatementFile back = parse_statement_file(statement_file_text(text, {}));
    return back.statement ? text : std::string();
}

std::string statement_file_text(std::string_view statement_text,
                                const std::array<unsigned char, 64>& signature)
{
    return std::string(statement_text) + "signature " + signature_base64(signature) + "\n";
}

}  // namespace update
