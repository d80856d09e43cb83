// The publisher's tool, run as a program.
#include "update/release_signing.h"
#include "update/signature.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

// environ is passed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Exit code of varnel-sign with `arguments`, its output dropped; -1 when it did not run.
int run_tool(const std::vector<std::string>& arguments)
{
    // The tool path is argv[0] and also the path that gets spawned.
    std::vector<std::string> text = {VARNEL_SIGN_PROGRAM};
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings held by text, so text must stay alive until posix_spawn has
    // returned.
    for (std::string& argument : text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's stdout and stderr both go to /dev/null, which keeps test output free of its
    // messages.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn that fails returns -1, so the test can tell it apart from any exit code of the tool.
    if (rc != 0)
        return -1;
    int status = 0;
    // A child that was killed by a signal, rather than exiting, also yields -1.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(VarnelSignTest, KeygenSignAndVerifyAsAPublisherUsesThem)
{
    testsupport::TempDir dir;
    const std::string keys = (dir.path() / "keys").string();
    fs::create_directories(keys);
    ASSERT_EQ(run_tool({"keygen", keys}), 0);
    const fs::path pub = fs::path(keys) / "update-key.pub";
    const fs::path secret = fs::path(keys) / "update-key.secret";
    // The mask with perms::all ignores bits outside the permission set, and the secret file must
    // be readable and writable by its owner only.
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(update::load_trust_anchor(pub).state, update::TrustAnchor::State::Ready);
    const std::string first_secret = testsupport::read_file(secret);
    EXPECT_EQ(run_tool({"keygen", keys}), 2);  // never replaces a key pair
    EXPECT_EQ(testsupport::read_file(secret), first_secret);

    const fs::path package = dir.path() / "varnel_V3.1.0.zip";
    ASSERT_TRUE(testsupport::write_file(package, testsupport::pseudo_random_bytes(100000)));
    // Without a release number nothing is signed.
    EXPECT_EQ(run_tool({"sign", secret.string(), package.string()}), 2);
    EXPECT_FALSE(fs::exists(package.string() + ".sig"));
    // Signing writes the statement to the package path plus ".sig".
    ASSERT_EQ(run_tool({"sign", "--release", "12", "--version", "V3.1.0", secret.string(),
                        package.string()}),
              0);
    const auto checked = update::check_statement_file(
        testsupport::read_file(package.string() + ".sig"), update::load_trust_anchor(pub).key);
    ASSERT_TRUE(checked.statement) << checked.error;
    EXPECT_EQ(checked.statement->file_name, "varnel_V3.1.0.zip");
    EXPECT_EQ(checked.statement->size, 100000);
    EXPECT_EQ(checked.statement->release, 12);
    EXPECT_EQ(checked.statement->version, "V3.1.0");
    // An empty first_mismatch means the file on disk agrees with the statement's name, size and
    // signed contents.
    EXPECT_FALSE(update::first_mismatch(package, *checked.statement));

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
    } cases[] = {
        {"good", {"verify", pub.string(), package.string()}, 0},
        {"public key given as secret",
         {"sign", "--release", "1", pub.string(), package.string()},
         2},
        {"release number zero", {"sign", "--release", "0", secret.string(), package.string()}, 2},
        {"release number not a number",
         {"sign", "--release", "x1", secret.string(), package.string()},
         2},
        {"secret key given as public", {"verify", secret.string(), package.string()}, 2},
        {"no such package",
         {"sign", "--release", "1", secret.string(), (dir.path() / "none.zip").string()},
         2},
        {"no arguments", {}, 2},
        {"unknown command", {"encrypt", secret.string(), package.string()}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_tool(c.arguments), c.exit_code);
    }
    std::string changed = testsupport::read_file(package);
    // Flipping bit 0x20 of byte 500 changes the contents but not the size.
    changed[500] = static_cast<char>(changed[500] ^ 0x20);
    ASSERT_TRUE(testsupport::write_file(package, changed));
    // Exit code 1 is a failed verification, which is kept apart from the usage errors that exit
    // with 2.
    EXPECT_EQ(run_tool({"verify", pub.string(), package.string()}), 1);
    fs::remove(package.string() + ".sig");
    // A missing statement file also fails verification with 1 instead of counting as a usage
    // error.
    EXPECT_EQ(run_tool({"verify", pub.string(), package.string()}), 1);
}

}  // namespace
