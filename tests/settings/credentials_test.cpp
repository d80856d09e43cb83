// The cipher, the machine check and the writes behind the sign-in form.

#include "client/settings/credentials.h"
#include "platform/platform.h"
#include "support/net_tree.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns a source that yields the same canonical fingerprint, also-accepted list and earlier-rule
// list on every call, so the checks below do not depend on this machine's hardware. The lambda
// captures copies, so it outlives the arguments.
settings::FingerprintSource fixed(const std::string& text, std::vector<std::string> others = {},
                                  std::vector<std::string> earlier = {})
{
    return [text, others, earlier] { return settings::MachineFingerprints{text, others, earlier}; };
}

TEST(Cipher, RoundTripsAnyTextAsIniSafeBase64)
{
    const std::string cases[] = {
        "",
        "secret",
        "中文密码",
        "  blanks at both ends  ",
        std::string("nul\0inside", 10),
        "line\r\nbreak",
        std::string(5000, 'x'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string value = settings::encipher(text);
        // Only base64 characters come out, so even text with NUL or line breaks becomes a value
        // the config file accepts.
        EXPECT_EQ(value.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(settings::decipher(value), text);
        // A fresh nonce each time: equal texts do not give equal values.
        EXPECT_NE(settings::encipher(text), value);
    }
}

TEST(Cipher, AnythingButCipherTextDeciphersToEmpty)
{
    const std::string good = settings::encipher("password");
    std::string flipped = good;
    // Swapping 'A' and 'B' always changes character 30, so the tampered text differs from a
    // genuine one by a single character.
    flipped[30] = flipped[30] == 'A' ? 'B' : 'A';
    std::mt19937 random(3);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // Beyond plain junk, the cases cut one 4-character base64 group off a genuine value, append
    // one, prefix a blank, and give 1 MiB of 'A'. Each must decipher to empty rather than to
    // partial text.
    const std::string cases[] = {
        "",
        "password",
        "!!!!",
        "AAAA",
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        flipped,
        good.substr(0, good.size() - 4),
        good + "AAAA",
        " " + good,
        noise,
        std::string(1 << 20, 'A'),
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value.substr(0, 40));
        EXPECT_EQ(settings::decipher(value), "");
    }
}

class CredentialsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    settings::ConfigFile config{dir.str()};
};

TEST_F(CredentialsTest, StoringWritesTheFourKeysInOrder)
{
    // The user name and password are stored with their surrounding blanks and tabs trimmed. The
    // version comes from the caption, and the machine fingerprint comes from the fixed source.
    settings::store_credentials(config, "  zhang san ", " pass word\t", "主程序版本：V3.0.6",
                                fixed("0F8BFBFF000906EA00-1A-2B-3C-4D-5E"));
    EXPECT_EQ(config.read("用户信息", "用户名"), "zhang san");
    EXPECT_EQ(config.read("config", "version"), "V3.0.6");
    EXPECT_EQ(settings::decipher(config.read("用户信息", "密码")), "pass word");
    EXPECT_EQ(settings::decipher(config.read("用户信息", "LLL")),
              "0F8BFBFF000906EA00-1A-2B-3C-4D-5E");

    const std::string file = platform::read_file(config.path()).value_or("");
    // The keys are searched as raw GBK bytes after a line break, so each match is the start of a
    // key line.
    const std::size_t user = file.find("\n\xD3\xC3\xBB\xA7\xC3\xFB=");  // 用户名
    const std::size_t password = file.find("\n\xC3\xDC\xC2\xEB=");      // 密码
    const std::size_t lll = file.find("\nLLL=");
    ASSERT_NE(user, std::string::npos);
    // Comparing the offsets proves the write order: user name, then password, then LLL.
    EXPECT_LT(user, password);
    EXPECT_LT(password, lll);
    EXPECT_NE(file.find("[config]\nversion=V3.0.6\n"), std::string::npos);
}

