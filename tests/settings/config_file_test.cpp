// config.ini read and written key by key, GBK on disk, every other byte kept.

#include "client/settings/config_file.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An absent file reads as "<absent>", so it cannot be confused with an existing empty file.
std::string file_bytes(const std::string& path)
{
    return platform::read_file(path).value_or("<absent>");
}

void put_file(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps CR bytes and raw GBK unchanged. The temporary stream flushes and closes at
    // the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file as the iconv program decodes it from GBK; empty when it refuses.
std::string iconv_from_gbk(const std::string& path)
{
    // stderr is discarded. A non-zero exit from iconv, such as on bytes that are not GBK, turns
    // even partial output into an empty string.
    const std::string command = "iconv -f GBK -t UTF-8 '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    return ::pclose(pipe) == 0 ? out : std::string();
}

class ConfigFileTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Built on the temporary folder; path() is that folder plus "/config.ini".
    settings::ConfigFile config{dir.str()};
};

TEST_F(ConfigFileTest, AbsentFileReadsEmptyAndIsNotCreatedByReading)
{
    EXPECT_EQ(config.path(), dir.str() + "/config.ini");
    EXPECT_EQ(config.read("用户信息", "用户名"), "");
    // Reading an absent file must not create it.
    EXPECT_FALSE(std::filesystem::exists(config.path()));
}

