#pragma once
// Signs the packages the download role serves, the way a publisher does: a
// release statement (file name, size, release number, version, SHA-256 of
// each 4 MiB piece) and its Ed25519 signature, made with the test key pair
// kept in fixtures/downloads/ (update-key.secret, update-key.pub). The format
// is the updater's (update/release_statement.h), written here again since the
// simulator links nothing of the updater: the updater's tests read what this
// writes.

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The 64-byte secret key from its key file text: the one line that is not
// blank and not a "#" comment, base64. Nothing when the text holds no key.
std::optional<std::string> secret_key_from_text(std::string_view text);

// The .sig file of `bytes` served as `file_name`; empty on failure. With
// `misfit` the signature is of other bytes.
std::string release_statement_file(const std::string& secret_key, std::string_view bytes,
                                   const std::string& file_name, std::size_t release,
                                   bool misfit = false);

}  // namespace sim
