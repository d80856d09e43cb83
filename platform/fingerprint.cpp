// Machine fingerprint sources: the processor signature and the MACs of the
// network adapters.

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

std::string processor_id()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return {};
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
    return text;
#else
    return {};
#endif
}

namespace {

using Mac = std::array<unsigned char, 6>;

std::string mac_text(const unsigned char* bytes)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return text;
}

bool all_zero(const Mac& mac)
{
    return std::all_of(mac.begin(), mac.end(), [](unsigned char b) { return b == 0; });
}

// "aa:bb:cc:dd:ee:ff" as six bytes; nothing for any other text (longer
// hardware addresses included).
std::optional<Mac> parse_mac(const std::string& text)
{
    Mac mac{};
    unsigned values[6] = {};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2],
                    &values[3], &values[4], &values[5], &tail) != 6 ||
        text.size() != 17)
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        mac[static_cast<std::size_t>(i)] = static_cast<unsigned char>(values[i]);
    return mac;
}

// The address the adapter was made with, when its driver reports one; a
// user or a network manager may have set the current address to another.
std::optional<Mac> permanent_mac(const std::string& name)
{
    if (name.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    constexpr unsigned kRoom = 32;  // the kernel's longest hardware address
    alignas(ethtool_perm_addr) unsigned char buffer[sizeof(ethtool_perm_addr) + kRoom] = {};
    auto* request = reinterpret_cast<ethtool_perm_addr*>(buffer);
    request->cmd = ETHTOOL_GPERMADDR;
    request->size = kRoom;
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, name.c_str(), name.size());
    ifr.ifr_data = reinterpret_cast<char*>(buffer);
    const bool ok = ::ioctl(fd, SIOCETHTOOL, &ifr) == 0;
    ::close(fd);
    if (!ok || request->size != 6)
        return std::nullopt;
    Mac mac{};
    std::memcpy(mac.data(), buffer + sizeof(ethtool_perm_addr), mac.size());
    if (all_zero(mac))
        return std::nullopt;
    return mac;
}

}  // namespace

std::vector<std::string> physical_mac_addresses(const std::string& net_root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(net_root, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());

    const bool real_interfaces = net_root == kSysNetRoot;
    std::vector<std::string> macs;
    for (const std::string& name : names) {
        const fs::path folder = fs::path(net_root) / name;
        if (!fs::exists(folder / "device", error))
            continue;
        std::optional<Mac> mac = real_interfaces ? permanent_mac(name) : std::nullopt;
        if (!mac) {
            std::ifstream in(folder / "address");
            std::string text;
            in >> text;
            mac = parse_mac(text);
        }
        if (mac && !all_zero(*mac))
            macs.push_back(mac_text(mac->data()));
    }
    return macs;
}

std::string first_mac_address()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // Interfaces that carry an IP address, by name.
    std::set<std::string> with_address;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = it->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
            with_address.insert(it->ifa_name);
    }
    // The hardware entries come in interface order; take the first match.
    unsigned best_index = 0;
    std::string best;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET ||
            !with_address.count(it->ifa_name))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen != 6)
            continue;
        Mac mac{};
        std::copy_n(ll->sll_addr, mac.size(), mac.begin());
        if (all_zero(mac))
            continue;
        const unsigned index = static_cast<unsigned>(ll->sll_ifindex);
        if (!best.empty() && index >= best_index)
            continue;
        best = mac_text(mac.data());
        best_index = index;
    }
    ::freeifaddrs(list);
    return best;
}

}  // namespace platform
