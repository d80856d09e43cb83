// Fingerprint sources checked against what the kernel reports.

#include "platform/platform.h"
#include "support/net_tree.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::NetInterface;
using Macs = std::vector<std::string>;

// The first value of a "name : value" line of /proc/cpuinfo, or -1.
long cpuinfo_number(const std::string& name)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key == name)
            return std::stol(line.substr(colon + 1));
    }
    return -1;
}

TEST(Fingerprint, ProcessorIdIsCpuidLeafOneEdxThenEax)
{
#if defined(__x86_64__) || defined(__i386__)
    const std::string id = platform::processor_id();
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{16}"))) << id;
    const unsigned long edx = std::stoul(id.substr(0, 8), nullptr, 16);
    const unsigned long eax = std::stoul(id.substr(8), nullptr, 16);
    EXPECT_TRUE(edx & 1u) << "every x86 processor reports its FPU in EDX bit 0";

    // The signature in EAX decodes to the family, model and stepping the
    // kernel shows.
    const unsigned long base_family = (eax >> 8) & 0xF;
    const unsigned long family =
        base_family == 0xF ? base_family + ((eax >> 20) & 0xFF) : base_family;
    unsigned long model = (eax >> 4) & 0xF;
    if (base_family == 0x6 || base_family == 0xF)
        model |= ((eax >> 16) & 0xF) << 4;
    if (cpuinfo_number("cpu family") >= 0) {
        EXPECT_EQ(static_cast<long>(family), cpuinfo_number("cpu family"));
        EXPECT_EQ(static_cast<long>(model), cpuinfo_number("model"));
        EXPECT_EQ(static_cast<long>(eax & 0xF), cpuinfo_number("stepping"));
    }
#else
    EXPECT_EQ(platform::processor_id(), "");
#endif
}

TEST(Fingerprint, MacIsANonLoopbackInterfacesAddressInUpperCaseWithDashes)
{
    std::set<std::string> known;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        if (entry.path().filename() == "lo")
            continue;
        std::ifstream in(entry.path() / "address");
        std::string address;
        in >> address;
        for (char& c : address)
            c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        known.insert(address);
    }
    const std::string mac = platform::first_mac_address();
    if (mac.empty())
        GTEST_SKIP() << "no non-loopback interface with an address here";
    EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << mac;
    EXPECT_NE(mac, "00-00-00-00-00-00");
    EXPECT_TRUE(known.count(mac)) << mac;
    EXPECT_EQ(platform::first_mac_address(), mac);  // stable between calls
}

std::vector<std::string> described(const std::vector<platform::NetworkAdapter>& adapters)
{
    std::vector<std::string> lines;
    for (const platform::NetworkAdapter& adapter : adapters)
        lines.push_back(adapter.name + " " + adapter.mac + (adapter.built_in ? " built-in" : ""));
    return lines;
}

