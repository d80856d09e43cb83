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

TEST(Fingerprint, PhysicalAdaptersAreChosenByHardwareNotByState)
{
    const NetInterface lo{"lo", "00:00:00:00:00:00", false};
    const NetInterface docker{"docker0", "02:42:ac:11:00:01", false};
    const NetInterface veth{"veth1a2b", "9a:3c:11:22:33:44", false};
    const NetInterface wired{"enp3s0", "00:1a:2b:3c:4d:5e", true};
    const NetInterface wired_unplugged{"enp3s0", "00:1a:2b:3c:4d:5e", true, false};
    const NetInterface wifi{"wlp2s0", "a4:5e:60:01:02:03", true};
    const NetInterface wifi_down{"wlp2s0", "a4:5e:60:01:02:03", true, false};
    const struct {
        const char* what;
        std::vector<NetInterface> interfaces;
        Macs expected;
    } cases[] = {
        {"cable and Wi-Fi up", {lo, wired, wifi}, {"00-1A-2B-3C-4D-5E", "A4-5E-60-01-02-03"}},
        {"cable unplugged",
         {lo, wired_unplugged, wifi},
         {"00-1A-2B-3C-4D-5E", "A4-5E-60-01-02-03"}},
        {"everything down",
         {lo, wired_unplugged, wifi_down},
         {"00-1A-2B-3C-4D-5E", "A4-5E-60-01-02-03"}},
        {"Wi-Fi only", {lo, wifi}, {"A4-5E-60-01-02-03"}},
        {"docker bridge and a virtual pair first",
         {docker, veth, lo, wired},
         {"00-1A-2B-3C-4D-5E"}},
        {"no network at all", {lo}, {}},
        {"no interfaces", {}, {}},
        {"name order, not creation order",
         {{"wlan0", "00:00:00:00:00:03"},
          {"eth1", "00:00:00:00:00:02"},
          {"eth0", "00:00:00:00:00:01"}},
         {"00-00-00-00-00-01", "00-00-00-00-00-02", "00-00-00-00-00-03"}},
        {"addresses that are no MAC are skipped",
         {{"eth0", "00:00:00:00:00:00"},
          {"eth1", ""},
          {"ib0", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de"},
          {"eth2", "zz:00:00:00:00:01"},
          {"eth3", "0a:0b:0c:0d:0e:0f"}},
         {"0A-0B-0C-0D-0E-0F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        testsupport::write_net_tree(dir.path() / "net", c.interfaces);
        EXPECT_EQ(platform::physical_mac_addresses((dir.path() / "net").string()), c.expected);
    }
    testsupport::TempDir empty;
    EXPECT_EQ(platform::physical_mac_addresses((empty.path() / "missing").string()), Macs{});
}

TEST(Fingerprint, PhysicalAdaptersOfThisMachineHaveWellFormedStableAddresses)
{
    std::size_t hardware = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::kSysNetRoot))
        hardware += std::filesystem::exists(entry.path() / "device") ? 1 : 0;
    const Macs macs = platform::physical_mac_addresses();
    EXPECT_LE(macs.size(), hardware);
    for (const std::string& mac : macs) {
        EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << mac;
        EXPECT_NE(mac, "00-00-00-00-00-00");
    }
    EXPECT_EQ(platform::physical_mac_addresses(), macs);
}

}  // namespace