TEST_F(ConfigFileTest, ValuesRoundTripAndTheFileIsGbk)
{
    // Values that INI readers often treat specially (extra "=", ";", quotes, brackets, surrounding
    // blanks, empty) must come back byte for byte.
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"equals", "a=b==c"},
        {"semicolon", "x;y; z"},
        {"blanks at both ends", "  padded\t "},
        {"only blanks", "   "},
        {"quoted", "\"quoted\""},
        {"one quote", "\"half"},
        {"empty", ""},
        {"用户名", "中文用户 名"},
        {"brackets", "[not a section]"},
        {"base64", "q83vAAECAwQFBgcICQ==+/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(config.write("用户信息", c.key, c.value));
        EXPECT_EQ(config.read("用户信息", c.key), c.value);
    }
    // Every value again, now that the file holds all of them.
    for (const auto& c : cases)
        EXPECT_EQ(config.read("用户信息", c.key), c.value) << c.key;

    // If the file held anything other than valid GBK, the decoded text would be empty and both
    // searches below would fail.
    const std::string decoded = iconv_from_gbk(config.path());
    EXPECT_NE(decoded.find("[用户信息]\n"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\n用户名=中文用户 名\n"), std::string::npos) << decoded;
}

TEST_F(ConfigFileTest, CharactersOutsideGbkSurviveAsGb18030)
{
    EXPECT_TRUE(config.write("用户信息", "用户名", "用户😀"));
    EXPECT_EQ(config.read("用户信息", "用户名"), "用户😀");
    // The character outside GBK must appear in the raw file as this four-byte GB18030 sequence.
    EXPECT_NE(file_bytes(config.path()).find("\x94\x39\xFC\x36"), std::string::npos);
}

TEST_F(ConfigFileTest, WriteChangesOnlyTheKeyItWrites)
{
    // The section name as raw GBK bytes, used to build files written by another program.
    const std::string gbk_section = "\xD3\xC3\xBB\xA7\xD0\xC5\xCF\xA2";  // 用户信息
    // Each case gives the file before one write and its exact bytes after. The line ending of the
    // file is kept, a missing final line end is added, a new key goes after the last non-blank
    // line of its section, and only the first of duplicate keys changes.
    const struct {
        const char* what;
        std::string before;
        std::string section;
        std::string key;
        std::string value;
        std::string after;
    } cases[] = {
        {"key replaced in place, CRLF kept",
         "; comment\r\n[A]\r\n  k = old \r\nother=1\r\n\r\n[B]\r\nk=2\r\n", "A", "k", "new",
         "; comment\r\n[A]\r\n  k =new\r\nother=1\r\n\r\n[B]\r\nk=2\r\n"},
        {"new key after the section's last line", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "v",
         "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
        {"new key in a last section without line end", "[A]\nx=1", "A", "k", "v",
         "[A]\nx=1\nk=v\n"},
        {"new section after a line without line end", "odd line", "S", "k", "v",
         "odd line\n[S]\nk=v\n"},
        {"names matched ignoring ASCII case", "[sEc]\nKEY=1\n", "SEC", "key", "2",
         "[sEc]\nKEY=2\n"},
        {"key before any section is not in the section", "k=1\n", "S", "k", "2", "k=1\n[S]\nk=2\n"},
        {"comment line is not a key", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
        {"first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
        {"key in a repeated section", "[A]\nx=1\n[B]\n[A]\nk=1\n", "A", "k", "2",
         "[A]\nx=1\n[B]\n[A]\nk=2\n"},
        {"GBK section", "[" + gbk_section + "]\r\nLLL=1\r\n", "用户信息", "LLL", "2",
         "[" + gbk_section + "]\r\nLLL=2\r\n"},
        {"empty file", "", "A", "k", "v", "[A]\nk=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the file, so no case sees another's result.
        put_file(config.path(), c.before);
        EXPECT_TRUE(config.write(c.section, c.key, c.value));
        EXPECT_EQ(file_bytes(config.path()), c.after);
        EXPECT_EQ(config.read(c.section, c.key), c.value);
    }
}

TEST_F(ConfigFileTest, GbkTrailBytesAreNeverTakenForAsciiCharacters)
{
    // 乚 is 81 5D (trail byte "]"); 丄 is 81 41 and 乤 81 61 ("A" and "a").
    EXPECT_TRUE(config.write("乚节", "丄", "upper"));
    EXPECT_TRUE(config.write("乚节", "乤", "lower"));
    EXPECT_EQ(config.read("乚节", "丄"), "upper");
    EXPECT_EQ(config.read("乚节", "乤"), "lower");
    // A section named only by the first character must not match. This shows that trail byte 0x5D
    // inside the header is not taken for the closing bracket.
    EXPECT_EQ(config.read("乚", "丄"), "");
    // The exact bytes: the header and two keys, each on its own line ending in LF.
    EXPECT_EQ(file_bytes(config.path()), "[\x81\x5D\xBD\xDA]\n\x81\x41=upper\n\x81\x61=lower\n");
}

TEST_F(ConfigFileTest, UnsafeNamesAndValuesAreRefused)
{
    // Each case would break the line structure or could not be found again as written: line
    // breaks, NUL, "=" or "]" in names, empty names, or a key starting with "[", ";" or a blank.
    const struct {
        std::string section;
        std::string key;
        std::string value;
    } cases[] = {
        {"A", "k", "line\nbreak"},
        {"A", "k", "x\r[B]"},
        {"A", "k", std::string("nul\0x", 5)},
        {"A", "k=v", "1"},
        {"A]", "k", "1"},
        {"A", "", "1"},
        {"", "k", "1"},
        {"A", "[k", "1"},
        {"A", ";k", "1"},
        {"A", " k", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_FALSE(config.write(c.section, c.key, c.value));
    }
    // Refused writes never create the file.
    EXPECT_FALSE(std::filesystem::exists(config.path()));
}

TEST_F(ConfigFileTest, GarbageAndHugeFilesKeepEveryByte)
{
    // The fixed seed makes the random bytes the same on every run.
    std::mt19937 random(7);
    std::string garbage(65536, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    std::string huge;
    // Lines repeat with section numbers 0 to 96 taken from the current size modulo 97, until the
    // text reaches 10 MiB. None of the sections is the one read below, so the write has to add it.
    while (huge.size() < 10 * 1024 * 1024)
        huge += "[section" + std::to_string(huge.size() % 97) +
                "]\nkey=value with = and ;\n"
                "line without equals\n";
    const struct {
        const char* what;
        std::string before;
    } cases[] = {
        {"binary garbage", garbage},
        {"garbage ending in a section header without \"]\"",
         garbage + "\n[\xD3\xC3\xBB\xA7\xD0\xC5\xCF\xA2"},
        {"10 MB", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_file(config.path(), c.before);
        // No case holds the key, so the read is empty and the write adds a new section.
        EXPECT_EQ(config.read("用户信息", "用户名"), "");
        EXPECT_TRUE(config.write("用户信息", "用户名", "张三"));
        EXPECT_EQ(config.read("用户信息", "用户名"), "张三");
        const std::string after = file_bytes(config.path());
        // Everything that was there is still there, in front of what was added.
        EXPECT_EQ(after.substr(0, c.before.size()), c.before);
        // 64 bytes leave room for one added header and key, not for any rewrite or duplication of
        // the content.
        EXPECT_LT(after.size(), c.before.size() + 64);
    }
}

bool superuser()
{
    // Effective uid 0 bypasses file permission bits.
    return ::geteuid() == 0;
}

TEST_F(ConfigFileTest, WritesFailQuietlyWhereNothingMayBeWritten)
{
    // A read-only file keeps its content.
    put_file(config.path(), "[A]\nk=1\n");
    ::chmod(config.path().c_str(), 0444);
    EXPECT_FALSE(config.write("A", "k", "2"));
    // The refused write leaves the old value readable.
    EXPECT_EQ(config.read("A", "k"), "1");

    // A folder nobody may create files in (the superuser passes permission
    // bits, so it gets a folder of the kernel's instead).
    testsupport::TempDir other;
    std::string folder = other.str();
    // Permission bits do not stop uid 0, so it gets a folder under /proc, where new files cannot
    // be created at all.
    if (superuser())
        folder = "/proc/self";
    else
        ::chmod(folder.c_str(), 0555);
    settings::ConfigFile locked(folder);
    EXPECT_FALSE(locked.write("A", "k", "1"));
    EXPECT_EQ(locked.read("A", "k"), "");
    // The file never existed here.
    locked.remove();  // ignored, no crash
}

TEST_F(ConfigFileTest, AccessTellsAFileThatCannotBeUsedFromAnAbsentOne)
{
    using Access = settings::ConfigFile::Access;
    const struct {
        const char* what;
        // The expected result for mode 0000 depends on superuser(), because uid 0 is not stopped
        // by permission bits.
        const char* content;  // nullptr: no file; "/": a folder in its place
        mode_t mode;
        Access expected;
    } cases[] = {
        {"absent", nullptr, 0, Access::Absent},
        {"an ordinary file", "[A]\nk=1\n", 0600, Access::Usable},
        {"an empty file", "", 0600, Access::Usable},
        {"mode 0000", "[A]\nk=1\n", 0000, superuser() ? Access::Unwritable : Access::Unreadable},
        {"read-only", "[A]\nk=1\n", 0444, Access::Unwritable},
        {"a folder in its place", "/", 0700, Access::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir folder;
        settings::ConfigFile file(folder.str());
        // The "/" marker puts a directory where config.ini would be.
        if (c.content && std::string(c.content) == "/") {
            std::filesystem::create_directory(file.path());
        } else if (c.content) {
            put_file(file.path(), c.content);
            ::chmod(file.path().c_str(), c.mode);
        }
        EXPECT_EQ(file.access(), c.expected);
        file.remove();
        // remove() deletes a file but not a directory, so the path survives only in the folder
        // case.
        EXPECT_EQ(std::filesystem::exists(file.path()), c.content && c.content[0] == '/');
    }
}

TEST_F(ConfigFileTest, RemoveDeletesTheFile)
{
    ASSERT_TRUE(config.write("A", "k", "1"));
    config.remove();
    EXPECT_FALSE(std::filesystem::exists(config.path()));
    // A second remove() on a missing file is harmless, and reads afterwards are empty.
    config.remove();
    EXPECT_EQ(config.read("A", "k"), "");
}

}  // namespace
