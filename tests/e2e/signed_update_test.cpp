// The update path as a customer meets it: the built client finds a newer
// version at start-up and hands over to the real updater beside it, which
// fetches the simulator's signed package and installs it into the client's
// own folder. The package holds one top folder named like that folder.
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::seconds(90);
const std::string kPackagePath = "/Download/varnel_V3.1.0.zip";

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Everything below `folder`: each folder, and each file with its bytes.
std::map<std::string, std::string> tree_of(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        tree[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
    }
    return tree;
}

// The names whose entry differs between two trees (contents stay unprinted:
// the updater is among them).
std::string differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after)
{
    std::string names;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            names += " -" + name;
        else if (now->second != bytes)
            names += " ~" + name;
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            names += " +" + name;
    return names;
}

// Polls `done` until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = kLimit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class SignedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.ok()) << m_sim.error();
        fs::create_directories(run_dir());
        fs::create_directories(m_root.path() / "tmp");
        fs::create_directories(m_root.path() / "runtime");
        fs::permissions(m_root.path() / "runtime", fs::perms::owner_all);
        // The run folder as installed: the updater with the simulator's public
        // key beside it (so only signed packages go in), the endpoints, and
        // the file the package replaces.
        fs::copy_file(UPDATE_PROGRAM, run_dir() / "update");
        fs::copy_file(package_fixture().parent_path() / "update-key.pub",
                      run_dir() / "update-key.pub");
        fs::copy_file(fs::path(m_sim.run_dir()) / "endpoints.ini", run_dir() / "endpoints.ini");
        write_file(run_dir() / "version.txt", "V3.0.6\n");

        ASSERT_TRUE(m_sim.set_scenario("newer_version", "service_site",
                                       {{"softurl", m_sim.url("downloads") + kPackagePath}}));
        ASSERT_TRUE(m_sim.set_scenario("package_top", "downloads",
                                       {{"folder", run_dir().filename().string()}}));
    }

    void TearDown() override
    {
        // The updater waits for an answer to its message; nobody gives one.
        if (m_updater > 0 && updater_running()) {
            ::kill(m_updater, SIGKILL);
            wait_until([this] { return !updater_running(); }, std::chrono::seconds(10));
        }
    }

    // A folder name with a space and Chinese, as a customer's may be.
    fs::path run_dir() const { return m_root.path() / "Apps" / "Varnel 客户端"; }
    // The updater's, below $XDG_STATE_HOME as client_hands_over sets it.
    fs::path private_dir() const { return m_root.path() / "state" / "varnel" / "update"; }
    static fs::path package_fixture()
    {
        return fs::path(SIMULATOR_FIXTURES) / "downloads" / "package";
    }

    // The client's start-up: true when it ended with 0 and left an updater
    // running (found by its program, since it runs in a session of its own).
    bool client_hands_over()
    {
        std::vector<std::string> env_text = {
            "QT_QPA_PLATFORM=offscreen",
            "QTWEBENGINE_DISABLE_SANDBOX=1",
            "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox",
            "TMPDIR=" + (m_root.path() / "tmp").string(),
            "HOME=" + m_root.str(),
            "XDG_CONFIG_HOME=" + (m_root.path() / "xdg").string(),
            "XDG_RUNTIME_DIR=" + (m_root.path() / "runtime").string(),
            "XDG_STATE_HOME=" + (m_root.path() / "state").string(),
        };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
                std::none_of(env_text.begin(), env_text.end(),
                             [&](const std::string& set) { return set.starts_with(name + "="); }))
                env_text.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : env_text)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_text = {VARNEL_CLIENT_PATH, "--run-dir", run_dir().string(),
                                              "--config-dir", (m_root.path() / "config").string()};
        std::vector<char*> argv;
        for (std::string& argument : argv_text)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        pid_t client = 0;
        if (::posix_spawn(&client, VARNEL_CLIENT_PATH, nullptr, nullptr, argv.data(),
                          envp.data()) != 0)
            return false;
        int status = -1;
        const bool ended =
            wait_until([&] { return ::waitpid(client, &status, WNOHANG) == client; });
        if (!ended) {
            ::kill(client, SIGKILL);
            ::waitpid(client, nullptr, 0);
            ADD_FAILURE() << "the client did not end";
            return false;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code ec;
            if (fs::read_symlink(entry.path() / "exe", ec) == run_dir() / "update")
                m_updater = std::stoi(entry.path().filename().string());
        }
        return m_updater > 0;
    }

    // A zombie has no program any more: that counts as ended.
    bool updater_running() const
    {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(m_updater) + "/exe", ec) ==
               run_dir() / "update";
    }

    // Nothing of a download, an unpack or an install is left in the private folder.
    bool private_folder_settled() const
    {
        for (const char* name : {"Temp.zip", "Temp", "Temp.journal"})
            if (fs::exists(private_dir() / name))
                return false;
        return true;
    }

    std::size_t gets_of(const std::string& target) const
    {
        std::size_t count = 0;
        for (const auto& entry : m_sim.log("downloads"))
            count += entry.method == "GET" && entry.target == target;
        return count;
    }

    void expect_refused_before_the_package();

    testsupport::TempDir m_root;
    testsupport::SimProcess m_sim;
    pid_t m_updater = -1;
};

TEST_F(SignedUpdateTest, TheClientHandsOverAndTheSignedPackageLandsInItsFolder)
{
    ASSERT_TRUE(client_hands_over());
    const auto installed = [this] {
        for (const auto& entry : fs::recursive_directory_iterator(package_fixture()))
            if (entry.is_regular_file() &&
                read_file(run_dir() / fs::relative(entry.path(), package_fixture())) !=
                    read_file(entry.path()))
                return false;
        return private_folder_settled();
    };
    ASSERT_TRUE(wait_until(installed));
    EXPECT_EQ(read_file(run_dir() / "version.txt"), "V3.1.0\n");
    EXPECT_EQ(gets_of(kPackagePath + ".sig"), 1u);
    // The release it accepted goes in with the files.
    EXPECT_EQ(read_file(run_dir() / "update-release"), "1\n");
    // Into the client's folder, not beside it.
    EXPECT_FALSE(fs::exists(run_dir().parent_path() / "version.txt"));
}

// The statement is refused before any byte of the package is asked for; the
// updater stays with its message and the fallback link.
void SignedUpdateTest::expect_refused_before_the_package()
{
    const auto before = tree_of(run_dir());
    ASSERT_TRUE(client_hands_over());
    ASSERT_TRUE(wait_until([this] { return gets_of(kPackagePath + ".sig") > 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(gets_of(kPackagePath), 0u);
    EXPECT_TRUE(private_folder_settled());
    EXPECT_TRUE(updater_running());
    EXPECT_EQ(differences(before, tree_of(run_dir())), "");
    EXPECT_EQ(read_file(run_dir() / "version.txt"), "V3.0.6\n");
}

TEST_F(SignedUpdateTest, AWrongSignatureLeavesTheClientsFolderAsItWas)
{
    ASSERT_TRUE(m_sim.set_scenario("wrong_signature", "downloads"));
    expect_refused_before_the_package();
}

TEST_F(SignedUpdateTest, AReplayedOlderReleaseLeavesTheClientsFolderAsItWas)
{
    write_file(run_dir() / "update-release", "2\n");
    expect_refused_before_the_package();
}

}  // namespace
