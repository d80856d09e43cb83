// Starts the real `update` program with a real command line against the
// project's simulator and checks what it leaves behind.
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "update/installer.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

// The test's own environment, which run_update copies into the child after filtering it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// ended stays false when the child could not be spawned or had to be killed; exit_code is then
// left at -1.
struct ProcessRun {
    bool ended = false;
    int exit_code = -1;
};

// Runs `program` with one argument (when given) and a test environment;
// kills it after `limit`, or as soon as `give_up` says so.
ProcessRun run_update(const fs::path& program, const std::vector<std::string>& arguments,
                      const fs::path& tmpdir, std::chrono::seconds limit,
                      const std::function<bool()>& give_up = {})
{
    // The runtime folder sits beside tmpdir under the test root and is made owner-only, as the XDG
    // runtime directory must be.
    const fs::path runtime = tmpdir.parent_path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // These five variables are set here; the loop below copies the rest of the parent's
    // environment without them. It also drops DISPLAY and WAYLAND_DISPLAY, so the child can only
    // use the offscreen Qt platform.
    std::vector<std::string> env_text = {
        "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + tmpdir.string(),
        "HOME=" + tmpdir.parent_path().string(), "XDG_RUNTIME_DIR=" + runtime.string(),
        "XDG_STATE_HOME=" + (tmpdir.parent_path() / "state").string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("TMPDIR=") &&
            !entry.starts_with("HOME=") && !entry.starts_with("XDG_RUNTIME_DIR=") &&
            !entry.starts_with("XDG_STATE_HOME=") && !entry.starts_with("DISPLAY=") &&
            !entry.starts_with("WAYLAND_DISPLAY="))
            env_text.push_back(entry);
    }
    // envp and argv hold pointers into env_text and argv_text, which must stay alive until
    // posix_spawn has copied them; all four live to the end of the function.
    std::vector<char*> envp;
    for (std::string& entry : env_text)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ProcessRun run;
    pid_t child = 0;
    // If the spawn fails, the run comes back with ended false and exit_code -1.
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return run;
    // Polls every 50 ms without blocking, so a 90 s limit allows about 1800 checks before the
    // kill.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.ended = true;
            // A normal exit gives its status; death by a signal gives 128 plus the signal number,
            // so SIGKILL (9) yields 137.
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return run;
        }
        // give_up is asked only while the child is still running; breaking out kills it, and the
        // run returns with ended false.
        if (give_up && give_up())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The blocking waitpid above reaps the killed child, so no zombie is left behind; ended
    // remains false.
    return run;
}

// Each test gets a fresh root holding tmp, Apps/varnel-e2e-client (with a file varnel containing
// "old"), and My Apps/update with the simulator's public key beside it.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmpdir());
        fs::create_directories(client());
        testsupport::write_file(client() / "varnel", "old");
        // The program is started from a folder whose name has a space, with
        // the simulator's public key beside it, as the demo installs it: the
        // packages must carry the simulator's signatures.
        fs::create_directories(m_root.path() / "My Apps");
        fs::copy_file(UPDATE_PROGRAM, program());
        fs::copy_file(fs::path(SIMULATOR_FIXTURES) / "downloads" / "update-key.pub",
                      program().parent_path() / "update-key.pub");
    }
    // Builds the seven <#>-separated fields: caption, link text, address, install folder, address
    // again, the message 不提示 and the open flag 假. Every space is then encoded as <?>, so "client
    // 2.zip" becomes "client<?>2.zip".
    std::string command_line(const std::string& address) const
    {
        std::string line = "自动更新<#>如果自动更新失败，请点此至官网下载<#>" + address + "<#>" +
                           client().string() + "<#>" + address + "<#>不提示<#>假";
        // The search resumes at the replaced position, which now holds '<', so each space is
        // replaced once and the loop ends.
        for (std::size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at))
            line.replace(at, 1, "<?>");
        return line;
    }
    fs::path tmpdir() const { return m_root.path() / "tmp"; }
    fs::path apps() const { return m_root.path() / "Apps"; }
    fs::path client() const { return apps() / "varnel-e2e-client"; }
    fs::path program() const { return m_root.path() / "My Apps" / "update"; }
    // $XDG_STATE_HOME/varnel/update, as run_update sets $XDG_STATE_HOME.
    fs::path private_dir() const { return m_root.path() / "state" / "varnel" / "update"; }

    testsupport::TempDir m_root;
};

