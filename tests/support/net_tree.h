#pragma once
// A stand-in for /sys/class/net in a temporary folder: one folder per
// interface with its address and link state, and a "device" folder for the
// ones that sit on hardware.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

struct NetInterface {
    std::string name;
    std::string address;  // as the kernel writes it, "aa:bb:cc:dd:ee:ff"
    bool hardware = true;
    bool up = true;  // link state only: the adapter is listed either way
};

inline void write_net_tree(const std::filesystem::path& root,
                           const std::vector<NetInterface>& interfaces)
{
    std::filesystem::create_directories(root);
    for (const NetInterface& net : interfaces) {
        const std::filesystem::path folder = root / net.name;
        std::filesystem::create_directories(folder);
        if (net.hardware)
            std::filesystem::create_directories(folder / "device");
        std::ofstream(folder / "address") << net.address << '\n';
        std::ofstream(folder / "operstate") << (net.up ? "up" : "down") << '\n';
        std::ofstream(folder / "carrier") << (net.up ? "1" : "0") << '\n';
    }
}

}  // namespace testsupport
