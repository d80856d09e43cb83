#pragma once
// Stored credentials, the machine fingerprint and the machine check.

#include "client/settings/config_file.h"
#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace settings {

// Enciphered value as INI-safe text (base64 of a libsodium secret box keyed
// from the GBK bytes of "青松"); decipher gives empty for anything invalid.
std::string encipher(const std::string& text);
std::string decipher(const std::string& value);

// Fingerprints are the processor identifier followed by a MAC text ("-"
// separated); either part may be empty. Only adapters built into the
// machine count, so a dock, a USB adapter or a phone's tethering neither
// makes nor breaks one. The canonical fingerprint takes the first built-in
// adapter by name, or none when the machine has no built-in adapter; a
// stored fingerprint with any other built-in adapter present is this
// machine's as well. `earlier` holds what older rules wrote on this
// machine: with the first adapter that had an address, with a removable
// adapter present now, or the processor alone (written while no built-in
// adapter was there).
struct MachineFingerprints {
    std::string canonical;
    std::vector<std::string> also_accepted;
    std::vector<std::string> earlier;
};
using FingerprintSource = std::function<MachineFingerprints()>;
// The adapters are read from `net_root` (the kernel's list by default),
// with their permanent addresses from `permanent` (see
// platform::network_adapters).
MachineFingerprints machine_fingerprints(const std::string& net_root = platform::kSysNetRoot,
                                         const platform::PermanentMacReader& permanent = {});
inline MachineFingerprints default_fingerprints()
{
    return machine_fingerprints();
}
// The canonical fingerprint of this machine.
std::string machine_fingerprint();

enum class Match { None, Current, Earlier };
// How `stored` (a deciphered "LLL") matches this machine: the canonical
// fingerprint or another built-in adapter's (Current), or an earlier
// rule's (Earlier). An empty text matches only an empty canonical one.
Match match_fingerprint(const std::string& stored, const MachineFingerprints& here);
// Whether `stored` was written on this machine, by any rule.
inline bool written_here(const std::string& stored, const MachineFingerprints& here)
{
    return match_fingerprint(stored, here) != Match::None;
}

// Deletes config.ini when "用户信息"/"LLL" deciphers to none of this
// machine's fingerprints; an earlier rule's value is rewritten to the
// canonical one, any other match is left as it is. A file that cannot be
// read or written is left alone. Returns true when the file was judged
// foreign (deleted).
bool machine_check(ConfigFile& config,
                   const FingerprintSource& fingerprints = default_fingerprints);

// After a successful sign-in, in this order: 用户名, config/version (the
// last six bytes of the version caption, trimmed), 密码, LLL.
void store_credentials(ConfigFile& config, const std::string& user_name_box,
                       const std::string& password_box, const std::string& version_caption,
                       const FingerprintSource& fingerprints = default_fingerprints);

// The writes behind the two sign-in option boxes.
void remember_password_clicked(ConfigFile& config, bool now_ticked);
// now ticked: 自动登录=是, 记住密码=是; cleared: 自动登录=否, 记住密码=否.
void auto_login_clicked(ConfigFile& config, bool now_ticked);

struct RestoredForm {
    bool remember = false;    // "记住密码" trimmed == "是"
    bool auto_login = false;  // "自动登录" untrimmed == "是"
    std::string user_name;    // filled only when remember
    std::string password;     // deciphered, only when remember
};
RestoredForm restore_form(const ConfigFile& config);

}  // namespace settings
