#pragma once
// Signs the packages the download role serves, the way a publisher does:
// an Ed25519 detached signature made with the test key pair kept in
// fixtures/downloads/ (update-key.secret, update-key.pub).

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The 64-byte secret key from its key file text: the one line that is not
// blank and not a "#" comment, base64. Nothing when the text holds no key.
std::optional<std::string> secret_key_from_text(std::string_view text);

// The signature of `bytes` as base64 text with a line break; empty on failure.
std::string signature_text(const std::string& secret_key, std::string_view bytes);

}  // namespace sim
