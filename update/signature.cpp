#include "update/signature.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace update {

bool sodium_ready()
{
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

namespace {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

template <std::size_t N>
std::optional<std::array<unsigned char, N>> from_base64(std::string_view text)
{
    if (!sodium_ready() || text.empty())
        return std::nullopt;
    std::array<unsigned char, N> out{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (::sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                            &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != N)
        return std::nullopt;
    return out;
}

template <std::size_t N>
std::string to_base64(const std::array<unsigned char, N>& bytes)
{
    std::string out(sodium_base64_ENCODED_LEN(N, sodium_base64_VARIANT_ORIGINAL), '\0');
    ::sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                        sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// The single line of a key file that is neither blank nor a comment.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> key_from_text(std::string_view text)
{
    std::string_view found;
    int lines = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        found = line;
        ++lines;
    }
    if (lines != 1)
        return std::nullopt;
    return from_base64<N>(found);
}

// A file's bytes, mapped read-only: a package may be large, and the
// signature covers the whole of it at once.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& file)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_size = static_cast<std::size_t>(st.st_size);
            if (m_size == 0) {
                m_ok = true;
            } else {
                void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (data != MAP_FAILED) {
                    m_data = data;
                    m_ok = true;
                    ::madvise(m_data, m_size, MADV_SEQUENTIAL);
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(m_data, m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return m_ok; }
    const unsigned char* data() const
    {
        static const unsigned char kNothing = 0;
        return m_data ? static_cast<const unsigned char*>(m_data) : &kNothing;
    }
    unsigned long long size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_ok = false;
};

}  // namespace

std::optional<PublicKey> parse_public_key(std::string_view text)
{
    return key_from_text<crypto_sign_PUBLICKEYBYTES>(text);
}

std::optional<SecretKey> parse_secret_key(std::string_view text)
{
    return key_from_text<crypto_sign_SECRETKEYBYTES>(text);
}

std::optional<Signature> parse_signature(std::string_view bytes)
{
    if (bytes.size() == crypto_sign_BYTES) {
        Signature raw{};
        std::copy(bytes.begin(), bytes.end(), raw.begin());
        return raw;
    }
    return from_base64<crypto_sign_BYTES>(trim(bytes));
}

std::string public_key_text(const PublicKey& key)
{
    return "# Varnel update key: packages must carry a signature made with its secret key.\n" +
           to_base64(key) + "\n";
}

std::string secret_key_text(const SecretKey& key)
{
    return "# Varnel update signing key: keep it secret, never ship it.\n" + to_base64(key) + "\n";
}

std::string signature_text(const Signature& signature)
{
    return to_base64(signature) + "\n";
}

TrustAnchor load_trust_anchor(const std::filesystem::path& key_file)
{
    TrustAnchor anchor;
    struct stat st {};
    if (::lstat(key_file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return anchor;  // no key installed: updates run unsigned
    // From here on the file is there (or cannot even be looked at): without
    // a usable key nothing may be installed.
    anchor.state = TrustAnchor::State::Broken;
    if (::stat(key_file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096)
        return anchor;
    std::ifstream in(key_file, std::ios::binary);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return anchor;
    if (const auto key = parse_public_key(text)) {
        anchor.key = *key;
        anchor.state = TrustAnchor::State::Ready;
    }
    return anchor;
}

bool verify_file(const std::filesystem::path& file, const Signature& signature,
                 const PublicKey& key)
{
    if (!sodium_ready())
        return false;
    const MappedFile mapped(file);
    return mapped.ok() && ::crypto_sign_verify_detached(signature.data(), mapped.data(),
                                                        mapped.size(), key.data()) == 0;
}

namespace {

std::optional<Signature> sign_data(const unsigned char* data, unsigned long long size,
                                   const SecretKey& key)
{
    Signature signature{};
    if (!sodium_ready() ||
        ::crypto_sign_detached(signature.data(), nullptr, data, size, key.data()) != 0)
        return std::nullopt;
    return signature;
}

}  // namespace

std::optional<Signature> sign_file(const std::filesystem::path& file, const SecretKey& key)
{
    const MappedFile mapped(file);
    if (!mapped.ok())
        return std::nullopt;
    return sign_data(mapped.data(), mapped.size(), key);
}

std::optional<Signature> sign_bytes(std::string_view bytes, const SecretKey& key)
{
    return sign_data(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key);
}

std::optional<KeyPair> generate_key_pair()
{
    if (!sodium_ready())
        return std::nullopt;
    KeyPair pair;
    if (::crypto_sign_keypair(pair.public_key.data(), pair.secret_key.data()) != 0)
        return std::nullopt;
    return pair;
}

}  // namespace update
