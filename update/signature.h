#pragma once
// Ed25519 signatures of update packages. The publisher signs the package file
// with a secret key; `update` checks the detached signature against the
// public key installed beside it ("update-key.pub"). Key files are text: one
// line of base64, blank lines and lines starting with "#" ignored. A
// signature is its 64 raw bytes or their base64 text.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr std::string_view kPublicKeyFile = "update-key.pub";
inline constexpr std::string_view kSecretKeyFile = "update-key.secret";
inline constexpr std::string_view kSignatureSuffix = ".sig";

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;
using Signature = std::array<unsigned char, 64>;

// Key text: the one base64 line of the file decoded, when it has exactly the
// expected size.
std::optional<PublicKey> parse_public_key(std::string_view text);
std::optional<SecretKey> parse_secret_key(std::string_view text);
// 64 raw bytes, or base64 text (surrounding white space allowed) of 64 bytes.
std::optional<Signature> parse_signature(std::string_view bytes);

std::string public_key_text(const PublicKey& key);
std::string secret_key_text(const SecretKey& key);
std::string signature_text(const Signature& signature);

// What the updater trusts: no key file (updates run unsigned), a usable key,
// or a key file that is there but unusable (every update is refused).
struct TrustAnchor {
    enum class State { Absent, Ready, Broken };
    State state = State::Absent;
    PublicKey key{};
};
TrustAnchor load_trust_anchor(const std::filesystem::path& key_file);

// libsodium set up once for the process; false when it cannot be.
bool sodium_ready();

// True only when `signature` is a valid signature of the whole file by `key`.
bool verify_file(const std::filesystem::path& file, const Signature& signature,
                 const PublicKey& key);
std::optional<Signature> sign_file(const std::filesystem::path& file, const SecretKey& key);
std::optional<Signature> sign_bytes(std::string_view bytes, const SecretKey& key);

struct KeyPair {
    PublicKey public_key{};
    SecretKey secret_key{};
};
std::optional<KeyPair> generate_key_pair();

}  // namespace update
