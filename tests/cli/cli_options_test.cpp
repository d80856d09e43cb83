// The command line of varnel-rank: what it accepts and what it refuses.
#include "client/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using ranking::Engine;

TEST(CliOptions, DefaultsAndEveryOption)
{
    const cli::ParsedOptions none = cli::parse_options({});
    ASSERT_EQ(none.error, "");
    EXPECT_EQ(none.options.engines,
              (std::vector<Engine>{Engine::Baidu, Engine::So360, Engine::Sogou}));
    EXPECT_TRUE(none.options.user.empty());
    EXPECT_FALSE(none.options.json);

    const cli::ParsedOptions all = cli::parse_options(
        {"--user", " qinghe ", "--password-file=/run/pw", "--keyword", "园林绿化",
         "--keyword=绿化工程", "--keyword", "园林绿化", "--engines", "sogou, BAIDU", "--json",
         "--xlsx", "out.xlsx", "--run-dir", "/opt/varnel", "--config-dir=/tmp/c"});
    ASSERT_EQ(all.error, "");
    const cli::Options& o = all.options;
    EXPECT_EQ(o.user, "qinghe");
    EXPECT_EQ(o.password_file, "/run/pw");
    EXPECT_EQ(o.keywords, (std::vector<std::string>{"园林绿化", "绿化工程"}));
    EXPECT_EQ(o.engines, (std::vector<Engine>{Engine::Baidu, Engine::Sogou}));
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.xlsx, "out.xlsx");
    EXPECT_EQ(o.run_dir, "/opt/varnel");
    EXPECT_EQ(o.config_dir, "/tmp/c");
    EXPECT_TRUE(cli::parse_options({"--help"}).options.help);
}

TEST(CliOptions, BadArgumentsAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } const cases[] = {
        {{"--engines", "google"}, "unknown engine"},
        {{"--engines", ","}, "at least one"},
        {{"--engines"}, "needs a value"},
        {{"--keyword", " "}, "needs a value"},
        {{"--user", "qinghe"}, "--user needs --password-file"},
        {{"--password-file", "pw"}, "--password-file needs --user"},
        {{"--verbose"}, "unknown argument"},
        {{"qinghe"}, "unknown argument"},
        {{"--json=yes"}, "unknown argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const cli::ParsedOptions parsed = cli::parse_options(c.args);
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
}

}  // namespace
