#include "update/signature_stream.h"

#include <sodium.h>

#include <algorithm>

namespace update {

namespace {

using Point = SignatureStream::Point;

constexpr Point kIdentity{1};

bool add(Point& sum, const Point& p, const Point& q)
{
    return ::crypto_core_ed25519_add(sum.data(), p.data(), q.data()) == 0;
}

bool subtract(Point& difference, const Point& p, const Point& q)
{
    return ::crypto_core_ed25519_sub(difference.data(), p.data(), q.data()) == 0;
}

// 8P; false when P is no point of the curve.
bool times_eight(Point& out, const Point& p)
{
    Point r = p;
    for (int i = 0; i < 3; ++i) {
        Point doubled;
        if (!add(doubled, r, r))
            return false;
        r = doubled;
    }
    out = r;
    return true;
}

// A point whose order divides 8.
bool has_small_order(const Point& p)
{
    Point eight;
    return times_eight(eight, p) && eight == kIdentity;
}

// kP by repeated addition, for the small k of a torsion point.
bool small_multiple(Point& out, const Point& p, unsigned k)
{
    Point r = kIdentity;
    for (unsigned i = 0; i < k; ++i) {
        Point sum;
        if (!add(sum, r, p))
            return false;
        r = sum;
    }
    out = r;
    return true;
}

// nP for P of prime order; libsodium refuses n = 0, whose product is the identity.
bool prime_multiple(Point& out, const unsigned char* n, const Point& p)
{
    if (::sodium_is_zero(n, 32)) {
        out = kIdentity;
        return true;
    }
    return ::crypto_scalarmult_ed25519_noclamp(out.data(), n, p.data()) == 0;
}

// The encoded y (sign bit aside) is below the field prime 2^255 - 19.
bool canonical_point(const Point& p)
{
    if ((p[31] & 0x7f) != 0x7f)
        return true;
    for (int i = 30; i > 0; --i)
        if (p[i] != 0xff)
            return true;
    return p[0] < 0xed;
}

// The scalar, little-endian, is below the group order L = 2^252 +
// 27742317777372353535851937790883648493.
bool below_group_order(const unsigned char* s)
{
    static constexpr unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    for (int i = 31; i >= 0; --i)
        if (s[i] != kOrder[i])
            return s[i] < kOrder[i];
    return false;
}

}  // namespace

SignatureStream::SignatureStream(const Signature& signature, const PublicKey& key)
    : m_signature(signature), m_key(key)
{
    restart();
    if (!sodium_ready())
        return;
    // libsodium refuses a key that is not canonically encoded, not on the
    // curve or of small order; it accepts one with a torsion component.
    Point a;
    std::copy(key.begin(), key.end(), a.begin());
    Point a8;
    if (!canonical_point(a) || !times_eight(a8, a) || a8 == kIdentity)
        return;
    // 8A lies in the prime-order subgroup, so (1/8)(8A) is A's part there;
    // what is left of A has an order dividing 8.
    const unsigned char eight[32] = {8};
    unsigned char inverse[32];
    if (::crypto_core_ed25519_scalar_invert(inverse, eight) != 0 ||
        !prime_multiple(m_key_prime_part, inverse, a8) ||
        !subtract(m_key_torsion_part, a, m_key_prime_part))
        return;
    m_key_usable = true;
}

void SignatureStream::restart()
{
    ::crypto_hash_sha512_init(&m_hash);
    ::crypto_hash_sha512_update(&m_hash, m_signature.data(), 32);  // R
    ::crypto_hash_sha512_update(&m_hash, m_key.data(), m_key.size());
}

void SignatureStream::update(const unsigned char* data, std::size_t size)
{
    ::crypto_hash_sha512_update(&m_hash, data, size);
}

bool SignatureStream::finish()
{
    unsigned char digest[crypto_hash_sha512_BYTES];
    ::crypto_hash_sha512_final(&m_hash, digest);
    const unsigned char* r = m_signature.data();
    const unsigned char* s = m_signature.data() + 32;
    if (!m_key_usable || !below_group_order(s))
        return false;
    unsigned char h[32];
    ::crypto_core_ed25519_scalar_reduce(h, digest);
    // hA = hP + (h mod 8)T for A = P + T, T's order dividing 8.
    Point hp, ht, ha;
    if (!prime_multiple(hp, h, m_key_prime_part) ||
        !small_multiple(ht, m_key_torsion_part, h[0] & 7u) || !add(ha, hp, ht))
        return false;
    Point sb = kIdentity;
    if (!::sodium_is_zero(s, 32) && ::crypto_scalarmult_ed25519_base_noclamp(sb.data(), s) != 0)
        return false;
    // R must be the encoding of SB - hA, and that point not of small order.
    Point expected;
    if (!subtract(expected, sb, ha) || has_small_order(expected))
        return false;
    return ::crypto_verify_32(expected.data(), r) == 0;
}

}  // namespace update
