/*
 * Unit tests for the update-check helpers, with no process or network. They pin case-insensitive
 * version matching and reading the manifest's version and softurl as plain values. They also pin
 * the updater's program path and its one "<#>"-joined argument, and the rules for which tasks may
 * be handed to the updater.
 */
#include "client/account/update_check.h"

#include <gtest/gtest.h>

namespace {

using namespace account;

TEST(UpdateCheck, VersionsCompareWithoutLetterCase)
{
    struct Case {
        const char* published;
        bool same;
    };
    // Only a difference in letter case counts as the same version. A trailing space or a missing
    // leading V does not.
    const Case cases[] = {
        {"V3.0.6", true},  {"v3.0.6", true},   {"V3.0.5", false},
        {"V3.1.0", false}, {"V3.0.6 ", false}, {"3.0.6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published);
        EXPECT_EQ(same_version(c.published), c.same);
    }
}

TEST(UpdateCheck, ManifestMembersAreReadAsValues)
{
    struct Case {
        const char* reply;
        const char* version;
        const char* softurl;
    };
    // Escaped slashes in JSON strings are unescaped. A missing member reads as empty, and text
    // that is not JSON gives two empty values.
    const Case cases[] = {
        {R"({"version":"V3.1.0","softurl":"http:\/\/dl.example\/client 2.zip"})", "V3.1.0",
         "http://dl.example/client 2.zip"},
        {R"({"softurl":"http://dl.example/a.zip"})", "", "http://dl.example/a.zip"},
        {"version=V3.1.0", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const VersionManifest m = parse_manifest(c.reply);
        EXPECT_EQ(m.version, c.version);
        EXPECT_EQ(m.softurl, c.softurl);
    }
}

TEST(UpdateCheck, CommandLineEncodesSpacesInsideTheFieldsOnly)
{
    // The program is the run folder plus "/update". Spaces inside the URL and the folder become
    // "<?>", while the "<#>" separators stay as they are.
    const UpdaterLaunch launch =
        updater_launch("/home/u/My Apps/varnel", "http://dl.example/pkg/client 2.zip");
    EXPECT_EQ(launch.program, "/home/u/My Apps/varnel/update");
    EXPECT_EQ(launch.argument,
              "自动更新<#>如果自动更新失败，请点此至官网下载<#>http://dl.example/pkg/client<?>2.zip"
              "<#>/home/u/My<?>Apps/varnel<#>http://dl.example/pkg/client<?>2.zip<#>自动更新完成"
              "<#>假");
}

TEST(UpdateCheck, HandsOverOnlyATaskTheUpdaterTakes)
{
    struct Case {
        const char* softurl;
        const char* run_dir;
        bool accepted;
    };
    // Only an http URL ending in .zip or .exe is accepted, with an absolute run folder and no
    // "<#>" in either value.
    const Case cases[] = {
        {"http://dl.example/pkg/client 2.zip", "/home/u/My Apps/varnel", true},
        {"http://dl.example/setup.exe", "/opt/varnel", true},
        {"", "/opt/varnel", false},
        {"https://dl.example/a.zip", "/opt/varnel", false},
        // Each would make the updater end at once, and the client quit at every start.
        {"http://dl.example/a<#>b.zip", "/opt/varnel", false},
        {"http://dl.example/pkg/client.rar", "/opt/varnel", false},
        {"http://dl.example/a.zip", "relative/varnel", false},
        {"http://dl.example/a.zip", "/opt/v<#>x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.softurl);
        EXPECT_EQ(updater_accepts(c.run_dir, c.softurl), c.accepted);
    }
    // An empty URL still yields all seven fields, so refusing it depends on updater_accepts and
    // not on the field count.
    EXPECT_EQ(updater_fields("", "/opt/v").size(), 7u);
}

TEST(UpdateCheck, NoServiceBaseFailsWithoutARequest)
{
    // An empty service base fails at once, with the run folder unused.
    EXPECT_EQ(check_for_update("", "/opt/varnel").outcome, UpdateOutcome::Failed);
}

}  // namespace
