// The per-user config folder, the executable's folder and the private
// temporary folder.

#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

mode_t mode_of(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST(Folders, ConfigFolderFollowsXdgConfigHomeElseHome)
{
    const struct {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/varnel"},
        {nullptr, "/home/u", "/home/u/.config/varnel"},
        {"", "/home/u", "/home/u/.config/varnel"},
        {"relative/dir", "/home/u", "/home/u/.config/varnel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::user_config_dir(), c.expected);
    }
}

TEST(Folders, ExecutableFolderHoldsThisProgram)
{
    const std::string dir = platform::executable_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/platform_folders_test"));
}

}  // namespace

namespace {

class PrivateStateTest : public ::testing::Test {
protected:
    testsupport::TempDir base;
    ScopedEnv state{"XDG_STATE_HOME", (base.str() + "/state").c_str()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", nullptr};
    std::string usual = base.str() + "/state/varnel";
};

TEST_F(PrivateStateTest, StateFolderFollowsXdgStateHomeElseHome)
{
    const struct {
        const char* xdg;
        std::string expected;
    } cases[] = {
        {"/x/state", "/x/state/varnel"},
        {nullptr, "/home/u/.local/state/varnel"},
        {"", "/home/u/.local/state/varnel"},
        {"relative/state", "/home/u/.local/state/varnel"},
    };
    ScopedEnv home("HOME", "/home/u");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(platform::user_state_dir(), c.expected);
    }
}

TEST_F(PrivateStateTest, MakesTheFolderAndItsParentsClosedToOthers)
{
    const platform::PrivateDir dir = platform::private_state_dir("update");
    ASSERT_TRUE(dir) << dir.error;
    EXPECT_EQ(dir.path, usual + "/update");
    for (const std::string& path : {base.str() + "/state", usual, usual + "/update"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(S_ISDIR(mode_of(path)));
        EXPECT_EQ(mode_of(path) & 07777, 0700u);
    }
    EXPECT_EQ(platform::private_state_dir("update").path, dir.path);  // found again
}

TEST_F(PrivateStateTest, TightensAnOpenFolderOfOurs)
{
    ASSERT_TRUE(std::filesystem::create_directories(usual));
    ::chmod(usual.c_str(), 0777);
    EXPECT_EQ(platform::private_state_dir().path, usual);
    EXPECT_EQ(mode_of(usual) & 07777, 0700u);
}

// Whoever made the name first, the answer is no folder at all: never a
// fresh one elsewhere that would leave a lock or a journal unshared.
TEST_F(PrivateStateTest, RefusesALinkAFileOrAnotherUsersFolderWithoutAStandIn)
{
    testsupport::TempDir elsewhere;
    const struct {
        const char* what;
        bool needs_root;
        void (*plant)(const std::string& at, const std::string& target);
    } cases[] = {
        {"symbolic link to a folder", false,
         [](const std::string& at, const std::string& target) {
             ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
         }},
        {"regular file", false,
         [](const std::string& at, const std::string&) { std::ofstream(at) << "x"; }},
        {"another user's folder", true,
         [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         }},
    };
    std::filesystem::create_directories(base.str() + "/state");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0)
            continue;  // only the superuser can give a folder away
        std::filesystem::remove_all(usual);
        c.plant(usual, elsewhere.str());
        const platform::PrivateDir dir = platform::private_state_dir();
        EXPECT_FALSE(dir);
        EXPECT_TRUE(dir.path.empty());
        EXPECT_NE(dir.error.find(usual), std::string::npos) << dir.error;
        EXPECT_FALSE(platform::private_state_dir("update"));
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        // Nothing was made beside it either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base.str() + "/state"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(PrivateStateTest, RefusesARelativePath)
{
    EXPECT_FALSE(platform::ensure_private_dir("state/varnel"));
    EXPECT_FALSE(platform::ensure_private_dir(""));
}

TEST_F(PrivateStateTest, RuntimeFolderIsUnderTheLoginManagersFolderWhenItIsPrivate)
{
    const std::string runtime_dir = base.str() + "/run-user";
    ASSERT_EQ(::mkdir(runtime_dir.c_str(), 0700), 0);
    {
        ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime_dir.c_str());
        EXPECT_EQ(platform::private_runtime_dir().path, runtime_dir + "/varnel");
        EXPECT_EQ(mode_of(runtime_dir + "/varnel") & 07777, 0700u);
        // A runtime folder others may enter is not the login manager's.
        ::chmod(runtime_dir.c_str(), 0755);
        EXPECT_EQ(platform::private_runtime_dir().path, usual + "/run");
    }
    EXPECT_EQ(platform::private_runtime_dir().path, usual + "/run");
    ScopedEnv relative("XDG_RUNTIME_DIR", "run-user");
    EXPECT_EQ(platform::private_runtime_dir().path, usual + "/run");
}

}  // namespace
