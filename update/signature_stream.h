#pragma once
// An Ed25519 signature checked while its message arrives. Verification hashes
// R || A || message with SHA-512 and then does a little curve arithmetic; R
// (the signature's first half) and A (the key) are known before the message,
// so the hash can take the message piece by piece as it comes in and only
// the arithmetic is left for the end. Accepts and refuses exactly what
// crypto_sign_verify_detached does for the whole message.

#include "update/signature.h"

#include <sodium/crypto_hash_sha512.h>

#include <array>
#include <cstddef>

namespace update {

class SignatureStream {
public:
    SignatureStream(const Signature& signature, const PublicKey& key);

    // The next bytes of the message, in order.
    void update(const unsigned char* data, std::size_t size);
    // Forgets the bytes so far: the message starts again.
    void restart();
    // True when the signature is valid for the bytes given since the start
    // (or the last restart). Spent afterwards until the next restart.
    bool finish();

    using Point = std::array<unsigned char, 32>;

private:
    Signature m_signature;
    PublicKey m_key;
    crypto_hash_sha512_state m_hash{};
    // Worked out once from the key: whether it may sign at all, and its parts
    // in the prime-order subgroup and in the small torsion group (A = P + T).
    bool m_key_usable = false;
    Point m_key_prime_part{};
    Point m_key_torsion_part{};
};

}  // namespace update
