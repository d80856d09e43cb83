/*
 * Does the libsodium work for release statements: it checks a statement file's Ed25519 signature,
 * describes a package on disk or in memory, signs a statement, and finds where a file departs from
 * its statement. Files are opened through ReadOnlyFile, which owns the descriptor for its scope
 * and knows the size only of a regular file. read_at pulls each piece by offset. Describing and
 * checking cut a package the same way, with piece_count, piece_first and piece_length, and hash
 * each piece with hash_piece. Because both sides use the same calls, a statement and its package
 * can be compared piece by piece.
 */
#include "update/release_signing.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace update {

namespace {

// Reads `size` bytes at `offset`; false on a read error or a short file.
bool read_at(int fd, std::int64_t offset, std::vector<unsigned char>& buffer, std::size_t size)
{
    buffer.resize(size);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on from the next offset until all
    // `size` bytes have arrived. A call interrupted by a signal is retried.
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer.data() + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& file)
        : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        // Only a regular file gets a size. A folder, a device or a failed open keeps -1, which
        // callers treat as unreadable. Any open descriptor is still closed by the destructor.
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = st.st_size;
    }
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return m_fd; }
    std::int64_t size() const { return m_size; }  // -1: no regular file

private:
    int m_fd;
    std::int64_t m_size = -1;
};

}  // namespace

bool signature_fits(std::string_view signed_bytes, const Signature& signature, const PublicKey& key)
{
    // Verification runs only once sodium_ready() is true, and only a 0 from
    // crypto_sign_verify_detached counts as a fit.
    return sodium_ready() &&
           ::crypto_sign_verify_detached(
               signature.data(), reinterpret_cast<const unsigned char*>(signed_bytes.data()),
               signed_bytes.size(), key.data()) == 0;
}

CheckedStatement check_statement_file(std::string_view file, const PublicKey& key)
{
    StatementFile parsed = parse_statement_file(file);
    CheckedStatement checked;
    if (!parsed.statement) {
        checked.error = std::move(parsed.error);
        return checked;
    }
    // The signature is checked over signed_text, the exact bytes before the signature line as they
    // were read, not over a text rebuilt from the fields.
    if (!signature_fits(parsed.signed_text, parsed.signature, key)) {
        checked.error = "the signature does not fit the statement and the key";
        return checked;
    }
    checked.statement = std::move(parsed.statement);
    return checked;
}

std::optional<ReleaseStatement> describe_package(const std::filesystem::path& file,
                                                 std::string file_name, std::int64_t release,
                                                 std::string version, std::string& error)
{
    const ReadOnlyFile in(file);
    if (in.size() < 0) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    ReleaseStatement statement;
    statement.file_name = std::move(file_name);
    statement.size = in.size();
    statement.release = release;
    statement.version = std::move(version);
    std::vector<unsigned char> buffer;
    // A 9,000,000-byte file has 3 pieces: 4,194,304, 4,194,304 and 611,392 bytes, each read at its
    // own offset and hashed in order.
    for (std::int64_t i = 0; i < piece_count(statement.size); ++i) {
        const auto length = static_cast<std::size_t>(piece_length(statement.size, i));
        if (!read_at(in.fd(), piece_first(i), buffer, length)) {
            error = "cannot read " + file.string();
            return std::nullopt;
        }
        statement.pieces.push_back(hash_piece(buffer.data(), length));
    }
    // statement_text is empty when the statement would not parse back. Examples are a size of 0 or
    // above kMaxPackageSize, a name with a slash, or a version containing a space.
    if (statement_text(statement).empty()) {
        error = "the file name, size (1.." + std::to_string(kMaxPackageSize) +
                "), release number or version cannot go into a statement";
        return std::nullopt;
    }
    return statement;
}

ReleaseStatement describe_bytes(std::string_view bytes, std::string file_name, std::int64_t release,
                                std::string version)
{
    ReleaseStatement statement;
    statement.file_name = std::move(file_name);
    statement.size = static_cast<std::int64_t>(bytes.size());
    statement.release = release;
    statement.version = std::move(version);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::int64_t i = 0; i < piece_count(statement.size); ++i)
        statement.pieces.push_back(hash_piece(
            data + piece_first(i), static_cast<std::size_t>(piece_length(statement.size, i))));
    return statement;
}

std::string sign_statement(const ReleaseStatement& statement, const SecretKey& key)
{
    const std::string text = statement_text(statement);
    Signature signature{};
    // An unwritable statement or a failed signing gives an empty string, which the caller must
    // take as failure.
    if (text.empty() || !sodium_ready() ||
        ::crypto_sign_detached(signature.data(), nullptr,
                               reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                               key.data()) != 0)
        return {};
    return statement_file_text(text, signature);
}

std::optional<std::int64_t> first_mismatch(const std::filesystem::path& file,
                                           const ReleaseStatement& statement)
{
    const ReadOnlyFile in(file);
    // A missing or non-regular file has size -1 and so reports -1, the same as a size difference.
    // Pieces are then compared in order, and the first unreadable or differing one is returned.
    if (in.size() != statement.size)
        return -1;
    std::vector<unsigned char> buffer;
    for (std::int64_t i = 0; i < piece_count(statement.size); ++i) {
        const auto length = static_cast<std::size_t>(piece_length(statement.size, i));
        if (!read_at(in.fd(), piece_first(i), buffer, length) ||
            hash_piece(buffer.data(), length) != statement.pieces[static_cast<std::size_t>(i)])
            return i;
    }
    return std::nullopt;
}

}  // namespace update