TEST_F(EndToEndTest, DownloadsChecksTheSignatureInstallsClosesAndLeavesThePrivateFolderEmpty)
{
    // Each test that downloads starts its own simulator process and stops at once if the simulator
    // did not come up.
    testsupport::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    // The address has a space, as a package name may; the client writes it as "<?>".
    const std::string address = sim.url("downloads") + "/Download/client 2.zip";
    // The whole download, signature check and install must finish within 90 s, or the child is
    // killed and ended is false.
    const ProcessRun run =
        run_update(program(), {command_line(address)}, tmpdir(), std::chrono::seconds(90));
    // With message 不提示 and open 假, a successful run is expected to end by itself.
    ASSERT_TRUE(run.ended) << "update did not close itself";
    EXPECT_EQ(run.exit_code, 0);
    // The package has no top folder, so it lands beside the install folder.
    const fs::path package = fs::path(SIMULATOR_FIXTURES) / "downloads" / "package";
    for (const char* name : {"version.txt", "更新说明.txt", "皮肤资源/说明.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(package / name));
        EXPECT_EQ(testsupport::read_file(apps() / name), testsupport::read_file(package / name));
    }
    // The client's own file is untouched, because the package's files land one level up.
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    // The release the statement named is the install folder's from now on.
    EXPECT_EQ(testsupport::read_file(client() / "update-release"), "1\n");
    // After a successful run the private folder must still exist, be empty and be readable,
    // writable and searchable by its owner only.
    ASSERT_TRUE(fs::is_directory(private_dir()));
    EXPECT_TRUE(fs::is_empty(private_dir()));
    EXPECT_EQ(fs::status(private_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Each bool adds 0 or 1. The space in the address reaches the server as %20. The package may
    // be fetched more than once, but the signature exactly once.
    std::size_t package_gets = 0;
    std::size_t signature_gets = 0;
    for (const auto& entry : sim.log("downloads")) {
        package_gets += entry.method == "GET" && entry.target == "/Download/client%202.zip";
        signature_gets += entry.method == "GET" && entry.target == "/Download/client%202.zip.sig";
    }
    EXPECT_GE(package_gets, 1u);
    EXPECT_EQ(signature_gets, 1u);
}

TEST_F(EndToEndTest, UnsignedPackageIsNeitherFetchedNorInstalled)
{
    testsupport::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    // In this scenario the test expects the updater to ask only for the .sig and then stop before
    // fetching the zip.
    ASSERT_TRUE(sim.set_scenario("no_signature", "downloads"));
    const std::string address = sim.url("downloads") + "/Download/varnel_V3.1.0.zip";
    // Scans the whole simulator log on each call, so it can be polled repeatedly from give_up.
    const auto asked_for_signature = [&] {
        for (const auto& entry : sim.log("downloads"))
            if (entry.target == "/Download/varnel_V3.1.0.zip.sig")
                return true;
        return false;
    };
    // The updater says so and keeps its window with the link: it does not end by itself.
    std::chrono::steady_clock::time_point seen{};
    // give_up notes the first moment the .sig request appears, using the zero time_point as "not
    // yet". It gives up 3 s later, so the run is killed well before the 60 s limit.
    const ProcessRun run =
        run_update(program(), {command_line(address)}, tmpdir(), std::chrono::seconds(60), [&] {
            if (seen == std::chrono::steady_clock::time_point{} && asked_for_signature())
                seen = std::chrono::steady_clock::now();
            return seen != std::chrono::steady_clock::time_point{} &&
                   std::chrono::steady_clock::now() - seen > std::chrono::seconds(3);
        });
    // The updater keeps its window open after refusing, so the test's kill is what ends it and
    // ended must be false.
    EXPECT_FALSE(run.ended);
    ASSERT_TRUE(asked_for_signature());
    // Every logged request must be the .sig, proving that the unsigned zip itself was never
    // requested.
    for (const auto& entry : sim.log("downloads"))
        EXPECT_EQ(entry.target, "/Download/varnel_V3.1.0.zip.sig");
    EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    EXPECT_FALSE(fs::exists(apps() / "version.txt"));
    // No download file was created in the private folder either.
    EXPECT_FALSE(fs::exists(private_dir() / "Temp.zip"));
}

TEST_F(EndToEndTest, RejectedCommandLinesExitAtOnceWithNothingLeftBehind)
{
    // Three malformed command lines: none at all, an https address, and one whose seventh field is
    // empty after the last <#>.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no arguments", {}},
        {"https",
         {"a<#>b<#>c<#>" + client().string() + "<#>https://127.0.0.1:1/x.zip<#>不提示<#>假"}},
        {"six fields",
         {"a<#>b<#>c<#>" + client().string() + "<#>http://127.0.0.1:1/x.zip<#>不提示<#>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun run =
            run_update(program(), c.arguments, tmpdir(), std::chrono::seconds(30));
        // A rejected command line must exit on its own with status 0, well within the 30 s limit.
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exit_code, 0);
        // The private folder not existing shows the rejection happens before the updater creates
        // any state of its own.
        EXPECT_FALSE(fs::exists(private_dir()));
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
    }
}

// Stands for the kill of a run at the point where it throws.
struct Killed {};

// An install cut short (by a shutdown, say) is rolled back by the next run,
// whatever happened to $TMPDIR in between; nothing of the updater's lives there.
TEST_F(EndToEndTest, AnInstallCutShortIsRolledBackWhateverBecameOfTmpdir)
{
    testsupport::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    // The per-user name varnel-<uid> that the second and third cases occupy in TMPDIR, to show the
    // updater does not depend on it.
    const std::string squat = "varnel-" + std::to_string(::getuid());
    const struct {
        const char* name;
        void (*prepare)(const fs::path& tmpdir, const std::string& squat);
    } cases[] = {
        {"emptied at boot", [](const fs::path&, const std::string&) {}},
        {"its per-user name taken by a file",
         [](const fs::path& tmpdir, const std::string& squat) {
             testsupport::write_file(tmpdir / squat, "taken");
         }},
        {"its per-user name taken by a link",
         [](const fs::path& tmpdir, const std::string& squat) {
             // The squatting link points at tmpdir's parent, the test root itself.
             fs::create_directory_symlink(tmpdir.parent_path(), tmpdir / squat);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(apps());
        fs::create_directories(client());
        testsupport::write_file(client() / "a.txt", "old a");
        testsupport::write_file(client() / "varnel", "old");
        fs::create_directories(private_dir());
        // The paths are rooted in the same private folder the next run uses, so that run finds the
        // journal this install leaves.
        const update::UpdatePaths paths(private_dir());
        // Both entries sit under varnel-e2e-client/ and would replace a.txt and varnel with new
        // contents.
        ASSERT_TRUE(testsupport::write_zip(
            paths.download_file(update::DownloadKind::Zip),
            {{"varnel-e2e-client/a.txt", "new a"}, {"varnel-e2e-client/varnel", "new"}}));
        update::InstallHooks hooks;
        // Throwing before the file at index 1 leaves the file at index 0 written and the install
        // half done, as if the process were killed at that point.
        hooks.before_file = [](std::size_t index) -> bool {
            if (index == 1)
                throw Killed{};
            return true;
        };
        EXPECT_THROW(update::install_zip(paths, client().string(), {}, hooks), Killed);
        // At least one file already holds its new content, which confirms there is something to
        // roll back.
        ASSERT_TRUE(testsupport::read_file(client() / "a.txt") == "new a" ||
                    testsupport::read_file(client() / "varnel") == "new");
        // TMPDIR is wiped and recreated between the cut-short install and the next run, then
        // prepared for the case.
        fs::remove_all(tmpdir());
        fs::create_directories(tmpdir());
        c.prepare(tmpdir(), squat);
        // The entry count before the run is 0, or 1 when the per-user name is squatted; the run
        // must leave it unchanged.
        const auto tmpdir_before = std::distance(fs::directory_iterator(tmpdir()), {});

        const std::string address = sim.url("downloads") + "/Download/client 2.zip";
        const ProcessRun run =
            run_update(program(), {command_line(address)}, tmpdir(), std::chrono::seconds(90));
        ASSERT_TRUE(run.ended) << "update did not close itself";
        // The next run first restores both files from the interrupted install to their old
        // contents.
        EXPECT_EQ(testsupport::read_file(client() / "a.txt"), "old a");
        EXPECT_EQ(testsupport::read_file(client() / "varnel"), "old");
        // After the rollback the run carries on with its own download and install.
        EXPECT_TRUE(fs::exists(apps() / "version.txt"));  // and the new package went in
        EXPECT_TRUE(fs::is_empty(private_dir()));
        // The run created nothing in TMPDIR, whatever was already there.
        EXPECT_EQ(std::distance(fs::directory_iterator(tmpdir()), {}), tmpdir_before);
    }
}

}  // namespace
