// The download role: exact byte ranges, validators, and the failure modes an
// updater must survive (Range ignored, a capped rate, a cut or lying body,
// no length, a stall).

#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"
#include "update/release_signing.h"
#include "update/signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using testsupport::SimProcess;

// One simulator process serves the whole suite. SetUp checks that it started and resets scenarios,
// so a scenario set by one test does not carry into the next.
class SimDownloads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<SimProcess>(); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(sim->ok()) << sim->error();
        ASSERT_TRUE(sim->reset_scenarios());
    }
    // Sends a hand-built GET to the downloads service, inserting extra header lines, each ending
    // in \r\n, before Connection: close. Closing makes the server end the reply by dropping the
    // connection, which the broken-body cases depend on; idle limits how long the read waits for
    // more bytes.
    static SimProcess::RawReply raw_get(const std::string& target, const std::string& extra = {},
                                        std::chrono::milliseconds idle = std::chrono::seconds(5))
    {
        return sim->raw_exchange("downloads",
                                 "GET " + target + " HTTP/1.1\r\nHost: " + sim->host("downloads") +
                                     "\r\n" + extra + "Connection: close\r\n\r\n",
                                 idle);
    }
    // inline static, so the member needs no definition outside the class.
    static inline std::unique_ptr<SimProcess> sim;
};

TEST_F(SimDownloads, RangesAreAnsweredExactly)
{
    // The whole 1000-byte body is what each ranged reply is cut from, and its ETag feeds the
    // If-Range cases.
    const auto whole = sim->get("downloads", "/blob/1000.zip");
    ASSERT_EQ(whole.status, 200);
    ASSERT_EQ(whole.body.size(), 1000u);
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    const std::string etag = whole.header("ETag");
    ASSERT_FALSE(etag.empty());

    struct Case {
        std::string range;
        std::string if_range;
        int status;
        std::string content_range;  // empty: none
        std::size_t first;
        std::size_t length;
    };
    const Case cases[] = {
        {"bytes=0-99", "", 206, "bytes 0-99/1000", 0, 100},
        {"bytes=900-", "", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-10", "", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=995-2000", "", 206, "bytes 995-999/1000", 995, 5},
        {"bytes=999-999", "", 206, "bytes 999-999/1000", 999, 1},
        {"bytes=1000-", "", 416, "bytes */1000", 0, 0},
        {"bytes=0-1,5-6", "", 200, "", 0, 1000},
        {"bytes=200-299", etag, 206, "bytes 200-299/1000", 200, 100},
        {"bytes=200-299", "\"stale\"", 200, "", 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range + " " + c.if_range);
        std::multimap<std::string, std::string> headers{{"Range", c.range}};
        if (!c.if_range.empty())
            headers.emplace("If-Range", c.if_range);
        const auto reply = sim->get("downloads", "/blob/1000.zip", headers);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("Content-Range"), c.content_range);
        // A 416 reply's body is not compared.
        if (c.status != 416) {
            EXPECT_EQ(reply.body, whole.body.substr(c.first, c.length));
        }
    }
}

