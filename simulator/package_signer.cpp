/*
 * Reads a base64 secret key from key-file text and writes a release statement with libsodium and
 * OpenSSL. The statement is a header of file, size, release, version and piece-size lines, one
 * SHA-256 hex line per 4 MiB piece, and a last line with the base64 Ed25519 detached signature of
 * all the text before it. Both functions initialise libsodium themselves, and each returns nothing
 * or an empty string on any failure.
 */
#include "simulator/package_signer.h"

#include <openssl/evp.h>
#include <sodium.h>

namespace sim {

std::optional<std::string> secret_key_from_text(std::string_view text)
{
    std::string_view key_line;
    int lines = 0;
    // Each line loses spaces and CRs at both ends, and blank and "#" lines are skipped. key_line
    // keeps the last remaining line and `lines` counts them, so two key lines are refused.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        key_line = line;
        ++lines;
    }
    std::string key(crypto_sign_SECRETKEYBYTES, '\0');
    std::size_t length = 0;
    // Decoding must fill exactly crypto_sign_SECRETKEYBYTES bytes; a shorter key or trailing
    // characters make it fail.
    if (lines != 1 || sodium_init() < 0 ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), key_line.data(),
                          key_line.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size())
        return std::nullopt;
    return key;
}

std::string release_statement_file(const std::string& secret_key, std::string_view bytes,
                                   const std::string& file_name, std::size_t release, bool misfit)
{
    constexpr std::size_t piece_size = std::size_t{4} << 20;
    if (secret_key.size() != crypto_sign_SECRETKEYBYTES || sodium_init() < 0 || bytes.empty())
        return {};
    std::string text = "varnel release statement 2\nfile " + file_name + "\nsize " +
                       std::to_string(bytes.size()) + "\nrelease " + std::to_string(release) +
                       "\nversion V3.1.0\npiece-size " + std::to_string(piece_size) + "\n";
    // A 9 MiB file gives three pieces of 4, 4 and 1 MiB. Empty bytes were refused above, so there
    // is always at least one piece line.
    for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
        const std::string_view piece = bytes.substr(at, piece_size);
        unsigned char hash[32];
        unsigned int length = 0;
        if (EVP_Digest(piece.data(), piece.size(), hash, &length, EVP_sha256(), nullptr) != 1 ||
            length != sizeof hash)
            return {};
        char hex[2 * sizeof hash + 1];
        sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
        text += "piece " + std::string(hex) + "\n";
    }
    // `misfit` signs the text plus extra bytes but returns the plain text, so the signature does
    // not verify against what is served.
    const std::string signed_text = misfit ? text + "tampered" : text;
    unsigned char signature[crypto_sign_BYTES];
    if (crypto_sign_detached(
            signature, nullptr, reinterpret_cast<const unsigned char*>(signed_text.data()),
            signed_text.size(), reinterpret_cast<const unsigned char*>(secret_key.data())) != 0)
        return {};
    // sodium_base64_ENCODED_LEN counts the terminating NUL, so the buffer converts straight to a
    // string.
    char base64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, signature, sizeof signature,
                      sodium_base64_VARIANT_ORIGINAL);
    return text + "signature " + std::string(base64) + "\n";
}

}  // namespace sim
