/*
 * Converts Ed25519 keys to and from key-file text, loads the installed public key as a trust
 * anchor, and makes new key pairs through libsodium. Parsing keeps the one line that is neither
 * blank nor a comment, and that line must be standard base64 that decodes to exactly the key size.
 * Writing puts a comment line before the base64, so its output parses back. load_trust_anchor
 * separates a missing file from every other trouble, so only a truly absent key leaves updates
 * unsigned.
 */
#include "update/signature.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace update {

bool sodium_ready()
{
    // The static is initialised once, even across threads. sodium_init gives 1 when libsodium is
    // already set up and -1 on failure, so both 0 and 1 count as ready.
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
    // The decode must consume the whole text and fill exactly N bytes. Trailing characters leave
    // end short of the text's end, a short key gives a smaller length, and a longer one does not
    // fit in out.
    if (::sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                            &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != N)
        return std::nullopt;
    return out;
}

template <std::size_t N>
std::string to_base64(const std::array<unsigned char, N>& bytes)
{
    // The encoded length counts a NUL: 45 for a 32-byte key, which is 44 base64 characters plus
    // the terminator.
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
        // A last line without a newline is taken whole, and the loop then ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        found = line;
        ++lines;
    }
    // Zero key lines and several key lines are both refused, even when the lines are equal.
    if (lines != 1)
        return std::nullopt;
    return from_base64<N>(found);
}

}  // namespace

std::optional<PublicKey> parse_public_key(std::string_view text)
{
    return key_from_text<crypto_sign_PUBLICKEYBYTES>(text);
}

std::optional<SecretKey> parse_secret_key(std::string_view text)
{
    return key_from_text<crypto_sign_SECRETKEYBYTES>(text);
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

TrustAnchor load_trust_anchor(const std::filesystem::path& key_file)
{
    TrustAnchor anchor;
    struct stat st {};
    // Only a failing lstat with ENOENT or ENOTDIR means no key. A dangling symlink passes lstat
    // and then fails stat below, so it counts as Broken.
    if (::lstat(key_file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return anchor;  // no key installed: updates run unsigned
    // From here on the file is there (or cannot even be looked at): without
    // a usable key nothing may be installed.
    anchor.state = TrustAnchor::State::Broken;
    // stat follows links. Anything that is not a regular file of at most 4096 bytes stays Broken,
    // and so does an empty file, which reads fine but holds no key line.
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
