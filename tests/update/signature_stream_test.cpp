/*
 * Checks update::SignatureStream, which is built from an Ed25519 signature and public key, fed the
 * message through update and asked for a verdict by finish, against libsodium's
 * crypto_sign_verify_detached over a large generated set of cases. The cases cover good signatures
 * over many message lengths, every single-bit change to signature, key and message, non-canonical
 * S, small-order and out-of-range point encodings, keys with a torsion component, and random
 * input. Each case is streamed whole and in three parts, and a restarted stream must forget what
 * it was fed.
 */
#include "update/signature_stream.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Point = std::array<unsigned char, 32>;

// When valid is set, the test first checks libsodium gives that verdict, so a case built wrong
// fails on its own.
struct Case {
    std::string name;
    update::Signature signature;
    update::PublicKey key;
    Bytes message;
    std::optional<bool> valid;  // what the case was built to be, when it was built to be something
};

Bytes random_bytes(std::size_t size)
{
    Bytes bytes(size);
    if (!bytes.empty())  // an empty vector's data() may be null, which libsodium must not get
        randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

template <std::size_t N>
std::array<unsigned char, N> random_array()
{
    std::array<unsigned char, N> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// Adds two encoded points; libsodium reports failure for an encoding that is not a point on the
// curve, which the EXPECT turns into a test failure.
Point point_sum(const Point& p, const Point& q)
{
    Point sum{};
    EXPECT_EQ(crypto_core_ed25519_add(sum.data(), p.data(), q.data()), 0);
    return sum;
}

// Multiplies the base point by the scalar as given, without clamping, so the product is exactly
// scalar·B and matches S = r + h·a computed with the scalar functions.
Point base_multiple(const Point& scalar)
{
    Point product{};
    EXPECT_EQ(crypto_scalarmult_ed25519_base_noclamp(product.data(), scalar.data()), 0);
    return product;
}

// Point{1} encodes the identity (y = 1); adding t k times gives kT, so k = 0 gives the identity
// and k = 8 would give it again for a point of order 8.
Point torsion_multiple(const Point& t, unsigned k)
{
    Point r{1};
    for (unsigned i = 0; i < k; ++i)
        r = point_sum(r, t);
    return r;
}

// h = SHA-512(R || A || message) reduced mod L.
Point challenge(const Point& r, const Point& key, const Bytes& message)
{
    unsigned char digest[64];
    crypto_hash_sha512_state hash;
    crypto_hash_sha512_init(&hash);
    crypto_hash_sha512_update(&hash, r.data(), r.size());
    crypto_hash_sha512_update(&hash, key.data(), key.size());
    crypto_hash_sha512_update(&hash, message.data(), message.size());
    crypto_hash_sha512_final(&hash, digest);
    Point h{};
    // Reduces the 64-byte digest mod L to the 32-byte scalar the verifier also derives.
    crypto_core_ed25519_scalar_reduce(h.data(), digest);
    return h;
}

// The encodings libsodium counts as small order: the points of order 1, 2,
// 4 and 8, and the two encodings of them with y = p and y = p + 1.
std::vector<Point> small_order_encodings()
{
    const Point order8_a = {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
                            0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
                            0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05};
    const Point order8_b = {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b,
                            0x76, 0x0d, 0x10, 0x67, 0x0f, 0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39,
                            0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a};
    // p = 2^255 - 19 written little-endian is ed ff ... ff 7f; p - 1 and p + 1 differ only in the
    // first byte.
    Point p_minus_1{}, p{}, p_plus_1{};
    p_minus_1.fill(0xff);
    p_minus_1[0] = 0xec;
    p_minus_1[31] = 0x7f;
    p = p_minus_1;
    p[0] = 0xed;
    p_plus_1 = p_minus_1;
    p_plus_1[0] = 0xee;
    // Point{} is y = 0 and Point{1} is y = 1; the seven plain encodings are followed by their
    // copies with the sign bit set, fourteen in all.
    std::vector<Point> points = {Point{}, Point{1}, order8_a, order8_b, p_minus_1, p, p_plus_1};
    const std::size_t plain = points.size();
    for (std::size_t i = 0; i < plain; ++i) {
        Point negative = points[i];
        negative[31] |= 0x80;
        points.push_back(negative);
    }
    return points;
}

// Replaces R, the first 32 bytes, and keeps S.
update::Signature with_r(update::Signature signature, const Point& r)
{
    std::copy(r.begin(), r.end(), signature.begin());
    return signature;
}

// Signatures by a key with a torsion component, A = aB + kT: libsodium accepts
// one exactly when R = rB + jT with j + hk = 0 (mod 8), since SB - hA = rB - hkT.
std::vector<Case> torsion_key_cases(const Bytes& message)
{
    // Index 2 is order8_a, a point of order 8.
    const Point order8 = small_order_encodings()[2];
    std::vector<Case> cases;
    for (unsigned k = 1; k < 8; ++k) {
        Point a{};
        crypto_core_ed25519_scalar_random(a.data());
        const Point key = point_sum(base_multiple(a), torsion_multiple(order8, k));
        bool accepted = false;
        bool refused = false;
        // Up to 64 random r per key, stopping once one accepted and one refused case exist.
        for (int attempt = 0; attempt < 64 && !(accepted && refused); ++attempt) {
            Point r{};
            crypto_core_ed25519_scalar_random(r.data());
            const Point rb = base_multiple(r);
            for (unsigned j = 0; j < 8; ++j) {
                const Point big_r = point_sum(rb, torsion_multiple(order8, j));
                const Point h = challenge(big_r, key, message);
                Point ha{}, s{};
                crypto_core_ed25519_scalar_mul(ha.data(), h.data(), a.data());
                crypto_core_ed25519_scalar_add(s.data(), r.data(), ha.data());
                // h[0] & 7 is h mod 8, since the scalar is little-endian; for k = 3, j = 5 and h ≡
                // 1, 5 + 3 = 8 ≡ 0, so libsodium accepts.
                const bool valid = (j + (h[0] & 7u) * k) % 8 == 0;
                // Keeps at most one accepted and one refused case per key.
                if ((valid && accepted) || (!valid && refused))
                    continue;
                (valid ? accepted : refused) = true;
                update::Signature signature{};
                std::copy(big_r.begin(), big_r.end(), signature.begin());
                std::copy(s.begin(), s.end(), signature.begin() + 32);
                cases.push_back({"torsion key k=" + std::to_string(k) + " j=" + std::to_string(j),
                                 signature, key, message, valid});
            }
        }
        EXPECT_TRUE(accepted && refused) << "no torsion case found for k=" << k;
    }
    return cases;
}

// R of small order with S = ha, for A = aB + kT: then SB - hA = -hkT, which
// is R when R = jT with j + hk = 0 (mod 8). The equation holds, and still
// libsodium refuses such an R.
std::vector<Case> small_order_r_cases(const Bytes& message)
{
    const Point order8 = small_order_encodings()[2];
    std::vector<Case> cases;
    // k = 0 gives a plain key, where only j = 0, R the identity, can satisfy the equation.
    for (unsigned k = 0; k < 8; ++k) {
        bool found = false;
        // h depends on R itself, so whether any j fits is left to chance, and a fresh key gives a
        // fresh try.
        for (int attempt = 0; attempt < 64 && !found; ++attempt) {
            Point a{};
            crypto_core_ed25519_scalar_random(a.data());
            const Point key = point_sum(base_multiple(a), torsion_multiple(order8, k));
            for (unsigned j = 0; j < 8 && !found; ++j) {
                const Point r = torsion_multiple(order8, j);
                const Point h = challenge(r, key, message);
                Point s{};
                if ((j + (h[0] & 7u) * k) % 8 != 0)
                    continue;
                crypto_core_ed25519_scalar_mul(s.data(), h.data(), a.data());
                update::Signature signature{};
                std::copy(r.begin(), r.end(), signature.begin());
                std::copy(s.begin(), s.end(), signature.begin() + 32);
                cases.push_back(
                    {"small-order R that fits, k=" + std::to_string(k) + " j=" + std::to_string(j),
                     signature, key, message, false});
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no small-order R found for k=" << k;
    }
    return cases;
}

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    update::PublicKey pk{};
    update::SecretKey sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    const Bytes message = random_bytes(48);
    update::Signature good{};
    // good signs the 48-byte message with the fresh key; most cases below change one part of it.
    crypto_sign_detached(good.data(), nullptr, message.data(), message.size(), sk.data());

    cases.push_back({"good", good, pk, message, true});
    // Lengths around 128, SHA-512's block size, plus empty and long messages.
    for (const std::size_t size : {0u, 1u, 127u, 128u, 129u, 100000u}) {
        const Bytes other = random_bytes(size);
        update::Signature signature{};
        crypto_sign_detached(signature.data(), nullptr, other.data(), other.size(), sk.data());
        cases.push_back({"good, " + std::to_string(size) + " bytes", signature, pk, other, true});
    }
    for (std::size_t bit = 0; bit < 512; ++bit) {
        update::Signature flipped = good;
        // bit / 8 picks the byte and bit % 8 the bit in it; bits 0-255 lie in R and 256-511 in S.
        flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        cases.push_back({std::string(bit < 256 ? "R" : "S") + " bit " + std::to_string(bit % 256),
                         flipped, pk, message, false});
    }
    for (std::size_t bit = 0; bit < 256; ++bit) {
        update::PublicKey flipped = pk;
        flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        cases.push_back({"A bit " + std::to_string(bit), good, flipped, message, false});
    }
    // 48 bytes give 384 message cases.
    for (std::size_t bit = 0; bit < message.size() * 8; ++bit) {
        Bytes flipped = message;
        flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        cases.push_back({"message bit " + std::to_string(bit), good, pk, flipped, false});
    }

    // S + L is the same scalar, not canonically written.
    static constexpr unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    update::Signature s_plus_l = good;
    // sodium_add adds little-endian numbers; S < L < 2^253, so S + L stays below 2^256 and does
    // not wrap.
    sodium_add(s_plus_l.data() + 32, kOrder, 32);
    cases.push_back({"S + L", s_plus_l, pk, message, false});
    // S = L and S = 0 both stand for zero; the first is non-canonical.
    update::Signature s_is_l = good;
    std::copy(std::begin(kOrder), std::end(kOrder), s_is_l.begin() + 32);
    cases.push_back({"S = L", s_is_l, pk, message, false});
    update::Signature s_zero = good;
    std::fill(s_zero.begin() + 32, s_zero.end(), 0);
    cases.push_back({"S = 0", s_zero, pk, message, false});

    // Each of the fourteen small-order encodings is used as R and as the key.
    for (const Point& small : small_order_encodings()) {
        update::PublicKey key{};
        std::copy(small.begin(), small.end(), key.begin());
        cases.push_back({"small-order R", with_r(good, small), pk, message, false});
        cases.push_back({"small-order A", good, key, message, false});
        // A small-order key is refused even where the equation holds (hA = 0).
        update::Signature sb{};
        Point s{};
        crypto_core_ed25519_scalar_random(s.data());
        const Point r = base_multiple(s);
        std::copy(r.begin(), r.end(), sb.begin());
        std::copy(s.begin(), s.end(), sb.begin() + 32);
        cases.push_back({"small-order A, R = SB", sb, key, message, false});
    }
    for (Case& c : small_order_r_cases(message))
        cases.push_back(std::move(c));
    cases.push_back({"all-zero key", good, update::PublicKey{}, message, false});
    // Point{1} as a key encodes the identity.
    update::PublicKey identity{1};
    cases.push_back({"identity key", good, identity, message, false});
    cases.push_back({"identity R", with_r(good, Point{1}), pk, message, false});

    // Keys written with y >= p: never canonical.
    for (unsigned excess = 0; excess < 19; ++excess) {
        Point y{};
        y.fill(0xff);
        y[0] = static_cast<unsigned char>(0xed + excess);
        y[31] = 0x7f;
        update::PublicKey key{};
        std::copy(y.begin(), y.end(), key.begin());
        cases.push_back({"key y = p + " + std::to_string(excess), good, key, message, false});
        key[31] |= 0x80;
        cases.push_back({"key -y = p + " + std::to_string(excess), good, key, message, false});
    }

    for (Case& c : torsion_key_cases(message))
        cases.push_back(std::move(c));

    // 200 rounds of random input: fully random signature, key and message of i bytes, then a
    // random signature under a key that is a real point.
    for (int i = 0; i < 200; ++i) {
        cases.push_back({"garbage " + std::to_string(i), random_array<64>(), random_array<32>(),
                         random_bytes(static_cast<std::size_t>(i)), false});
        // A valid key with a random signature.
        Point key{};
        crypto_core_ed25519_random(key.data());
        cases.push_back(
            {"random signature " + std::to_string(i), random_array<64>(), key, message, false});
    }
    return cases;
}

// Feeds the message in `pieces` parts split at size·i/pieces; a 1-byte message in 3 parts gives
// pieces of 0, 0 and 1 bytes, so empty updates are exercised too.
bool streamed(const Case& c, std::size_t pieces)
{
    update::SignatureStream stream(c.signature, c.key);
    std::size_t at = 0;
    for (std::size_t i = 1; i <= pieces; ++i) {
        const std::size_t end = c.message.size() * i / pieces;
        stream.update(c.message.data() + at, end - at);
        at = end;
    }
    return stream.finish();
}

TEST(SignatureStreamTest, AgreesWithLibsodiumOnEveryCase)
{
    // Nothing below runs unless update::sodium_ready reports success.
    ASSERT_TRUE(update::sodium_ready());
    // Doubling three times multiplies by 8; each encoding must then reach the identity, confirming
    // it is of small order.
    for (const Point& small : small_order_encodings()) {
        Point eight = small;
        for (int i = 0; i < 3; ++i)
            eight = point_sum(eight, eight);
        ASSERT_EQ(eight, Point{1}) << "not of small order";
    }
    std::size_t accepted = 0;
    std::size_t built_valid = 0;
    for (const Case& c : all_cases()) {
        SCOPED_TRACE(c.name);
        const bool reference = crypto_sign_verify_detached(c.signature.data(), c.message.data(),
                                                           c.message.size(), c.key.data()) == 0;
        if (c.valid) {
            ASSERT_EQ(reference, *c.valid) << "the case is not what it was built to be";
            built_valid += *c.valid ? 1 : 0;
        }
        accepted += reference ? 1 : 0;
        EXPECT_EQ(streamed(c, 1), reference);
        EXPECT_EQ(streamed(c, 3), reference);
    }
    // 7 good signatures (one plus six lengths) and one accepted torsion case for each k from 1 to
    // 7.
    EXPECT_GE(built_valid, 7u + 7u);  // the good ones and one per torsion key
    // Every built-valid case was accepted, so equality means no other case was.
    EXPECT_EQ(accepted, built_valid);
}

TEST(SignatureStreamTest, RestartForgetsTheBytesSoFar)
{
    update::PublicKey pk{};
    update::SecretKey sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    const Bytes message = random_bytes(1000);
    update::Signature signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), sk.data());

    update::SignatureStream stream(signature, pk);
    stream.update(message.data(), 600);  // a first pass that is abandoned
    // restart must drop the 600 bytes fed so far, or the full message would not verify.
    stream.restart();
    stream.update(message.data(), message.size());
    EXPECT_TRUE(stream.finish());

    // A finished stream can restart; a single byte past the message must then fail.
    stream.restart();
    stream.update(message.data(), message.size());
    stream.update(message.data(), 1);
    EXPECT_FALSE(stream.finish());
}

}  // namespace
