#include "simulator/package_signer.h"

#include <sodium.h>

namespace sim {

std::optional<std::string> secret_key_from_text(std::string_view text)
{
    std::string_view key_line;
    int lines = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        key_line = line;
        ++lines;
    }
    std::string key(crypto_sign_SECRETKEYBYTES, '\0');
    std::size_t length = 0;
    if (lines != 1 || sodium_init() < 0 ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), key_line.data(),
                          key_line.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size())
        return std::nullopt;
    return key;
}

std::string signature_text(const std::string& secret_key, std::string_view bytes)
{
    if (secret_key.size() != crypto_sign_SECRETKEYBYTES || sodium_init() < 0)
        return {};
    unsigned char signature[crypto_sign_BYTES];
    if (crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             reinterpret_cast<const unsigned char*>(secret_key.data())) != 0)
        return {};
    char text[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, signature, sizeof signature,
                      sodium_base64_VARIANT_ORIGINAL);
    return std::string(text) + "\n";
}

}  // namespace sim
