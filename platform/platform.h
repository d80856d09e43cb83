#pragma once
// The small operating-system layer: fingerprint sources, the per-user key
// store, processes, the private temporary folder, starting programs.
// No Qt here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// CPUID leaf 1 as 16 upper-case hex digits (EDX then EAX); empty when unknown.
std::string processor_id();
// MAC of the first non-loopback interface that has an address, upper-case,
// bytes joined by "-"; empty when none. It depends on which network is up,
// so the fingerprint no longer uses it; config.ini files written before
// still carry it.
std::string first_mac_address();

// The network interfaces of this machine as the kernel lists them.
inline constexpr const char* kSysNetRoot = "/sys/class/net";

// A network adapter on hardware: an interface with a device under
// <net_root>/NAME/device. Loopback, bridges, tunnels and virtual pairs have
// none and are never listed.
struct NetworkAdapter {
    std::string name;
    std::string mac;  // upper-case, bytes joined by "-"
    // Part of the machine: not on a USB, Thunderbolt or Bluetooth bus, not a
    // USB gadget or a phone's tethering, not marked removable by the kernel.
    bool built_in = false;
};
// The adapter's permanent address ("aa:bb:cc:dd:ee:ff"), empty when unknown.
using PermanentMacReader = std::function<std::string(const std::string& name)>;
// The adapters with a stable address, in the order of their names and
// whatever their link state. An address counts when it is the permanent
// one (`permanent`, by default the driver's own on the real root and none
// on another), or when the kernel says the current one came with the
// hardware (addr_assign_type 0); adapters that draw random or user-set
// addresses are left out without a permanent one, as are addresses that
// are no six-byte MAC or all zeros.
std::vector<NetworkAdapter> network_adapters(const std::string& net_root = kSysNetRoot,
                                             const PermanentMacReader& permanent = {});

// $XDG_CONFIG_HOME/varnel, default ~/.config/varnel (not created here).
std::string user_config_dir();

// Per-user 32-bit values by name, kept in user_config_dir()/keys.ini.
class KeyStore {
public:
    explicit KeyStore(std::string config_dir = user_config_dir());
    std::optional<std::uint32_t> read(const std::string& name) const;
    bool write(const std::string& name, std::uint32_t value);

private:
    std::string m_file;
};

struct ProcessInfo {
    int pid = 0;
    std::string exe_name;  // file name of the executable, no folder
};
std::vector<ProcessInfo> running_processes();
// Terminates (SIGTERM) the first process, other than this one, whose
// executable name equals `name` ignoring ASCII case. True when one was
// signalled.
bool terminate_process_named(const std::string& name);

// $XDG_STATE_HOME/varnel, default ~/.local/state/varnel (not created here).
std::string user_state_dir();

// A folder only this user may use, or why there is none. Never a stand-in
// elsewhere: a caller without its folder fails, so that another local user
// who made the name first cannot turn a lock or a journal off.
struct PrivateDir {
    std::string path;   // set when the folder is usable
    std::string error;  // otherwise what is wrong with it
    explicit operator bool() const { return !path.empty(); }
};

// Makes `path` (and any missing parent, 0700) and checks it with lstat: a
// real folder, not a link, owned by this user; group and other access are
// taken away. Refuses a relative path.
PrivateDir ensure_private_dir(const std::string& path);

// user_state_dir(), or a `sub` folder inside it, made private: the
// updater's lock, journal and state, the logs.
PrivateDir private_state_dir(const std::string& sub = {});

// For sockets: $XDG_RUNTIME_DIR/varnel when the login manager set
// $XDG_RUNTIME_DIR up (absolute, ours, closed to others), else
// private_state_dir("run").
PrivateDir private_runtime_dir();

// Starts `program` (a path, or a name looked up in $PATH) with `args` in a
// new session, without a shell; it is reaped when it ends, so it never
// lingers as a zombie. False when it could not be started.
bool start_detached(const std::string& program, const std::vector<std::string>& args);

// Directory of the running executable, no trailing "/"; empty when it
// cannot be told (never the current folder in its place).
std::string executable_dir();

// The whole of a regular file; nothing when it is absent or unreadable.
std::optional<std::string> read_file(const std::string& path);
// Replaces a file's content through a temporary file beside it and a rename,
// so readers see the old or the new content, never a mix. Writes through a
// symbolic link, keeps the file's permissions, and refuses a file it may not
// write. False when anything failed (the old file is then untouched).
bool replace_file(const std::string& path, const std::string& bytes);
// Whether replace_file may replace (or create) `path`: the file, when there
// is one, is a regular file open to our writing, and its folder lets us
// make the temporary file beside it.
bool can_replace_file(const std::string& path);

}  // namespace platform
