// The machine fingerprint, the machine check and the writes behind the
// sign-in form.

#include "client/settings/credentials.h"

#include "platform/platform.h"
#include "text/charset.h"
#include "text/cut.h"

#include <algorithm>

namespace settings {

namespace {

// Section names and the yes/no words are UTF-8 here; ConfigFile writes them to disk as GBK.
const char* const kUserSection = "用户信息";
const char* const kLoginSection = "登录设置";
const char* const kYes = "是";
const char* const kNo = "否";

// The last `count` GBK bytes of `text`, never starting inside a character.
std::string last_gbk_bytes(const std::string& text, std::size_t count)
{
    // GBK lead bytes can only be recognised from the start, so the walk begins at the front and
    // steps over whole characters. "版本 1.2.3" is 10 GBK bytes; asking for 6 steps over 版 and 本 and
    // leaves " 1.2.3". The result may be shorter than `count` when a character straddles the cut.
    const std::string gbk = text::utf8_to_gbk(text);
    // Short texts come back as the original UTF-8, with no round trip through GBK.
    if (gbk.size() <= count)
        return text;
    std::size_t at = 0;
    while (gbk.size() - at > count) {
        const auto b = static_cast<unsigned char>(gbk[at]);
        std::size_t len = 1;
        if (b >= 0x81 && b <= 0xFE && at + 1 < gbk.size()) {
            const auto b1 = static_cast<unsigned char>(gbk[at + 1]);
            // A second byte from 0x30 to 0x39 marks a four-byte GB18030 character.
            len = (b1 >= 0x30 && b1 <= 0x39) ? 4 : 2;
        }
        at += len;
    }
    return text::gbk_to_utf8(std::string_view(gbk).substr(at));
}

MachineFingerprints fingerprints_of(const FingerprintSource& source)
{
    // An empty source falls back to reading this machine.
    return source ? source() : machine_fingerprints();
}

}  // namespace

MachineFingerprints machine_fingerprints(const std::string& net_root,
                                         const platform::PermanentMacReader& permanent)
{
    const std::string processor = platform::processor_id();
    MachineFingerprints fingerprints;
    bool first = true;
    for (const platform::NetworkAdapter& adapter :
         platform::network_adapters(net_root, permanent)) {
        // Removable adapters take part only in the earlier rules' forms. Among built-in adapters,
        // the first becomes canonical and the rest are also accepted.
        if (!adapter.built_in) {
            fingerprints.earlier.push_back(processor + adapter.mac);
        } else if (first) {
            fingerprints.canonical = processor + adapter.mac;
            first = false;
        } else {
            fingerprints.also_accepted.push_back(processor + adapter.mac);
        }
    }
    // The processor id on its own is canonical only when no built-in adapter exists; otherwise it
    // is kept as an earlier form.
    if (first)
        fingerprints.canonical = processor;
    else
        fingerprints.earlier.push_back(processor);
    fingerprints.earlier.push_back(processor + platform::first_mac_address());
    return fingerprints;
}

std::string machine_fingerprint()
{
    return machine_fingerprints().canonical;
}

Match match_fingerprint(const std::string& stored, const MachineFingerprints& here)
{
    // Checked before the empty test, so an empty stored text matches when the canonical
    // fingerprint is itself empty.
    if (stored == here.canonical)
        return Match::Current;
    // An empty text proves nothing: it is what a missing "LLL" reads as.
    if (stored.empty())
        return Match::None;
    const auto holds = [&stored](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), stored) != list.end();
    };
    if (holds(here.also_accepted))
        return Match::Current;
    return holds(here.earlier) ? Match::Earlier : Match::None;
}

bool machine_check(ConfigFile& config, const FingerprintSource& fingerprints)
{
    const ConfigFile::Access access = config.access();
    // A file that is there but cannot be read or replaced is kept rather than judged foreign. An
    // absent file reads as an empty LLL, so it returns true unless the canonical fingerprint is
    // empty.
    if (access == ConfigFile::Access::Unreadable || access == ConfigFile::Access::Unwritable)
        return false;
    const std::string stored = decipher(config.read(kUserSection, "LLL"));
    const MachineFingerprints here = fingerprints_of(fingerprints);
    switch (match_fingerprint(stored, here)) {
    case Match::Current: return false;
    // Upgrades an earlier rule's value to the canonical one; a failed write is ignored.
    case Match::Earlier: config.write(kUserSection, "LLL", encipher(here.canonical)); return false;
    case Match::None: break;
    }
    // The whole file goes, including the remembered user name and password.
    config.remove();
    return true;
}

void store_credentials(ConfigFile& config, const std::string& user_name_box,
                       const std::string& password_box, const std::string& version_caption,
                       const FingerprintSource& fingerprints)
{
    config.write(kUserSection, "用户名", text::trim(user_name_box));
    // version is stored in the ASCII section "config", after the GBK byte cut and a trim.
    config.write("config", "version", text::trim(last_gbk_bytes(version_caption, 6)));
    config.write(kUserSection, "密码", encipher(text::trim(password_box)));
    // LLL is written last, after the other sign-in values.
    config.write(kUserSection, "LLL", encipher(fingerprints_of(fingerprints).canonical));
}

void remember_password_clicked(ConfigFile& config, bool now_ticked)
{
    config.write(kLoginSection, "记住密码", now_ticked ? kYes : kNo);
}

void auto_login_clicked(ConfigFile& config, bool now_ticked)
{
    if (now_ticked) {
        config.write(kLoginSection, "自动登录", kYes);
        // Ticking auto sign-in also ticks remember-password.
        config.write(kLoginSection, "记住密码", kYes);
        return;
    }
    config.write(kLoginSection, "自动登录", kNo);
    // Clearing it writes 记住密码=否 through the same path as that box.
    remember_password_clicked(config, false);
}

RestoredForm restore_form(const ConfigFile& config)
{
    RestoredForm form;
    // Only 记住密码 is trimmed before the comparison; 自动登录 must match exactly.
    form.remember = text::trim(config.read(kLoginSection, "记住密码")) == kYes;
    form.auto_login = config.read(kLoginSection, "自动登录") == kYes;
    if (form.remember) {
        form.user_name = config.read(kUserSection, "用户名");
        // A missing or damaged 密码 deciphers to empty.
        form.password = decipher(config.read(kUserSection, "密码"));
    }
    return form;
}

}  // namespace settings
