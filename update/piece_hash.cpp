/*
 * Wraps an OpenSSL SHA-256 digest context owned by each PieceHasher and freed in its destructor;
 * start, add and finish are called in that order for each piece, each giving false when the
 * context is missing or the library fails.
 */
#include "update/piece_hash.h"

#include <openssl/evp.h>

#include <utility>

namespace update {

PieceHasher::PieceHasher() : m_context(::EVP_MD_CTX_new()) {}

PieceHasher::~PieceHasher()
{
    ::EVP_MD_CTX_free(m_context);
}

PieceHasher::PieceHasher(PieceHasher&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr))
{
}

PieceHasher& PieceHasher::operator=(PieceHasher&& other) noexcept
{
    // Swapping hands this object's old context to `other`, whose destructor frees it.
    std::swap(m_context, other.m_context);
    return *this;
}

bool PieceHasher::start()
{
    return m_context && ::EVP_DigestInit_ex(m_context, ::EVP_sha256(), nullptr) == 1;
}

bool PieceHasher::add(const unsigned char* data, std::size_t size)
{
    return m_context && ::EVP_DigestUpdate(m_context, data, size) == 1;
}

bool PieceHasher::finish(PieceHash& hash)
{
    unsigned int length = 0;
    // The written length must also equal the array size.
    return m_context && ::EVP_DigestFinal_ex(m_context, hash.data(), &length) == 1 &&
           length == hash.size();
}

PieceHash hash_piece(const unsigned char* data, std::size_t size)
{
    PieceHash hash{};
    PieceHasher hasher;
    if (!hasher.start() || !hasher.add(data, size) || !hasher.finish(hash))
        hash.fill(0);
    return hash;
}

}  // namespace update
