/*
 * Tests how the updater reads its task from the command line. read_task joins the arguments after
 * the program path with nothing between them and splits the result on "<#>". It turns "<?>" back
 * into spaces and needs exactly seven fields. It then gives a verdict from the http prefix, the
 * install path and the download kind. encode_fields builds such lines and is the inverse of the
 * splitting. split_fields, download_kind and has_http_prefix are also checked on their own, each
 * against a table of inputs and expected results.
 */
#include "update/task/command_line.h"
#include "update/task/download_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using update::DownloadKind;
using update::UpdateTask;

// Lists the seven UpdateTask fields in their command-line order so a decoded task compares with a
// plain vector. The order is title, link caption, link address, install path, download address,
// completion message, open-after flag. It must match kWorkedFields and the positions used with
// encode_fields below.
std::vector<std::string> fields_of(const UpdateTask& t)
{
    return {t.window_title,     t.link_caption,       t.link_address,      t.install_path,
            t.download_address, t.completion_message, t.open_after_install};
}

// One row of the parameterized table. The name becomes the gtest test name, so it may only hold
// letters, digits and underscores.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;              // those after the program path
    std::optional<std::vector<std::string>> fields;  // nothing: not seven fields
};

// One full argument whose two addresses carry "<?>" where the space goes. kWorkedFields is its
// decoding, with each "<?>" turned back into " ".
const std::string kWorked =
    "自动更新<#>如果自动更新失败，请点此至官网下载<#>http://host/pkg/client<?>2.zip<#>"
    "/home/u/Apps/Client<#>http://host/pkg/client<?>2.zip<#>自动更新完成<#>假";
const std::vector<std::string> kWorkedFields = {"自动更新",
                                                "如果自动更新失败，请点此至官网下载",
                                                "http://host/pkg/client 2.zip",
                                                "/home/u/Apps/Client",
                                                "http://host/pkg/client 2.zip",
                                                "自动更新完成",
                                                "假"};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, DecodesFieldsOrRejects)
{
    const CommandLineCase& c = GetParam();
    const update::TaskReading reading = update::read_task(c.arguments);
    // Asserting first stops the case before *c.fields or *reading.task is dereferenced on a wrong
    // accept or reject. A task is filled whenever seven fields are found, even if later checks
    // fail, so cases with non-http addresses still decode here.
    ASSERT_EQ(reading.task.has_value(), c.fields.has_value());
    if (reading.task) {
        EXPECT_EQ(fields_of(*reading.task), *c.fields);
    } else {
        // Every rejected row in this table fails on the field count: eight fields, six fields, or
        // no text at all.
        EXPECT_EQ(reading.verdict, update::TaskVerdict::NotSevenFields);
    }
}

// A trailing "<#>" leaves an empty last field that is dropped, so "a<#>...<#>g<#>" has only six
// fields. An empty field between two separators keeps its place. An empty argument list or a
// single empty argument joins to empty text and yields zero fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"WorkedExample", {kWorked}, kWorkedFields},
        CommandLineCase{"FieldsSplitOverSeveralArgumentsJoinWithNothingBetween",
                        {"自动更新<#>如果自动更新失败，", "请点此至官网下载<#>http://host/pkg/",
                         "client<?>2.zip<#>/home/u/Apps/Client<#>http://host/pkg/client<?>2.zip<#>",
                         "自动更新完成<#>假"},
                        kWorkedFields},
        CommandLineCase{"EightFieldsRejected", {kWorked + "<#>多余"}, std::nullopt},
        CommandLineCase{"EmptySeventhFieldIsNotCounted",
                        {"a<#>b<#>c<#>/d/e<#>http://h/f.zip<#>g<#>"},
                        std::nullopt},
        CommandLineCase{"EmptyMiddleFieldCounts",
                        {"标题<#><#>http://h/f.zip<#>/d/e<#>http://h/f.zip<#>不提示<#>真"},
                        std::vector<std::string>{"标题", "", "http://h/f.zip", "/d/e",
                                                 "http://h/f.zip", "不提示", "真"}},
        CommandLineCase{"SpaceMarkInsideFieldBecomesSpace",
                        {"a<#>b<#>c<#>/d/e<#>http://h/f.zip<#>更新<?>已<?><?>完成<#>假"},
                        std::vector<std::string>{"a", "b", "c", "/d/e", "http://h/f.zip",
                                                 "更新 已  完成", "假"}},
        CommandLineCase{"ChineseAroundMarkersStaysWhole",
                        {"窗口<#>链接文字<#>地址<#>路径<#>下载<#>消息<?>文字<#>真"},
                        std::vector<std::string>{"窗口", "链接文字", "地址", "路径", "下载",
                                                 "消息 文字", "真"}},
        CommandLineCase{"NoArgumentsRejected", {}, std::nullopt},
        CommandLineCase{"EmptyArgumentRejected", {""}, std::nullopt}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        // gtest appends this string to the suite name, so each case is reported by its own name.
        return std::string(info.param.name);
    });

