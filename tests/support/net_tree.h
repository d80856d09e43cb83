#pragma once
// A stand-in for the kernel's view of the network in a temporary folder,
// laid out as sysfs is: <root>/class/net/NAME links to the interface's
// folder under <root>/devices, whose "device" link names the hardware it
// sits on, up through the buses (subsystem links), drivers and the
// "removable" marks the kernel writes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

enum class Attach {
    Virtual,      // no hardware: loopback, bridges, virtual pairs
    Pci,          // on the main board
    Usb,          // a USB adapter or a dock's USB network chip
    Thunderbolt,  // a dock's PCIe adapter behind Thunderbolt, marked removable
    Gadget,       // this machine is the device end of a USB cable
    Bluetooth,    // a personal-area network over Bluetooth
};

struct NetInterface {
    std::string name;
    std::string address;  // as the kernel writes it, "aa:bb:cc:dd:ee:ff"
    Attach attach = Attach::Pci;
    bool up = true;            // link state only: the adapter is listed either way
    std::string assign = "0";  // addr_assign_type: 0 permanent, 1 random, 3 set
    std::string driver = {};   // the device's driver, when it matters
    std::string devtype = {};  // the uevent's DEVTYPE, when there is one
};

// Writes the tree under `root` (a fake /sys) and returns its
// class/net folder, the root network_adapters reads.
inline std::filesystem::path write_net_tree(const std::filesystem::path& root,
                                            const std::vector<NetInterface>& interfaces)
{
    namespace fs = std::filesystem;
    const fs::path net_root = root / "class" / "net";
    fs::create_directories(net_root);
    const fs::path devices = root / "devices";
    // A device folder on `bus` (a link to <root>/bus/NAME, as sysfs has).
    const auto device = [&root](const fs::path& folder, const std::string& bus) {
        fs::create_directories(folder);
        if (!bus.empty() && !fs::exists(folder / "subsystem")) {
            fs::create_directories(root / "bus" / bus);
            fs::create_directory_symlink(root / "bus" / bus, folder / "subsystem");
        }
        return folder;
    };
    int slot = 0;
    for (const NetInterface& net : interfaces) {
        ++slot;
        char pci_slot[32];
        std::snprintf(pci_slot, sizeof pci_slot, "0000:00:%02x.0", slot);
        const std::string n = std::to_string(slot);
        fs::path hardware;
        std::string bus;
        switch (net.attach) {
        case Attach::Virtual: break;
        case Attach::Pci:
            hardware = device(devices / "pci0000:00" / pci_slot, "pci");
            bus = "pci";
            break;
        case Attach::Usb: {
            const fs::path controller = device(devices / "pci0000:00" / "0000:00:14.0", "pci");
            const fs::path hub = device(controller / "usb1", "usb");
            const fs::path plugged = device(hub / ("1-" + n), "usb");
            std::ofstream(plugged / "removable") << "removable\n";
            hardware = device(plugged / ("1-" + n + ":1.0"), "usb");
            bus = "usb";
            break;
        }
        case Attach::Thunderbolt: {
            const fs::path port = device(devices / "pci0000:00" / "0000:00:07.0", "pci");
            hardware = device(port / ("0000:2" + n + ":00.0"), "pci");
            std::ofstream(hardware / "removable") << "removable\n";
            bus = "pci";
            break;
        }
        case Attach::Gadget:
            hardware = device(devices / "platform" / "soc" / "20980000.usb" / ("gadget." + n), "");
            break;
        case Attach::Bluetooth: {
            const fs::path controller = device(devices / "pci0000:00" / "0000:00:14.0", "pci");
            hardware = device(controller / ("hci" + n), "bluetooth");
            bus = "bluetooth";
            break;
        }
        }
        const fs::path folder =
            (hardware.empty() ? devices / "virtual" : hardware) / "net" / net.name;
        fs::create_directories(folder);
        fs::create_directory_symlink(folder, net_root / net.name);
        if (!hardware.empty()) {
            fs::create_directory_symlink(hardware, folder / "device");
            if (!net.driver.empty() && !bus.empty()) {
                const fs::path driver = root / "bus" / bus / "drivers" / net.driver;
                fs::create_directories(driver);
                if (!fs::exists(hardware / "driver"))
                    fs::create_directory_symlink(driver, hardware / "driver");
            }
        }
        std::ofstream(folder / "address") << net.address << '\n';
        std::ofstream(folder / "addr_assign_type") << net.assign << '\n';
        std::ofstream(folder / "operstate") << (net.up ? "up" : "down") << '\n';
        std::ofstream(folder / "carrier") << (net.up ? "1" : "0") << '\n';
        std::ofstream uevent(folder / "uevent");
        if (!net.devtype.empty())
            uevent << "DEVTYPE=" << net.devtype << '\n';
        uevent << "INTERFACE=" << net.name << '\n';
    }
    return net_root;
}

}  // namespace testsupport
