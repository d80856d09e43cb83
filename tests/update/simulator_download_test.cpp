// The download engine against the project's simulator: its download role
// answers HEAD, exact byte ranges with If-Range, and misbehaves on request.
#include "update/downloader.h"
#include "update/release_signing.h"
#include "update/signature.h"

#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using update::DownloadEvent;
using update::DownloadEventKind;

// Hashes the bytes with libsodium's SHA-256 and returns the 32-byte digest as 64 lowercase hex
// characters. The array has one more place for the terminator that sodium_bin2hex writes.
std::string sha256_hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Strips only trailing CR and LF characters, so a served digest line ending in "\r\n" compares
// equal to the bare hex digest. Spaces and leading characters are kept.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class SimulatorDownloadTest : public ::testing::Test {
protected:
    // Every test needs the simulator process. If it failed to start, the test stops here and
    // prints its error.
    void SetUp() override { ASSERT_TRUE(m_sim.ok()) << m_sim.error(); }

    // Downloads `target` of the download role; the Finished event, if any.
    std::optional<DownloadEvent> fetch(const std::string& target)
    {
        // All of these live in this stack frame, and the handler captures them by reference. The
        // handler ignores every event but Finished and sets result under the same mutex the wait
        // uses.
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<DownloadEvent> result;
        update::Downloader downloader;
        update::DownloadOptions options;
        options.url = m_sim.url("downloads") + target;
        options.destination = file().string();
        downloader.start(options, [&](const DownloadEvent& event) {
            if (event.kind != DownloadEventKind::Finished)
                return;
            std::lock_guard lock(mutex);
            result = event;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        // Waits at most 90 seconds. On a timeout, result is still empty, so the caller's
        // ASSERT_TRUE fails instead of the test hanging.
        finished.wait_for(lock, std::chrono::seconds(90), [&] { return result.has_value(); });
        return result;
    }
    std::filesystem::path file() const { return m_dir.path() / "Temp.zip"; }

    testsupport::SimProcess m_sim;
    testsupport::TempDir m_dir;
};

TEST_F(SimulatorDownloadTest, FiftyMegabytesArriveIntactOverRangeRequestsThatTileTheFile)
{
    const std::string target = "/blob/50000000-9.zip";
    const auto finished = fetch(target);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->whole);
    EXPECT_EQ(finished->total, 50000000);
    // The simulator serves the expected digest under the file's name plus ".sha256". Its body may
    // end in a line break, which is why it goes through trimmed.
    const auto expected = m_sim.get("downloads", target + ".sha256");
    ASSERT_EQ(expected.status, 200);
    EXPECT_EQ(sha256_hex(testsupport::read_file(file())), trimmed(expected.body));

    std::size_t heads = 0;
    std::map<long long, long long> ranges;
    // Only requests for this target count, so the digest fetch above, which has its own target, is
    // skipped.
    for (const auto& entry : m_sim.log("downloads")) {
        if (entry.target != target)
            continue;
        if (entry.method == "HEAD") {
            ++heads;
            continue;
        }
        ASSERT_EQ(entry.method, "GET");
        // Every ranged GET has to carry If-Range, so a file that changed on the server cannot be
        // stitched together from two versions.
        EXPECT_FALSE(entry.header("If-Range").empty());
        long long first = -1, last = -1;
        // Requires the closed form "bytes=first-last". An open-ended "bytes=first-" scans only one
        // number and fails the assertion.
        ASSERT_EQ(std::sscanf(entry.header("Range").c_str(), "bytes=%lld-%lld", &first, &last), 2);
        // Keyed by first byte, so the map sorts the pieces however the connections interleaved
        // them.
        ranges[first] = last;
    }
    // Exactly one HEAD for the whole download, whatever the number of connections.
    EXPECT_EQ(heads, 1u);
    EXPECT_GT(ranges.size(), 5u);  // pieces taken in turn by up to five connections
    // Checks that the pieces tile the file: each starts right after the previous one ends. For
    // example, 0-999 then 1000-1999 leaves next at 2000, and the last piece must end at byte
    // 49,999,999.
    long long next = 0;
    for (const auto& [first, last] : ranges) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, 50000000);
}

TEST_F(SimulatorDownloadTest, MisbehavingServerNeverYieldsACompleteWrongFile)
{
    // Each simulator scenario, with whether the download should still be reported whole. For the
    // false ones only the verdict is checked, since no complete file is expected.
    const struct {
        const char* scenario;
        bool whole;
    } cases[] = {
        {"range_ignored", true}, {"no_etag", true},    {"close_early", false},
        {"size_lie", false},     {"no_length", false},
    };
    const std::string target = "/blob/3000000-4.zip";
    // Fetched once, before any scenario is set.
    const std::string expected = trimmed(m_sim.get("downloads", target + ".sha256").body);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Reset before each case so the previous case's scenario does not stay active.
        ASSERT_TRUE(m_sim.reset_scenarios());
        ASSERT_TRUE(m_sim.set_scenario(c.scenario, "downloads"));
        const auto finished = fetch(target);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(sha256_hex(testsupport::read_file(file())), expected);
        }
    }
}

TEST_F(SimulatorDownloadTest, ServedFilesCarryAStatementSignedWithTheFixtureKey)
{
    // Loads the public key shipped with the simulator's fixtures; the test stops unless it loads
    // as Ready.
    const update::TrustAnchor anchor = update::load_trust_anchor(
        std::filesystem::path(SIMULATOR_FIXTURES) / "downloads/update-key.pub");
    ASSERT_EQ(anchor.state, update::TrustAnchor::State::Ready);
    // The expected status of the ".sig" reply, and whether its statement should verify against the
    // package.
    const struct {
        const char* scenario;  // nothing: as served by default
        int status;
        bool verifies;
    } cases[] = {
        {nullptr, 200, true}, {"wrong_signature", 200, false}, {"no_signature", 404, false}};
    for (const std::string target :
         {"/Download/varnel_V3.1.0.zip", "/Download/setup.exe", "/blob/300000-2.zip"}) {
        const auto package = m_sim.get("downloads", target);
        ASSERT_EQ(package.status, 200);
        // The package goes to disk as served, because first_mismatch checks a file, not bytes in
        // memory.
        ASSERT_TRUE(testsupport::write_file(file(), package.body));
        for (const auto& c : cases) {
            SCOPED_TRACE(target + " " + (c.scenario ? c.scenario : "signed"));
            ASSERT_TRUE(m_sim.reset_scenarios());
            if (c.scenario) {
                ASSERT_TRUE(m_sim.set_scenario(c.scenario, "downloads"));
            }
            const auto reply = m_sim.get("downloads", target + ".sig");
            EXPECT_EQ(reply.status, c.status);
            const auto checked = update::check_statement_file(reply.body, anchor.key);
            // Counts as verified only when the statement parses under the fixture key and
            // first_mismatch reports nothing.
            EXPECT_EQ(checked.statement && !update::first_mismatch(file(), *checked.statement),
                      c.verifies);
            if (checked.statement) {
                // Any statement that does parse must name the last path segment (for example
                // "setup.exe" for "/Download/setup.exe") and release 1.
                EXPECT_EQ(checked.statement->file_name, target.substr(target.rfind('/') + 1));
                EXPECT_EQ(checked.statement->release, 1);
            }
        }
    }
}

}  // namespace
