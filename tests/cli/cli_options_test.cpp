// The command line of varnel-rank: what it accepts and what it refuses.
#include "client/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using ranking::Engine;

// With no arguments all three engines are chosen, in the order Baidu, 360, Sogou, with no user and
// no JSON.
TEST(CliOptions, DefaultsAndEveryOption)
{
    const cli::ParsedOptions none = cli::parse_options({});
    ASSERT_EQ(none.error, "");
    EXPECT_EQ(none.options.engines,
              (std::vector<Engine>{Engine::Baidu, Engine::So360, Engine::Sogou}));
    EXPECT_TRUE(none.options.user.empty());
    EXPECT_FALSE(none.options.json);

    // Both "--name value" and "--name=value" are accepted; the user name is trimmed of blanks; a
    // keyword given twice is kept once, at its first place; engine names are matched regardless of
    // case and blanks, and come back in the fixed order Baidu, Sogou rather than the order typed.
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
    EXPECT_TRUE(cli::parse_options({"--version"}).options.version);
    // Flags take no value: "--version=1" and "--verbose=1" are errors rather than true.
    EXPECT_FALSE(cli::parse_options({"--version=1"}).error.empty());
    EXPECT_TRUE(cli::parse_options({"--verbose"}).options.verbose);
    // verbose stays off unless --verbose is given, even with every other option set.
    EXPECT_FALSE(o.verbose);
    EXPECT_FALSE(cli::parse_options({"--verbose=1"}).error.empty());
    EXPECT_NE(cli::usage_text().find("--verbose"), std::string::npos);
}

TEST(CliOptions, BadArgumentsAreRefusedWithAReason)
{
    // Each reason is a piece of the error text, not all of it. "--engines ," splits into no engine
    // at all; a blank keyword counts as a missing value; --user and --password-file each need the
    // other; a bare word and a value on a flag are both unknown arguments.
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
        {{"--quiet"}, "unknown argument"},
        {{"qinghe"}, "unknown argument"},
        {{"--json=yes"}, "unknown argument"},
    };
    for (const Case& c : cases) {
        // The first argument labels which case failed.
        SCOPED_TRACE(c.args.front());
        const cli::ParsedOptions parsed = cli::parse_options(c.args);
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
}

// Keywords and the user name come in the locale's charset and are kept as
// UTF-8; file names stay the bytes they are.
TEST(CliOptions, TextIsReadInTheLocalesCharset)
{
    const std::string gbk_keyword = "\xD4\xB0\xC1\xD6";  // 园林 in GBK
    struct Case {
        const char* name;
        const char* charset;
        std::string keyword;
        const char* kept;  // nullptr: refused
    } const cases[] = {
        {"UTF-8 terminal", "UTF-8", "园林", "园林"},
        {"GBK terminal", "GBK", gbk_keyword, "园林"},
        {"GB18030 terminal", "GB18030", gbk_keyword, "园林"},
        {"plain C locale, UTF-8 typed", "ANSI_X3.4-1968", "园林", "园林"},
        {"GBK bytes on a UTF-8 terminal", "UTF-8", gbk_keyword, nullptr},
        {"not GBK on a GBK terminal", "GBK", "\x81", nullptr},
        {"GBK bytes in the C locale", "ANSI_X3.4-1968", gbk_keyword, nullptr},
    };
    // The second argument to parse_options is the terminal's charset. The keyword bytes go in both
    // as the keyword and as the user name, and the GBK bytes as the password file name, which must
    // come back byte for byte in every accepted case. ANSI_X3.4-1968 is the charset name the C
    // library reports for the C locale; there UTF-8 bytes are accepted while GBK bytes are
    // refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli::ParsedOptions parsed = cli::parse_options(
            {"--keyword", c.keyword, "--user", c.keyword, "--password-file", gbk_keyword},
            c.charset);
        if (!c.kept) {
            // A refusal must name --keyword.
            EXPECT_NE(parsed.error.find("--keyword"), std::string::npos) << parsed.error;
            continue;
        }
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.keywords, std::vector<std::string>{c.kept});
        EXPECT_EQ(parsed.options.user, c.kept);
        EXPECT_EQ(parsed.options.password_file, gbk_keyword);
    }
}

}  // namespace

namespace {

// Competitors are split on commas, trimmed, and stripped of empty items and repeats; an empty
// value, in either form, gives an empty list that is still set, unlike the nullopt of leaving the
// option out. Eleven addresses exceed the limit of ten, alert-move must be a whole number from 1
// to 99, and --no-alerts takes no value.
TEST(CliOptions, CompetitorsAndAlertRules)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::vector<std::string>> competitors;
        std::optional<int> move;
        bool no_alerts;
        const char* error;  // empty: accepted
    } const cases[] = {
        {{}, std::nullopt, std::nullopt, false, ""},
        {{"--competitors", " http://a.cn ,http://b.cn,,http://a.cn"},
         std::vector<std::string>{"http://a.cn", "http://b.cn"},
         std::nullopt,
         false,
         ""},
        {{"--competitors", ""}, std::vector<std::string>{}, std::nullopt, false, ""},
        {{"--competitors="}, std::vector<std::string>{}, std::nullopt, false, ""},
        {{"--alert-move", "8", "--no-alerts"}, std::nullopt, 8, true, ""},
        {{"--competitors"}, std::nullopt, std::nullopt, false, "needs a value"},
        {{"--competitors", "a,b,c,d,e,f,g,h,i,j,k"},
         std::nullopt,
         std::nullopt,
         false,
         "at most 10"},
        {{"--alert-move", "0"}, std::nullopt, std::nullopt, false, "from 1 to 99"},
        {{"--alert-move", "5x"}, std::nullopt, std::nullopt, false, "from 1 to 99"},
        {{"--no-alerts=yes"}, std::nullopt, std::nullopt, false, "unknown argument"},
    };
    for (const Case& c : cases) {
        // Cases are labelled by their first and last argument, or "none" for the empty one.
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0] + " " + c.args.back());
        const cli::ParsedOptions parsed = cli::parse_options(c.args);
        // An empty error string marks a case that must be accepted.
        if (*c.error) {
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            continue;
        }
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.competitors, c.competitors);
        EXPECT_EQ(parsed.options.alert_move, c.move);
        EXPECT_EQ(parsed.options.no_alerts, c.no_alerts);
    }
}

}  // namespace
