// varnel-rank's password file: what is taken as the password, where it may
// come from, and the warning for a file others may read.
#include "client/cli/sign_in_credentials.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(PasswordFile, ThePasswordIsTheFirstLineWithoutAByteOrderMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* password;  // "" with an error
    } const cases[] = {
        {"a line", "demo2024\n", "demo2024"},
        {"no newline", "demo2024", "demo2024"},
        {"Windows line end", "demo2024\r\n", "demo2024"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "demo2024\n",
         "demo2024"},
        {"byte-order mark, Windows line end",
         "\xEF\xBB\xBF"
         "demo2024\r\n",
         "demo2024"},
        {"a second line is not part of it", "demo2024\nother\n", "demo2024"},
        {"blanks around it", "  demo2024 \n", "demo2024"},
        {"only a byte-order mark", "\xEF\xBB\xBF\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "pw";
        ASSERT_TRUE(testsupport::write_file(file, c.bytes));
        // The file is readable by its owner alone, so no permission warning mixes with these
        // cases.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        // The user name is trimmed of its blanks.
        const cli::Credentials credentials = cli::credentials_from_file(" qinghe ", file.string());
        EXPECT_EQ(credentials.password, c.password);
        EXPECT_EQ(credentials.user, "qinghe");
        // An error comes exactly when no password is found, as for a file holding only a
        // byte-order mark, or nothing at all.
        EXPECT_EQ(credentials.error.empty(), *c.password != '\0') << credentials.error;
        EXPECT_TRUE(credentials.warnings.empty());
    }
}

// As ssh does with keys: a file others may read is named, and still used.
TEST(PasswordFile, AFileOthersMayReadIsWarnedAboutAndUsed)
{
    // Only owner bits keep it quiet: 0600 and 0400 pass, while a group or other read bit (0640,
    // 0604, 0644) gives one warning; the password is read in every case.
    struct Case {
        fs::perms mode;
        bool warned;
    } const cases[] = {
        {fs::perms(0600), false}, {fs::perms(0400), false}, {fs::perms(0640), true},
        {fs::perms(0604), true},  {fs::perms(0644), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "pw";
        ASSERT_TRUE(testsupport::write_file(file, "demo2024\n"));
        fs::permissions(file, c.mode);
        const cli::Credentials credentials = cli::credentials_from_file("q", file.string());
        EXPECT_EQ(credentials.password, "demo2024");
        EXPECT_EQ(credentials.error, "");
        ASSERT_EQ(credentials.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            // The warning names the file's path.
            EXPECT_NE(credentials.warnings[0].find(file.string()), std::string::npos);
        }
    }
}

// A pipe serves as well as a file ("<(pass show varnel)", /dev/stdin, "-").
TEST(PasswordFile, PipesAndTheStandardInputServeAsWellAsFiles)
{
    struct Case {
        const char* name;
        bool fifo;  // else the standard input
        const char* argument;
    } const cases[] = {
        {"a named pipe", true, nullptr},
        {"-", false, "-"},
        {"/dev/stdin", false, "/dev/stdin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string argument = c.argument ? c.argument : "";
        int fds[2] = {-1, -1};
        int saved_stdin = -1;
        std::thread writer;
        // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
        // thread and is joined after credentials_from_file has read it.
        if (c.fifo) {
            const fs::path fifo = dir.path() / "pw";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            argument = fifo.string();
            writer = std::thread([fifo] {
                const int fd = ::open(fifo.c_str(), O_WRONLY);
                // 12 bytes: the 3-byte mark, the 8 of demo2024 and the newline.
                [[maybe_unused]] ssize_t n = ::write(fd,
                                                     "\xEF\xBB\xBF"
                                                     "demo2024\n",
                                                     12);
                ::close(fd);
            });
        } else {
            // The pipe is filled and its write end closed before the read, so the reader meets the
            // end of input after the line.
            ASSERT_EQ(::pipe(fds), 0);
            ASSERT_EQ(::write(fds[1], "demo2024\n", 9), 9);
            ::close(fds[1]);
            // The real standard input is kept in a duplicate and put back after the read, so later
            // tests see it unchanged; the pipe's read end is closed once it has been duplicated
            // onto descriptor 0.
            saved_stdin = ::dup(STDIN_FILENO);
            ::dup2(fds[0], STDIN_FILENO);
            ::close(fds[0]);
        }
        // For "-" and "/dev/stdin" the password is read from descriptor 0, here the pipe.
        const cli::Credentials credentials = cli::credentials_from_file("q", argument);
        if (writer.joinable())
            writer.join();
        if (saved_stdin >= 0) {
            ::dup2(saved_stdin, STDIN_FILENO);
            ::close(saved_stdin);
        }
        EXPECT_EQ(credentials.error, "");
        EXPECT_EQ(credentials.password, "demo2024");
        EXPECT_TRUE(credentials.warnings.empty());
    }
}

TEST(PasswordFile, AFileThatCannotBeReadSaysWhy)
{
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        const char* why;
    } const cases[] = {
        {(dir.path() / "missing").string(), "No such file or directory"},
        {dir.str(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const cli::Credentials credentials = cli::credentials_from_file("q", c.path);
        // The error holds both the path and the system's reason, the strerror text for a missing
        // file or for a directory.
        EXPECT_NE(credentials.error.find(c.path), std::string::npos) << credentials.error;
        EXPECT_NE(credentials.error.find(c.why), std::string::npos) << credentials.error;
    }
}

}  // namespace
