// encipher / decipher: libsodium secret box keyed from the fixed key text,
// nonce first, the whole as base64 so the INI value survives any byte.

#include "client/settings/credentials.h"

#include "text/charset.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace settings {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodium_ready()
{
    // sodium_init runs once per process. It returns 1 when libsodium was already initialised, so
    // any result of zero or more means ready.
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

const Key& cipher_key()
{
    // The key is derived once, as a generic hash of the GBK bytes of the key text, sized to
    // crypto_secretbox_KEYBYTES.
    static const Key key = [] {
        Key k{};
        const std::string text = text::utf8_to_gbk("青松");
        crypto_generichash(k.data(), k.size(), reinterpret_cast<const unsigned char*>(text.data()),
                           text.size(), nullptr, 0);
        return k;
    }();
    return key;
}

}  // namespace

std::string encipher(const std::string& text)
{
    // Without libsodium the value written is empty, and decipher turns it back into empty.
    if (!sodium_ready())
        return {};
    // Layout is a 24-byte nonce, then the 16-byte MAC, then the ciphertext. A 5-byte text gives 45
    // bytes.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      text.size());
    unsigned char* nonce = sealed.data();
    ::randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(), nonce,
                          cipher_key().data());
    // ENCODED_LEN counts the terminating NUL: 45 bytes give 60 characters plus one. The resize on
    // the following lines trims that NUL.
    std::string out(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

std::string decipher(const std::string& value)
{
    if (!sodium_ready() || value.empty())
        return {};
    // The decoded length is never more than the base64 length, so value.size() is enough room.
    std::vector<unsigned char> sealed(value.size());
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), value.data(), value.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    // Anything shorter than nonce plus MAC cannot be a box. An enciphered empty text is exactly 40
    // bytes and deciphers to empty.
    if (length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    const unsigned char* nonce = sealed.data();
    const std::size_t boxed = length - crypto_secretbox_NONCEBYTES;
    std::string text(boxed - crypto_secretbox_MACBYTES, '\0');
    // A wrong key, a damaged value or any changed byte makes the MAC check fail, and the result is
    // empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, boxed, nonce,
                                   cipher_key().data()) != 0)
        return {};
    return text;
}

}  // namespace settings
