#pragma once
// The release statement: what the publisher signs about a package, in a text
// a person can read and a parser that takes one form only. The file served
// at the package's address + ".sig" is the statement followed by one line
// with the Ed25519 signature of the statement's exact bytes:
//
//   varnel release statement 2
//   file client.zip
//   size 8412337
//   release 7
//   version V3.0.7
//   piece-size 4194304
//   piece <SHA-256 of bytes 0..4194303, 64 lower-case hex digits>
//   piece <... one line per piece, in order; the last one may be shorter>
//   signature <base64 of the 64-byte signature>
//
// Every line ends in "\n" (no "\r"), fields come in this order, once each,
// with one space after the field name; numbers are decimal without leading
// zeros. No crypto here: see release_signing.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// Form 1 hashed its pieces with BLAKE2b; it is refused by its first line.
inline constexpr std::string_view kStatementHeader = "varnel release statement 2";
inline constexpr std::int64_t kPieceSize = std::int64_t{4} << 20;
// The engine's own limit on a download; a statement cannot describe more.
inline constexpr std::int64_t kMaxPackageSize = std::int64_t{2} << 30;
inline constexpr std::int64_t kMaxRelease = 999'999'999'999'999'999;
inline constexpr std::size_t kMaxFileName = 255;
inline constexpr std::size_t kMaxVersion = 64;
// The whole .sig file; a package of kMaxPackageSize needs about 37 KB.
inline constexpr std::size_t kStatementFileMax = 64 * 1024;

using PieceHash = std::array<unsigned char, 32>;

struct ReleaseStatement {
    std::string file_name;  // the last segment of the download address, decoded
    std::int64_t size = 0;
    std::int64_t release = 0;  // raised with every release, whatever the version says
    std::string version;
    std::vector<PieceHash> pieces;  // of kPieceSize bytes each, the last one what is left
};

// The statement file split into what it says, the bytes the signature covers
// and the signature; or why it was refused (`error`, with the line number).
struct StatementFile {
    std::optional<ReleaseStatement> statement;
    std::string signed_text;
    std::array<unsigned char, 64> signature{};
    std::string error;
};

StatementFile parse_statement_file(std::string_view file);

// The number of pieces a package of `size` bytes has.
std::int64_t piece_count(std::int64_t size);
// The byte range [first, first + length) of piece `index`.
std::int64_t piece_first(std::int64_t index);
std::int64_t piece_length(std::int64_t size, std::int64_t index);

// A file name a statement may carry: 1..255 bytes, no "/" or "\", no control
// byte, not "." or "..".
bool usable_file_name(std::string_view name);

// The statement's text, the part the signature covers. Empty when the
// statement could not be parsed back (a field out of range).
std::string statement_text(const ReleaseStatement& statement);
// The whole .sig file: the statement text and its signature line.
std::string statement_file_text(std::string_view statement_text,
                                const std::array<unsigned char, 64>& signature);

}  // namespace update