TEST(Fingerprint, AdaptersAreChosenByHardwareAndStableAddressNotByState)
{
    using testsupport::Attach;
    const NetInterface lo{"lo", "00:00:00:00:00:00", Attach::Virtual};
    const NetInterface docker{"docker0", "02:42:ac:11:00:01", Attach::Virtual};
    const NetInterface veth{"veth1a2b", "9a:3c:11:22:33:44", Attach::Virtual};
    const NetInterface wired{"enp3s0", "00:1a:2b:3c:4d:5e"};
    const NetInterface wired_unplugged{"enp3s0", "00:1a:2b:3c:4d:5e", Attach::Pci, false};
    const NetInterface wifi{"wlp2s0", "a4:5e:60:01:02:03", Attach::Pci, true,
                            "0",      "iwlwifi",           "wlan"};
    const NetInterface wifi_down{"wlp2s0", "a4:5e:60:01:02:03", Attach::Pci, false};
    const NetInterface dock{
        "enx00e04c680001", "00:e0:4c:68:00:01", Attach::Usb, true, "0", "r8152"};
    const NetInterface dock_pcie{"enp33s0", "00:e0:4c:68:00:02", Attach::Thunderbolt};
    const NetInterface phone{"usb0", "7a:11:22:33:44:55", Attach::Usb, true, "0", "rndis_host"};
    const NetInterface gadget{"usb0", "6e:11:22:33:44:55", Attach::Gadget, true, "0", "g_ether"};
    const NetInterface pan{"bnep0", "5c:f3:70:01:02:03", Attach::Bluetooth, true, "0",
                           "",      "bluetooth"};
    const NetInterface modem{"wwan0", "0c:5b:8f:27:9a:64", Attach::Pci, true, "0", "", "wwan"};
    const struct {
        const char* what;
        std::vector<NetInterface> interfaces;
        Macs expected;
    } cases[] = {
        {"cable and Wi-Fi up",
         {lo, wired, wifi},
         {"enp3s0 00-1A-2B-3C-4D-5E built-in", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"cable unplugged",
         {lo, wired_unplugged, wifi},
         {"enp3s0 00-1A-2B-3C-4D-5E built-in", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"everything down",
         {lo, wired_unplugged, wifi_down},
         {"enp3s0 00-1A-2B-3C-4D-5E built-in", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"docker bridge and a virtual pair first",
         {docker, veth, lo, wired},
         {"enp3s0 00-1A-2B-3C-4D-5E built-in"}},
        {"a dock's USB adapter sorts first",
         {dock, wifi},
         {"enx00e04c680001 00-E0-4C-68-00-01", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"a dock's PCIe adapter behind Thunderbolt",
         {dock_pcie, wifi},
         {"enp33s0 00-E0-4C-68-00-02", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"a phone's tethering",
         {phone, wifi},
         {"usb0 7A-11-22-33-44-55", "wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"the gadget end of a cable", {gadget}, {"usb0 6E-11-22-33-44-55"}},
        {"Bluetooth and a mobile modem",
         {pan, modem, wired},
         {"bnep0 5C-F3-70-01-02-03", "enp3s0 00-1A-2B-3C-4D-5E built-in",
          "wwan0 0C-5B-8F-27-9A-64"}},
        {"random and program-set addresses are left out",
         {{"enp3s0", "0a:11:22:33:44:55", Attach::Pci, true, "1"},
          {"enp4s0", "0a:11:22:33:44:56", Attach::Pci, true, "3"},
          {"enp5s0", "0a:11:22:33:44:57", Attach::Pci, true, "2"},
          {"wlp2s0", "a4:5e:60:01:02:03"}},
         {"wlp2s0 A4-5E-60-01-02-03 built-in"}},
        {"a container without adapters", {lo}, {}},
        {"a container with a virtual pair only", {lo, veth}, {}},
        {"no interfaces", {}, {}},
        {"name order, not creation order",
         {{"wlan0", "00:00:00:00:00:03"},
          {"eth1", "00:00:00:00:00:02"},
          {"eth0", "00:00:00:00:00:01"}},
         {"eth0 00-00-00-00-00-01 built-in", "eth1 00-00-00-00-00-02 built-in",
          "wlan0 00-00-00-00-00-03 built-in"}},
        {"addresses that are no MAC are skipped",
         {{"eth0", "00:00:00:00:00:00"},
          {"eth1", ""},
          {"ib0", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de"},
          {"eth2", "zz:00:00:00:00:01"},
          {"eth3", "0a:0b:0c:0d:0e:0f"}},
         {"eth3 0A-0B-0C-0D-0E-0F built-in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const auto net = testsupport::write_net_tree(dir.path(), c.interfaces);
        EXPECT_EQ(described(platform::network_adapters(net.string())), c.expected);
    }
    testsupport::TempDir empty;
    EXPECT_TRUE(platform::network_adapters((empty.path() / "missing").string()).empty());
}

TEST(Fingerprint, APermanentAddressStandsForARandomOrChangedOne)
{
    using testsupport::Attach;
    testsupport::TempDir dir;
    const auto net = testsupport::write_net_tree(
        dir.path(), {{"enp3s0", "0a:11:22:33:44:55", Attach::Pci, true, "3"},
                     {"wlp2s0", "da:11:22:33:44:56", Attach::Pci, true, "1"},
                     {"wlp3s0", "da:11:22:33:44:57", Attach::Pci, true, "1"}});
    const auto permanent = [](const std::string& name) -> std::string {
        if (name == "enp3s0")
            return "00:1a:2b:3c:4d:5e";
        return name == "wlp2s0" ? "a4:5e:60:01:02:03" : "";
    };
    EXPECT_EQ(described(platform::network_adapters(net.string(), permanent)),
              (Macs{"enp3s0 00-1A-2B-3C-4D-5E built-in", "wlp2s0 A4-5E-60-01-02-03 built-in"}));
}

TEST(Fingerprint, AdaptersOfThisMachineHaveWellFormedStableAddresses)
{
    std::size_t hardware = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::kSysNetRoot))
        hardware += std::filesystem::exists(entry.path() / "device") ? 1 : 0;
    const auto adapters = platform::network_adapters();
    EXPECT_LE(adapters.size(), hardware);
    for (const platform::NetworkAdapter& adapter : adapters) {
        EXPECT_TRUE(std::regex_match(adapter.mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}")))
            << adapter.mac;
        EXPECT_NE(adapter.mac, "00-00-00-00-00-00");
    }
    EXPECT_EQ(described(platform::network_adapters()), described(adapters));
}

}  // namespace