// Each case breaks one rule in an otherwise valid line. encode_fields does not escape "<#>", so a
// separator inside the address adds two fields (one for each address slot), giving nine. A
// separator inside the install path gives eight. An empty install path still leaves seven fields
// because only the last field is dropped when empty, and it is judged relative.
TEST(ReadTaskTest, VerdictFollowsTheUpdatersOrderOfChecks)
{
    // Builds one argument with the same address in both the link and download slots.
    const auto line = [](const std::string& install_path, const std::string& address) {
        return update::encode_fields({"t", "l", address, install_path, address, "不提示", "假"});
    };
    const struct {
        const char* name;
        std::string argument;
        update::TaskVerdict verdict;
        std::optional<DownloadKind> kind;
    } cases[] = {
        {"zip", line("/opt/varnel", "http://h/pkg/client 2.zip"), update::TaskVerdict::Valid,
         DownloadKind::Zip},
        {"exe", line("/opt/varnel", "http://h/setup.exe"), update::TaskVerdict::Valid,
         DownloadKind::Exe},
        {"address holding the separator", line("/opt/varnel", "http://h/a<#>b.zip"),
         update::TaskVerdict::NotSevenFields, std::nullopt},
        {"install path holding the separator", line("/opt/a<#>b", "http://h/a.zip"),
         update::TaskVerdict::NotSevenFields, std::nullopt},
        {"https", line("/opt/varnel", "https://h/a.zip"), update::TaskVerdict::NotHttp,
         std::nullopt},
        {"relative install path", line("opt/varnel", "http://h/a.zip"),
         update::TaskVerdict::RelativeInstallPath, std::nullopt},
        {"empty install path", line("", "http://h/a.zip"), update::TaskVerdict::RelativeInstallPath,
         std::nullopt},
        {"no known kind", line("/opt/varnel", "http://h/pkg/client.rar"),
         update::TaskVerdict::UnknownKind, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const update::TaskReading reading = update::read_task({c.argument});
        EXPECT_EQ(reading.verdict, c.verdict);
        // The kind is only reported for valid lines; every rejected case expects none.
        EXPECT_EQ(reading.kind, c.kind);
        // The task is present for every verdict except NotSevenFields, because the later checks
        // run on fields that were already decoded.
        EXPECT_EQ(reading.task.has_value(), c.verdict != update::TaskVerdict::NotSevenFields);
    }
}

TEST(EncodeFieldsTest, SpacesInsideTheFieldsBecomeMarksAndEmptyFieldsKeepTheirPlaces)
{
    // Each space becomes "<?>" and fields are joined with "<#>" with no trailing separator. "a b",
    // "", "  " gives "a<?>b", then "<#>", nothing, "<#>", then "<?><?>". An empty list gives an
    // empty string.
    EXPECT_EQ(update::encode_fields({"a b", "", "  "}), "a<?>b<#><#><?><?>");
    EXPECT_EQ(update::encode_fields({}), "");
}

// "<#>" splits into two empty fields and drops the last, leaving one. "<#<#>>" matches only the
// whole three-character marker, leaving "<#" and ">". Empty text gives no fields at all.
TEST(SplitFieldsTest, EmptyLastFieldDroppedOthersKept)
{
    const struct {
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"<#>", {""}},
        {"a<#>", {"a"}},
        {"<#><#>b", {"", "", "b"}},
        {"a<#>b<#>", {"a", "b"}},
        {"<#<#>>", {"<#", ">"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(update::split_fields(c.text), c.fields);
    }
}

// An address ending in ".zip" or ".exe", in either letter case, decides first. Otherwise the first
// marker found inside the address decides, with zip checked before exe.
// "client.zip?name=setup.exe" ends in ".exe" and so is Exe. "setup.exe/client.zip?x" has no known
// ending and both markers inside, so it is Zip.
TEST(DownloadKindTest, FirstMatchingRuleWins)
{
    const struct {
        const char* address;
        std::optional<DownloadKind> kind;
    } cases[] = {
        {"http://h/pkg/client.zip", DownloadKind::Zip},
        {"http://h/pkg/CLIENT.ZIP", DownloadKind::Zip},
        {"http://h/pkg/setup.EXE", DownloadKind::Exe},
        {"http://h/get?file=client.zip&v=3", DownloadKind::Zip},
        {"http://h/get?file=setup.exe&v=3", DownloadKind::Exe},
        {"http://h/setup.exe/client.zip?x", DownloadKind::Zip},     // both inside: zip first
        {"http://h/client.zip?name=setup.exe", DownloadKind::Exe},  // the ending decides first
        {"http://h/pkg/client.rar", std::nullopt},
        {"http://h/pkg/client", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(update::download_kind(c.address), c.kind);
    }
}

TEST(HttpPrefixTest, OnlyLowerCasePlainHttpAccepted)
{
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"http://h/a.zip", true},  {"https://h/a.zip", false},
        {"HTTP://h/a.zip", false}, {"Http://h/a.zip", false},
        {"ftp://h/a.zip", false},  {" http://h/a.zip", false},
        {"http:/h/a.zip", false},  {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(update::has_http_prefix(c.address), c.accepted);
    }
}

}  // namespace
