#pragma once
// SHA-256 of a piece, fed as its bytes arrive. OpenSSL's implementation is
// the one used: it takes the processor's SHA instructions where there are
// any, several times the speed of a portable hash, and a publisher can check
// a piece with any sha256sum.

#include "update/release_statement.h"

#include <cstddef>

struct evp_md_ctx_st;

namespace update {

class PieceHasher {
public:
    PieceHasher();
    ~PieceHasher();
    PieceHasher(const PieceHasher&) = delete;
    PieceHasher& operator=(const PieceHasher&) = delete;
    PieceHasher(PieceHasher&& other) noexcept;
    PieceHasher& operator=(PieceHasher&& other) noexcept;

    // Starts a new piece; false only when the library cannot hash at all.
    bool start();
    bool add(const unsigned char* data, std::size_t size);
    // The hash of everything added since start(); nothing on failure.
    bool finish(PieceHash& hash);

private:
    evp_md_ctx_st* m_context;
};

// The hash of one piece in memory; all zeros if hashing is impossible,
// which no published piece hashes to.
PieceHash hash_piece(const unsigned char* data, std::size_t size);

}  // namespace update
