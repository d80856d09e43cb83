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

// The first word of a small sysfs file; empty when there is none.
std::string first_word(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// The last part of where a sysfs link points ("usb" for .../bus/usb).
std::string link_name(const std::filesystem::path& link)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// The uevent's DEVTYPE of an interface ("wlan", "wwan", "bluetooth", ...).
std::string device_type(const std::filesystem::path& folder)
{
    std::ifstream in(folder / "uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DEVTYPE=", 0) == 0)
            return line.substr(8);
    return {};
}

// Whether the adapter can leave the machine: it, or a device it hangs from,
// sits on a bus for things plugged in or is marked removable (a dock's
// PCIe adapter behind Thunderbolt), or the machine is the gadget end of a
// USB cable. A phone's tethering drivers are named as well, whatever bus
// they came on.
bool removable(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    static const std::set<std::string> plugged_buses = {"usb", "thunderbolt", "bluetooth", "udc"};
    static const std::set<std::string> tethering_drivers = {
        "rndis_host", "cdc_ether", "cdc_ncm",       "cdc_eem", "cdc_subset",
        "cdc_mbim",   "ipheth",    "qmi_wwan",      "g_ether", "usb_f_rndis",
        "usb_f_ecm",  "usb_f_ncm", "huawei_cdc_ncm"};
    static const std::set<std::string> detached_types = {"wwan", "bluetooth", "gadget"};
    if (detached_types.count(device_type(folder)) ||
        tethering_drivers.count(link_name(folder / "device" / "driver")))
        return true;
    std::error_code error;
    fs::path device = fs::canonical(folder / "device", error);
    if (error)
        return false;
    for (int depth = 0; depth < 64 && device.has_relative_path(); ++depth) {
        const std::string name = device.filename().string();
        if (name == "devices")
            break;
        if (plugged_buses.count(link_name(device / "subsystem")) ||
            first_word(device / "removable") == "removable" || name.rfind("gadget", 0) == 0)
            return true;
        device = device.parent_path();
    }
    return false;
}

}  // namespace

std::vector<NetworkAdapter> network_adapters(const std::string& net_root,
                                             const PermanentMacReader& permanent)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(net_root, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());

    const bool real_interfaces = net_root == kSysNetRoot;
    std::vector<NetworkAdapter> adapters;
    for (const std::string& name : names) {
        const fs::path folder = fs::path(net_root) / name;
        if (!fs::exists(folder / "device", error))
            continue;
        std::optional<Mac> mac;
        if (permanent)
            mac = parse_mac(permanent(name));
        else if (real_interfaces)
            mac = permanent_mac(name);
        // 0: the address came with the hardware; 1 random, 2 stolen, 3 set
        // by a program: not this adapter's own, it may differ at the next
        // boot. Kernels too old to tell have only the first kind.
        const std::string assigned = first_word(folder / "addr_assign_type");
        if (!mac && (assigned.empty() || assigned == "0"))
            mac = parse_mac(first_word(folder / "address"));
        if (mac && !all_zero(*mac))
            adapters.push_back({name, mac_text(mac->data()), !removable(folder)});
    }
    return adapters;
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
