#pragma once
// The crypto around release statements (libsodium): the Ed25519 signature of the statement's exact
// bytes, and the publisher's side: describing a package file and signing what it says.

#include "update/piece_hash.h"
#include "update/release_statement.h"
#include "update/signature.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// One call of crypto_sign_verify_detached over `signed_bytes`.
bool signature_fits(std::string_view signed_bytes, const Signature& signature,
                    const PublicKey& key);

// A statement file read and checked against the key: the statement when it
// parses and its signature fits; otherwise `error` says why.
struct CheckedStatement {
    std::optional<ReleaseStatement> statement;
    std::string error;
};
CheckedStatement check_statement_file(std::string_view file, const PublicKey& key);

// The statement of a package file: its size and the hashes of its pieces.
// Nothing (and `error`) when the file cannot be read or a field is refused.
std::optional<ReleaseStatement> describe_package(const std::filesystem::path& file,
                                                 std::string file_name, std::int64_t release,
                                                 std::string version, std::string& error);

// The same for bytes in memory (a test's or a simulator's package), unchecked.
ReleaseStatement describe_bytes(std::string_view bytes, std::string file_name, std::int64_t release,
                                std::string version);

// The whole .sig file for `statement`; empty when it cannot be signed.
std::string sign_statement(const ReleaseStatement& statement, const SecretKey& key);

// The first piece of `file` that differs from the statement (its size
// counts as piece -1 when it differs); nothing when every piece matches.
std::optional<std::int64_t> first_mismatch(const std::filesystem::path& file,
                                           const ReleaseStatement& statement);

}  // namespace update