TEST_F(CredentialsTest, VersionIsTheCaptionsLastSixGbkBytes)
{
    // The version is the caption's last six GBK bytes, trimmed of blanks. "版本 V3.0.10" ends in the
    // six bytes "3.0.10", so the "V" is dropped. "版本：  3.1 " ends in "  3.1 ", which trims to
    // "3.1". "中文版" is itself six GBK bytes. Captions of six bytes or fewer are taken whole.
    const struct {
        std::string caption;
        std::string version;
    } cases[] = {
        {"主程序版本：V3.0.6", "V3.0.6"},
        {"V1.2", "V1.2"},
        {"版本 V3.0.10", "3.0.10"},
        {"版本：  3.1 ", "3.1"},
        {"主程序版本：中文版", "中文版"},
        {"主程序版本：a中文版", "中文版"},  // never half a character
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        settings::store_credentials(config, "u", "p", c.caption, fixed("id"));
        EXPECT_EQ(config.read("config", "version"), c.version);
    }
}

TEST_F(CredentialsTest, MachineCheckDeletesFilesOfOtherMachines)
{
    // A fingerprint is the processor id followed by the adapter address in upper-case,
    // dash-separated form.
    const std::string here = "BFEBFBFF000306C3AA-BB-CC-DD-EE-FF";
    const struct {
        const char* what;
        std::string lll;  // written raw; "-" means no LLL key
        // A true value marks a file of another machine: machine_check returns true and the whole
        // file is deleted.
        bool foreign;
    } cases[] = {
        {"same machine", settings::encipher(here), false},
        {"other machine", settings::encipher("BFEBFBFF000306C311-22-33-44-55-66"), true},
        {"fingerprint with an empty part", settings::encipher("BFEBFBFF000306C3"), true},
        {"no LLL", "-", true},
        {"garbage LLL", "not a cipher", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The skin key stands in for other settings. It disappears only when the check deletes the
        // file.
        ASSERT_TRUE(config.write("选择皮肤", "内容", "皮肤3"));
        if (c.lll != "-") {
            ASSERT_TRUE(config.write("用户信息", "LLL", c.lll));
        }
        EXPECT_EQ(settings::machine_check(config, fixed(here)), c.foreign);
        EXPECT_EQ(std::filesystem::exists(config.path()), !c.foreign);
        EXPECT_EQ(config.read("选择皮肤", "内容"), c.foreign ? "" : "皮肤3");
        // Each case starts from an absent file.
        config.remove();
    }
}

TEST_F(CredentialsTest, MachineCheckKeepsFilesOfThisMachineAndRewritesOnlyEarlierRules)
{
    const std::string wired = "BFEBFBFF000306C300-1A-2B-3C-4D-5E";
    const std::string wifi = "BFEBFBFF000306C3A4-5E-60-01-02-03";
    const std::string earlier_rule =
        "BFEBFBFF000306C302-42-AC-11-00-01";  // a docker bridge was first
    // The canonical fingerprint is the wired one; the Wi-Fi fingerprint is also accepted; and two
    // values written by an earlier rule are still recognised.
    const settings::FingerprintSource here =
        fixed(wired, {wifi}, {earlier_rule, "BFEBFBFF000306C3"});
    const struct {
        const char* what;
        std::string lll;  // "-": no LLL key
        bool foreign;
        // A value from the also-accepted list is left as it is. A value from the earlier-rule list
        // is rewritten to the canonical fingerprint.
        std::string after;  // the fingerprint "LLL" holds afterwards
    } cases[] = {
        {"canonical", wired, false, wired},
        {"another built-in adapter, left as it is", wifi, false, wifi},
        {"written by an earlier rule", earlier_rule, false, wired},
        {"written while no built-in adapter was there", "BFEBFBFF000306C3", false, wired},
        {"other machine", "BFEBFBFF000306C311-22-33-44-55-66", true, ""},
        {"no LLL", "-", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(config.write("选择皮肤", "内容", "皮肤3"));
        if (c.lll != "-") {
            ASSERT_TRUE(config.write("用户信息", "LLL", settings::encipher(c.lll)));
        }
        // The raw ciphertext is captured before the check. Enciphering again would change it
        // because of the new nonce, so an unchanged text proves the key was not rewritten.
        const std::string written = config.read("用户信息", "LLL");
        EXPECT_EQ(settings::machine_check(config, here), c.foreign);
        EXPECT_EQ(config.read("选择皮肤", "内容"), c.foreign ? "" : "皮肤3");
        EXPECT_EQ(settings::decipher(config.read("用户信息", "LLL")), c.after);
        // A value that stays is not written again.
        if (c.after == c.lll) {
            EXPECT_EQ(config.read("用户信息", "LLL"), written);
        }
        config.remove();
    }
}

TEST_F(CredentialsTest, AMissingFingerprintIsNeverTakenForAnEmptyAlternative)
{
    // A machine whose earlier rule found neither processor nor adapter.
    ASSERT_TRUE(config.write("选择皮肤", "内容", "皮肤3"));
    // No LLL key exists, so its value deciphers to empty, and that must not match the empty
    // entries in either list. The check reports a foreign machine and deletes the file.
    EXPECT_TRUE(settings::machine_check(config, fixed("id00-1A-2B-3C-4D-5E", {""}, {""})));
    EXPECT_FALSE(std::filesystem::exists(config.path()));
}

// Signed in on one state of the machine's network, started on another.
TEST_F(CredentialsTest, SettingsSurviveDocksTetheringAndChangingAdapters)
{
    using testsupport::Attach;
    using testsupport::NetInterface;
    // The real processor id, because machine_fingerprints combines it with the adapters found in
    // the given network tree.
    const std::string cpu = platform::processor_id();
    const NetInterface lo{"lo", "00:00:00:00:00:00", Attach::Virtual};
    const NetInterface veth{"veth1a2b", "9a:3c:11:22:33:44", Attach::Virtual};
    // This Wi-Fi adapter is attached over PCI and counts as built-in. Only its address and the
    // fifth field separate it from the random-address variants below.
    const NetInterface wifi{"wlp0s20f3", "a4:5e:60:01:02:03", Attach::Pci, true,
                            "0",         "iwlwifi",           "wlan"};
    const NetInterface wired{"enp0s31f6", "00:1a:2b:3c:4d:5e"};
    const NetInterface new_wired{"enp0s31f6", "00:1a:2b:99:88:77"};
    const NetInterface dock{
        "enx00e04c680001", "00:e0:4c:68:00:01", Attach::Usb, true, "0", "r8152"};
    const NetInterface usb_c{"enp0s20f0u2", "00:e0:4c:68:00:02", Attach::Usb, true, "0", "ax88179"};
    const NetInterface dock_pcie{"enp10s0", "00:e0:4c:68:00:03", Attach::Thunderbolt};
    const NetInterface phone{"usb0", "7a:11:22:33:44:55", Attach::Usb, true, "0", "rndis_host"};
    const NetInterface random_wifi{"wlp0s20f3", "da:71:02:03:04:05", Attach::Pci, true, "1"};
    const NetInterface random_wifi_again{"wlp0s20f3", "c6:0f:aa:bb:cc:dd", Attach::Pci, true, "1"};
    using Tree = std::vector<NetInterface>;
    const struct {
        const char* what;
        Tree signed_in_on;
        Tree started_on;
        bool kept;
        // LLL holds the processor id plus the upper-case, dashed address of the built-in adapter
        // chosen at start, or the processor id alone when there is none. Virtual and USB-attached
        // adapters are skipped, and so are adapters like the random-address Wi-Fi.
        std::string lll;  // what "LLL" holds after the start
    } cases[] = {
        {"docked, then undocked", {lo, dock, wifi}, {lo, wifi}, true, cpu + "A4-5E-60-01-02-03"},
        {"undocked, then docked", {lo, wifi}, {lo, dock, wifi}, true, cpu + "A4-5E-60-01-02-03"},
        {"a USB-C adapter sorting before the built-in one",
         {usb_c, wired},
         {wired},
         true,
         cpu + "00-1A-2B-3C-4D-5E"},
        {"a Thunderbolt dock", {dock_pcie, wifi}, {wifi}, true, cpu + "A4-5E-60-01-02-03"},
        {"tethered, then not", {phone, wifi}, {wifi}, true, cpu + "A4-5E-60-01-02-03"},
        {"a second built-in adapter added", {wifi}, {wired, wifi}, true, cpu + "A4-5E-60-01-02-03"},
        {"a second built-in adapter removed",
         {wired, wifi},
         {wired},
         true,
         cpu + "00-1A-2B-3C-4D-5E"},
        {"one of two adapters replaced", {wired, wifi}, {new_wired, wifi}, false, ""},
        {"the only adapter replaced", {wired}, {new_wired}, false, ""},
        {"Wi-Fi with a random address at every boot",
         {random_wifi, wired},
         {random_wifi_again, wired},
         true,
         cpu + "00-1A-2B-3C-4D-5E"},
        {"only a random address: the processor alone",
         {random_wifi},
         {random_wifi_again},
         true,
         cpu},
        {"only removable adapters: the processor alone", {dock}, {phone}, true, cpu},
        {"a built-in adapter where only removable ones were",
         {dock},
         {dock, wifi},
         true,
         cpu + "A4-5E-60-01-02-03"},
        {"a container without adapters", {lo}, {lo}, true, cpu},
        {"a container with a virtual pair only", {lo, veth}, {lo}, true, cpu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir before;
        testsupport::TempDir after;
        // Each state of the network gets its own tree, and the returned path is what
        // machine_fingerprints reads.
        const std::string net_before = testsupport::write_net_tree(before.path(), c.signed_in_on);
        const std::string net_after = testsupport::write_net_tree(after.path(), c.started_on);
        // Signing in fingerprints the first network state, and the check then runs against the
        // second, as after a restart.
        settings::store_credentials(config, "u", "p", "V3.0.6",
                                    [&] { return settings::machine_fingerprints(net_before); });
        ASSERT_TRUE(config.write("选择皮肤", "内容", "皮肤3"));
        EXPECT_EQ(settings::machine_check(
                      config, [&] { return settings::machine_fingerprints(net_after); }),
                  !c.kept);
        EXPECT_EQ(config.read("选择皮肤", "内容"), c.kept ? "皮肤3" : "");
        EXPECT_EQ(settings::decipher(config.read("用户信息", "LLL")), c.lll);
        config.remove();
    }
}

TEST_F(CredentialsTest, AValueTheEarlierRuleTookFromADockIsMovedToTheBuiltInAdapter)
{
    using testsupport::Attach;
    const std::string cpu = platform::processor_id();
    testsupport::TempDir sys;
    const std::string net = testsupport::write_net_tree(
        sys.path(), {{"enx00e04c680001", "00:e0:4c:68:00:01", Attach::Usb},
                     {"wlp0s20f3", "a4:5e:60:01:02:03"}});
    const settings::MachineFingerprints here = settings::machine_fingerprints(net);
    // The dock's USB address is passed over, and the built-in Wi-Fi address a4:5e:60:01:02:03
    // becomes "A4-5E-60-01-02-03" after the processor id.
    EXPECT_EQ(here.canonical, cpu + "A4-5E-60-01-02-03");
    // With only one built-in adapter there is no alternative to accept.
    EXPECT_TRUE(here.also_accepted.empty());
    // The stored value names the dock's address instead of the built-in one. The check accepts it
    // and rewrites LLL to the canonical fingerprint.
    ASSERT_TRUE(config.write("用户信息", "LLL", settings::encipher(cpu + "00-E0-4C-68-00-01")));
    EXPECT_FALSE(settings::machine_check(config, [&here] { return here; }));
    EXPECT_EQ(settings::decipher(config.read("用户信息", "LLL")), here.canonical);
}

TEST_F(CredentialsTest, StoredCredentialsPassTheCheckOnTheSameMachine)
{
    // Without a source argument, the machine's own processor and adapters are read.
    settings::store_credentials(config, "u", "p", "V3.0.6");
    EXPECT_FALSE(settings::machine_check(config));
    EXPECT_EQ(config.read("用户信息", "用户名"), "u");
    std::string first_built_in;
    // The expected fingerprint is the processor id plus the address of the first built-in adapter
    // in network_adapters() order, or the processor id alone when there is none.
    for (const platform::NetworkAdapter& adapter : platform::network_adapters())
        if (adapter.built_in && first_built_in.empty())
            first_built_in = adapter.mac;
    EXPECT_EQ(settings::machine_fingerprint(), platform::processor_id() + first_built_in);
}

TEST_F(CredentialsTest, FilesWrittenByTheEarlierRuleSurviveTheUpgrade)
{
    // A value written by the earlier rule: the processor id plus the first adapter address,
    // whatever its kind.
    ASSERT_TRUE(
        config.write("用户信息", "LLL",
                     settings::encipher(platform::processor_id() + platform::first_mac_address())));
    ASSERT_TRUE(config.write("选择皮肤", "内容", "皮肤3"));
    EXPECT_FALSE(settings::machine_check(config));
    EXPECT_EQ(config.read("选择皮肤", "内容"), "皮肤3");
    // The check rewrites the accepted earlier value to the current fingerprint.
    EXPECT_EQ(settings::decipher(config.read("用户信息", "LLL")), settings::machine_fingerprint());
}

TEST_F(CredentialsTest, OptionBoxesWriteTheirKeys)
{
    const struct {
        const char* what;
        void (*click)(settings::ConfigFile&);
        std::string remember;
        // The steps run in order on one file, so each expectation includes the earlier clicks.
        // Ticking remember writes only "记住密码". Ticking auto login also ticks remember. Clearing
        // auto login clears both.
        std::string automatic;
    } steps[] = {
        {"remember ticked",
         [](settings::ConfigFile& c) { settings::remember_password_clicked(c, true); }, "是", ""},
        {"remember cleared",
         [](settings::ConfigFile& c) { settings::remember_password_clicked(c, false); }, "否", ""},
        {"auto ticked", [](settings::ConfigFile& c) { settings::auto_login_clicked(c, true); },
         "是", "是"},
        {"auto cleared", [](settings::ConfigFile& c) { settings::auto_login_clicked(c, false); },
         "否", "否"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.click(config);
        EXPECT_EQ(config.read("登录设置", "记住密码"), step.remember);
        EXPECT_EQ(config.read("登录设置", "自动登录"), step.automatic);
    }
}

TEST_F(CredentialsTest, RestoreTrimsRememberButNotAutoLogin)
{
    settings::store_credentials(config, "li si", "mima", "V3.0.6", fixed("x"));
    const struct {
        const char* what;
        std::string remember;
        std::string automatic;
        bool expect_remember;
        bool expect_auto;
    } cases[] = {
        {"both yes", "是", "是", true, true},
        {"blanks around yes", "  是 ", " 是 ", true, false},
        {"tab after yes", "是\t", "是\t", true, false},
        {"no", "否", "否", false, false},
        {"other text", "yes", "1", false, false},
        {"empty", "", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(config.write("登录设置", "记住密码", c.remember));
        ASSERT_TRUE(config.write("登录设置", "自动登录", c.automatic));
        const settings::RestoredForm form = settings::restore_form(config);
        EXPECT_EQ(form.remember, c.expect_remember);
        EXPECT_EQ(form.auto_login, c.expect_auto);
        EXPECT_EQ(form.user_name, c.expect_remember ? "li si" : "");
        EXPECT_EQ(form.password, c.expect_remember ? "mima" : "");
    }
}

TEST_F(CredentialsTest, FreshMachineRestoresAnEmptyFormWithoutCreatingTheFile)
{
    const settings::RestoredForm form = settings::restore_form(config);
    EXPECT_FALSE(form.remember);
    EXPECT_FALSE(form.auto_login);
    EXPECT_EQ(form.user_name, "");
    // With no file, the check reports a foreign machine but still does not create the file.
    EXPECT_TRUE(settings::machine_check(config, fixed("id")));
    EXPECT_FALSE(std::filesystem::exists(config.path()));
}

TEST_F(CredentialsTest, DamagedPasswordRestoresEmpty)
{
    settings::store_credentials(config, "u", "p", "V3.0.6", fixed("x"));
    settings::remember_password_clicked(config, true);
    // "damaged==" is not valid ciphertext and deciphers to empty, so the password is blank while
    // the user name and the remember box are still restored.
    ASSERT_TRUE(config.write("用户信息", "密码", "damaged=="));
    const settings::RestoredForm form = settings::restore_form(config);
    EXPECT_TRUE(form.remember);
    EXPECT_EQ(form.user_name, "u");
    EXPECT_EQ(form.password, "");
}

}  // namespace
