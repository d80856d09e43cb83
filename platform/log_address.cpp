// Addresses as the log writes them.

#include "platform/log.h"

namespace platform {

std::string address_for_log(std::string_view address)
{
    address = address.substr(0, address.find_first_of("?#"));
    const std::size_t scheme = address.find("://");
    const std::size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t path = address.find('/', host);
    const std::size_t at = address.substr(0, path).rfind('@');
    if (at == std::string_view::npos || at < host)
        return std::string(address);
    return std::string(address.substr(0, host)) + std::string(address.substr(at + 1));
}

}  // namespace platform
