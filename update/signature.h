#pragma once
// The Ed25519 keys of signed updates. The publisher signs release statements
// (release_statement.h) with a secret key; `update` checks them against the
// public key installed with the client ("update-key.pub"). Key files are
// text: one line of base64, blank lines and lines starting with "#" ignored.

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

std::string public_key_text(const PublicKey& key);
std::string secret_key_text(const SecretKey& key);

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

struct KeyPair {
    PublicKey public_key{};
    SecretKey secret_key{};
};
std::optional<KeyPair> generate_key_pair();

}  // namespace update