TEST_F(SimDownloads, BlobsAreDeterministicPerSizeAndSeedWithTheirDigest)
{
    // The name reads size-seed: 4096 bytes with seed 7. The same name repeats the same bytes, and
    // another seed changes both bytes and ETag.
    const auto a = sim->get("downloads", "/blob/4096-7.bin");
    const auto again = sim->get("downloads", "/blob/4096-7.bin");
    const auto other = sim->get("downloads", "/blob/4096-8.bin");
    EXPECT_EQ(a.body, again.body);
    EXPECT_NE(a.body, other.body);
    EXPECT_NE(a.header("ETag"), other.header("ETag"));

    testsupport::TempDir dir;
    const std::string file = dir.str() + "/blob";
    std::ofstream(file, std::ios::binary) << a.body;
    // sha256sum prints 64 hex characters before the file name; only those are read. The served
    // .sha256 must be exactly that digest plus a newline.
    std::string computed(64, '\0');
    FILE* pipe = ::popen(("sha256sum " + file).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(std::fread(computed.data(), 1, 64, pipe), 64u);
    ::pclose(pipe);
    EXPECT_EQ(sim->get("downloads", "/blob/4096-7.bin.sha256").body, computed + "\n");
}

TEST_F(SimDownloads, ThePackageIsAZipWithAValidator)
{
    // The HEAD is sent raw; it must announce the GET body's Content-Length and carry no body
    // itself.
    const auto head =
        sim->raw_exchange("downloads", "HEAD /Download/varnel_V3.1.0.zip HTTP/1.1\r\nHost: x\r\n"
                                       "Connection: close\r\n\r\n");
    const auto package = sim->get("downloads", "/Download/varnel_V3.1.0.zip");
    ASSERT_EQ(package.status, 200);
    // rfind at position 0 checks that the body starts with the zip signature.
    EXPECT_EQ(package.body.rfind("PK\x03\x04", 0), 0u);
    EXPECT_NE(package.body.find("version.txt"), std::string::npos);
    EXPECT_NE(head.head().find("Content-Length: " + std::to_string(package.body.size())),
              std::string::npos);
    EXPECT_EQ(head.body(), "");
    // Two GETs of the package give one ETag, so the validator is stable between requests.
    EXPECT_EQ(package.header("ETag"),
              sim->get("downloads", "/Download/varnel_V3.1.0.zip").header("ETag"));
}

TEST_F(SimDownloads, PackageTopPutsEveryFileUnderOneFolderAndIsSignedAsServed)
{
    const auto plain = sim->get("downloads", "/Download/varnel_V3.1.0.zip");
    ASSERT_EQ(plain.status, 200);
    const std::string top = "Varnel 客户端";
    ASSERT_TRUE(sim->set_scenario("package_top", "downloads", {{"folder", top}}));
    const auto package = sim->get("downloads", "/Download/varnel_V3.1.0.zip");
    ASSERT_EQ(package.status, 200);
    // A download resumed with If-Range must not mix the two packages.
    EXPECT_NE(package.header("ETag"), plain.header("ETag"));

    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "package.zip";
    std::ofstream(file, std::ios::binary) << package.body;
    const std::filesystem::path fixture = std::filesystem::path(SIMULATOR_FIXTURES) / "downloads";
    // Each fixture file must sit only under the top folder, byte for byte, and never at the
    // archive's root.
    for (const char* name : {"version.txt", "更新说明.txt", "皮肤资源/说明.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(fixture / "package" / name, std::ios::binary);
        const std::string expected{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(testsupport::zip_entry(file.string(), top + "/" + name), expected);
        EXPECT_FALSE(testsupport::zip_entry(file.string(), name));
    }

    // The .sig statement is checked with the fixture's public key, and first_mismatch must find
    // nothing against the package as served, top folder included.
    const auto anchor = update::load_trust_anchor(fixture / "update-key.pub");
    ASSERT_EQ(anchor.state, update::TrustAnchor::State::Ready);
    const auto checked = update::check_statement_file(
        sim->get("downloads", "/Download/varnel_V3.1.0.zip.sig").body, anchor.key);
    ASSERT_TRUE(checked.statement) << checked.error;
    EXPECT_FALSE(update::first_mismatch(file, *checked.statement));
}

TEST_F(SimDownloads, PackageTopRefusesAFolderThatIsNotOnePathComponent)
{
    // Empty, ".", ".." and any name with a slash or backslash are refused; the package and its
    // signature then both answer 404.
    for (const char* folder : {"", ".", "..", "a/b", "../up", "a\\b"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(sim->set_scenario("package_top", "downloads", {{"folder", folder}}));
        EXPECT_EQ(sim->get("downloads", "/Download/varnel_V3.1.0.zip").status, 404);
        EXPECT_EQ(sim->get("downloads", "/Download/varnel_V3.1.0.zip.sig").status, 404);
    }
    // The installer is one file: it has no folder to go under.
    EXPECT_EQ(sim->get("downloads", "/Download/setup.exe").status, 200);
}

TEST_F(SimDownloads, RangeIgnoredAnswersTheWholeFile)
{
    ASSERT_TRUE(sim->set_scenario("range_ignored", "downloads"));
    const auto reply = sim->get("downloads", "/blob/1000.zip", {{"Range", "bytes=0-9"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), 1000u);
    EXPECT_EQ(reply.header("Content-Range"), "");
    // Accept-Ranges is also missing, so the reply gives no sign that ranges work.
    EXPECT_EQ(reply.header("Accept-Ranges"), "");
}

TEST_F(SimDownloads, BrokenBodiesEndShortOfWhatTheHeadersPromise)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> params;
        std::string length_header;  // expected Content-Length line, empty: none
        std::size_t body_bytes;
    };
    // close_early cuts at 5000 bytes unless "after" sets the point. size_lie announces 1024 bytes
    // more than it sends. no_length sends all 10000 bytes with no Content-Length, ended only by
    // the close.
    const Case cases[] = {
        {"close_early", {}, "Content-Length: 10000", 5000},
        {"close_early", {{"after", "1234"}}, "Content-Length: 10000", 1234},
        {"size_lie", {}, "Content-Length: 11024", 10000},
        {"no_length", {}, "", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim->reset_scenarios());
        ASSERT_TRUE(sim->set_scenario(c.name, "downloads", c.params));
        const auto reply = raw_get("/blob/10000.zip");
        EXPECT_FALSE(reply.idle_expired);  // the server closed the connection
        EXPECT_EQ(reply.body().size(), c.body_bytes);
        // A Content-Length line must be present exactly when the case names one.
        EXPECT_EQ(reply.head().find("Content-Length:") == std::string::npos,
                  c.length_header.empty());
        if (!c.length_header.empty()) {
            EXPECT_NE(reply.head().find(c.length_header), std::string::npos) << reply.head();
        }
    }
}

TEST_F(SimDownloads, SizeLieAlsoShowsInRangedReplies)
{
    ASSERT_TRUE(sim->set_scenario("size_lie", "downloads", {{"extra", "500"}}));
    // With extra 500 the announced size grows from 1000 to 1500, so 900-1499 looks valid in
    // Content-Range, yet only the 100 real bytes 900-999 arrive.
    const auto reply = raw_get("/blob/1000.zip", "Range: bytes=900-1499\r\n");
    EXPECT_NE(reply.head().find("Content-Range: bytes 900-1499/1500"), std::string::npos)
        << reply.head();
    EXPECT_EQ(reply.body().size(), 100u);
}

TEST_F(SimDownloads, RateCapHoldsEachConnectionBack)
{
    ASSERT_TRUE(sim->set_scenario("rate_cap", "downloads", {{"rate", "20000"}}));
    const auto reply = raw_get("/blob/40000.bin");
    EXPECT_EQ(reply.body().size(), 40000u);
    // A lower bound of 1500 ms on 40000 bytes shows that the cap of 20000 is holding the transfer
    // back.
    EXPECT_GE(reply.elapsed, std::chrono::milliseconds(1500));
}

TEST_F(SimDownloads, AStallSendsHeadersAndThenNothing)
{
    ASSERT_TRUE(sim->set_scenario("stall", "downloads"));
    // A short idle of 700 ms ends the read quickly. idle_expired being true means the server never
    // closed the connection.
    const auto reply = raw_get("/blob/1000.zip", {}, std::chrono::milliseconds(700));
    EXPECT_TRUE(reply.idle_expired);
    EXPECT_NE(reply.head().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(reply.body(), "");
}

}  // namespace
