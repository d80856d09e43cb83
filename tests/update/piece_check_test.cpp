// The engine's pieces and the checks of the release statement: the statement
// before any byte of the package, each piece of the package as it arrives.
#include "update/downloader.h"
#include "update/piece_check.h"

#include "support/files.h"
#include "support/temp_dir.h"
#include "update/release_signing.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using testsupport::FileServer;
using testsupport::FileServerOptions;
using update::DownloadEvent;
using update::DownloadEventKind;
using update::PackageVerdict;

// What a download showed: its events, and the verdict as it stood when the
// finished event came.
struct Seen {
    // Appended under fetch's mutex by the downloader's callback, in the order the events arrive.
    std::vector<DownloadEvent> events;
    // Set only by the Finished event; fetch waits for it, so an empty value after fetch means the
    // 60-second wait ran out.
    std::optional<DownloadEvent> finished;
    PackageVerdict verdict_at_finish = PackageVerdict::NotChecked;
    bool disk_full = false;
    // When the transfers ended, as the engine told it at the finished event,
    // and when that event came.
    std::optional<std::chrono::steady_clock::time_point> transfer_ended;
    // Taken while the Finished event is handled; the tests compare it with transfer_ended to show
    // the transfers ended before that event.
    std::chrono::steady_clock::time_point finished_at{};
};

// Each test gets a fresh key pair and temporary directory; every fetch writes Temp.zip in that
// directory, so a later fetch in a test writes over the earlier file.
class PieceCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto keys = update::generate_key_pair();
        // Generating a key pair can fail; ASSERT in SetUp stops the test before any body runs with
        // an unset key.
        ASSERT_TRUE(keys);
        m_keys = *keys;
    }

    // Downloads from `server`, checked against the statement when a key is given.
    Seen fetch(const FileServer& server, std::optional<update::PublicKey> key,
               const std::function<void(update::DownloadOptions&)>& change = {})
    {
        std::mutex mutex;
        std::condition_variable done;
        Seen seen;
        update::Downloader downloader;
        update::DownloadOptions options;
        options.url = server.url();
        options.destination = (m_dir.path() / "Temp.zip").string();
        // Without a key no statement is asked for and nothing is checked; with one, the statement
        // comes from the server's .sig path and must name client.zip, or the verdict is OtherFile.
        if (key) {
            options.trust_key = key;
            options.statement_url = server.url("/pkg/client.zip.sig");
            options.address_name = "client.zip";
        }
        // Runs after the defaults are set, so a test can override any of them, such as
        // lowest_release or free_space_margin.
        if (change)
            change(options);
        downloader.start(options, [&](const DownloadEvent& event) {
            std::lock_guard lock(mutex);
            seen.events.push_back(event);
            if (event.kind == DownloadEventKind::Finished) {
                seen.finished = event;
                // The verdict, disk_full and transfer_ended are read while the Finished event is
                // being delivered, so each shows the state at that moment, not one settled later.
                seen.verdict_at_finish = downloader.verdict();
                seen.disk_full = downloader.disk_full();
                seen.transfer_ended = downloader.transfer_ended();
                seen.finished_at = std::chrono::steady_clock::now();
                done.notify_all();
            }
        });
        std::unique_lock lock(mutex);
        // The predicate also covers a Finished event delivered before this wait starts, so an
        // early notify is not lost.
        done.wait_for(lock, std::chrono::seconds(60), [&] { return seen.finished.has_value(); });
        return seen;
    }
    // The name and release default to client.zip, the name fetch asks for, and release 7, which
    // the older-release test compares with lowest_release.
    std::string statement_of(const std::string& bytes, const update::SecretKey& key,
                             const std::string& name = "client.zip", std::int64_t release = 7)
    {
        return update::sign_statement(update::describe_bytes(bytes, name, release, "V3.0.7"), key);
    }

    testsupport::TempDir m_dir;
    update::KeyPair m_keys;
};

// Each ConnectionStarted event gives a range inclusive at both ends: position is its first byte
// and range_last its last.
std::vector<std::pair<long long, long long>> ranges_asked(const Seen& seen)
{
    std::vector<std::pair<long long, long long>> ranges;
    for (const DownloadEvent& event : seen.events)
        if (event.kind == DownloadEventKind::ConnectionStarted)
            ranges.emplace_back(event.position, event.range_last);
    return ranges;
}

// GET requests of the package itself, not of its statement.
std::size_t package_gets(const FileServer& server)
{
    // HEAD requests and statement fetches are not counted, only GETs of the package.
    std::size_t gets = 0;
    for (const auto& request : server.requests())
        gets += request.method == "GET" && !request.path.ends_with(".sig") ? 1 : 0;
    return gets;
}

TEST_F(PieceCheckTest, PiecesAreTakenInAscendingOrderOnKeptConnections)
{
    const std::string body = testsupport::pseudo_random_bytes(20 * 1000 * 1000 + 1, 21);
    FileServerOptions options;
    options.keep_alive = true;
    FileServer server(body, options);
    const Seen seen = fetch(server, std::nullopt);
    ASSERT_TRUE(seen.finished);
    EXPECT_TRUE(seen.finished->whole);
    EXPECT_TRUE(testsupport::read_file(m_dir.path() / "Temp.zip") == body);

    // Handed out from the first byte up, each piece where the last ended.
    const auto ranges = ranges_asked(seen);
    // More than five ranges, so the order check below covers more than a trivial split.
    ASSERT_GT(ranges.size(), 5u);
    long long next = 0;
    // Each range must start right after the one before; e.g. ranges (0, 99) and (100, 249) move
    // next from 0 to 100 to 250, and after the last one next must equal the body size, so no byte
    // is missed or asked for twice.
    for (const auto& [first, last] : ranges) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, static_cast<long long>(body.size()));
    // Five connections at most (the probe's included), each asked for several pieces.
    EXPECT_EQ(package_gets(server), ranges.size());
    EXPECT_LE(server.connections(), 5);
}

TEST_F(PieceCheckTest, VerdictIsReadyWithTheFinishedEvent)
{
    // Three pieces of the statement, the last one short.
    const std::string body = testsupport::pseudo_random_bytes(10 * 1000 * 1000 + 5, 22);
    // Signed by the test's key over the true body; the tampering cases keep this statement and
    // change what is served instead.
    const std::string good = statement_of(body, m_keys.secret_key);
    const auto stranger = update::generate_key_pair();
    ASSERT_TRUE(stranger);
    // Flips one bit of a copy at the given offset, so the served file differs from the statement
    // in that byte alone.
    const auto corrupted_at = [&](std::size_t at) {
        std::string bytes = body;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    // Every case starts from kept-alive connections and applies its own changes on top.
    const auto with = [](const std::function<void(FileServerOptions&)>& change) {
        FileServerOptions options;
        options.keep_alive = true;
        change(options);
        return options;
    };
    const auto as_is = [](FileServerOptions&) {};
    // Offset at which the tampering cases change the served bytes, inside the 10,000,005-byte
    // body.
    const std::int64_t middle = 5 * 1000 * 1000;
    const struct {
        const char* name;
        std::string served;
        std::string statement;
        FileServerOptions server;
        bool whole;
        PackageVerdict verdict;
    } cases[] = {
        {"good", body, good, with(as_is), true, PackageVerdict::Good},
        {"good, each reply closes its connection", body, good,
         with([](FileServerOptions& o) { o.keep_alive = false; }), true, PackageVerdict::Good},
        {"good, a piece breaks off and resumes", body, good,
         with([](FileServerOptions& o) { o.cut_once_at = 3 * 1000 * 1000 + 17; }), true,
         PackageVerdict::Good},
        {"good, the server ignores Range", body, good,
         with([](FileServerOptions& o) { o.honour_ranges = false; }), true, PackageVerdict::Good},
        // Pieces arrive, then the file changes: it is fetched again from the
        // start on one connection, and the check starts over with it.
        {"good, the file changes after some pieces", body, good, with([](FileServerOptions& o) {
             o.etag_after_head = "\"v2\"";
             o.etag_after_gets = 6;
         }),
         true, PackageVerdict::Good},
        {"good, chunked without a length", body, good, with([](FileServerOptions& o) {
             o.honour_ranges = false;
             o.send_length = false;
             o.chunked = true;
         }),
         true, PackageVerdict::Good},
        {"one reply tampered: its piece is fetched again", body, good,
         with([middle](FileServerOptions& o) {
             o.tamper_at = middle;
             o.tamper_replies = 1;
         }),
         true, PackageVerdict::Good},
        {"tampered again when fetched again", body, good, with([middle](FileServerOptions& o) {
             o.tamper_at = middle;
             o.tamper_replies = 2;
         }),
         false, PackageVerdict::BadSignature},
        {"tampered on one connection: nothing to fetch again", body, good,
         with([middle](FileServerOptions& o) {
             o.honour_ranges = false;
             o.send_length = false;
             o.chunked = true;
             o.tamper_at = middle;
             o.tamper_replies = 1;
         }),
         false, PackageVerdict::BadSignature},
        {"corrupted at the first byte", corrupted_at(0), good, with(as_is), false,
         PackageVerdict::BadSignature},
        {"corrupted at the last byte", corrupted_at(body.size() - 1), good, with(as_is), false,
         PackageVerdict::BadSignature},
        {"statement by another key", body, statement_of(body, stranger->secret_key), with(as_is),
         false, PackageVerdict::BadSignature},
        {"not a statement", body, "<html>Not Found</html>", with(as_is), false,
         PackageVerdict::BadSignature},
        {"statement of another file name", body,
         statement_of(body, m_keys.secret_key, "update-key.pub"), with(as_is), false,
         PackageVerdict::OtherFile},
        {"server announces another size", body, good,
         with([](FileServerOptions& o) { o.extra_length = 1; }), false, PackageVerdict::OtherFile},
        {"cut short: nothing to judge", body, good,
         with([](FileServerOptions& o) { o.cut_at = 4 * 1000 * 1000; }), false,
         PackageVerdict::NotChecked},
    };
    // Each case gets its own server and a fetch with the test's key, so requests and connections
    // are counted per case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileServerOptions options = c.server;
        // The statement served at the .sig path comes from the case, whatever the server options
        // in that case say.
        options.statement = c.statement;
        FileServer server(c.served, options);
        const Seen seen = fetch(server, m_keys.public_key);
        ASSERT_TRUE(seen.finished);
        EXPECT_EQ(seen.finished->whole, c.whole);
        EXPECT_EQ(seen.verdict_at_finish, c.verdict);
        ASSERT_TRUE(seen.transfer_ended.has_value());
        // The transfers must have ended no later than the Finished event, so the verdict read
        // there saw every byte.
        EXPECT_LE(*seen.transfer_ended, seen.finished_at);
        // Only whole downloads have their file compared with what was served.
        if (c.whole)
            EXPECT_TRUE(testsupport::read_file(m_dir.path() / "Temp.zip") == c.served);
        // A statement refused names nothing to fetch.
        if (c.verdict == PackageVerdict::BadSignature && c.served == body && c.statement != good)
            EXPECT_EQ(package_gets(server), 0u);
    }
}

TEST_F(PieceCheckTest, PieceFetchedAgainComesOnANewConnection)
{
    const std::string body = testsupport::pseudo_random_bytes(10 * 1000 * 1000, 24);
    FileServerOptions options;
    options.keep_alive = true;
    options.statement = statement_of(body, m_keys.secret_key);
    // tamper_replies of 1 means only the first reply at that offset is wrong, so the piece asked
    // for again arrives intact and the verdict becomes Good.
    options.tamper_at = 9 * 1000 * 1000;  // in the last piece, found wrong after the last byte
    options.tamper_replies = 1;
    FileServer server(body, options);
    const Seen seen = fetch(server, m_keys.public_key);
    ASSERT_TRUE(seen.finished);
    EXPECT_TRUE(seen.finished->whole);
    EXPECT_EQ(seen.verdict_at_finish, PackageVerdict::Good);
    const auto ranges = ranges_asked(seen);
    ASSERT_FALSE(ranges.empty());
    // As the last range asked, the third piece, from 2 * kPieceSize to the last byte, must have
    // been asked for again after its check failed.
    EXPECT_EQ(ranges.back(),
              std::make_pair(2LL * update::kPieceSize, static_cast<long long>(body.size()) - 1));
    // Asked for on a connection that had carried nothing before.
    const auto requests = server.requests();
    // The Range header of that second request, inclusive at both ends as HTTP byte ranges are.
    const std::string again =
        "bytes=" + std::to_string(2 * update::kPieceSize) + "-" + std::to_string(body.size() - 1);
    ASSERT_EQ(requests.back().range, again);
    // Every earlier request, the statement's included, came on another connection, so the piece
    // was not asked for again on a connection that had carried bytes.
    for (std::size_t i = 0; i + 1 < requests.size(); ++i)
        EXPECT_NE(requests[i].connection, requests.back().connection);
    EXPECT_TRUE(testsupport::read_file(m_dir.path() / "Temp.zip") == body);
}

TEST_F(PieceCheckTest, StatementOfAnOlderReleaseIsRefusedBeforeThePackage)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000, 25);
    const struct {
        std::int64_t lowest;
        PackageVerdict verdict;
    } cases[] = {
        {6, PackageVerdict::Good}, {7, PackageVerdict::Good}, {8, PackageVerdict::OlderRelease}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowest);
        FileServerOptions options;
        options.statement = statement_of(body, m_keys.secret_key, "client.zip", 7);
        FileServer server(body, options);
        const Seen seen = fetch(server, m_keys.public_key,
                                [&](update::DownloadOptions& o) { o.lowest_release = c.lowest; });
        ASSERT_TRUE(seen.finished);
        EXPECT_EQ(seen.verdict_at_finish, c.verdict);
        EXPECT_EQ(seen.finished->whole, c.verdict == PackageVerdict::Good);
        if (c.verdict != PackageVerdict::Good)
            EXPECT_EQ(server.requests().size(), 1u);  // the statement alone
    }
}

TEST_F(PieceCheckTest, NoRoomForTheFileFailsBeforeItsFirstByte)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000, 26);
    // The server holds a statement in both runs, but only the signed run asks for it.
    for (const bool signed_run : {false, true}) {
        SCOPED_TRACE(signed_run);
        FileServerOptions options;
        options.statement = statement_of(body, m_keys.secret_key);
        FileServer server(body, options);
        const Seen seen =
            fetch(server, signed_run ? std::optional(m_keys.public_key) : std::nullopt,
                  [](update::DownloadOptions& o) { o.free_space_margin = std::int64_t{1} << 62; });
        ASSERT_TRUE(seen.finished);
        EXPECT_FALSE(seen.finished->whole);
        EXPECT_TRUE(seen.disk_full);
        // No package GET in either run, so the room check comes before the first byte of the
        // package is asked for.
        EXPECT_EQ(package_gets(server), 0u);
    }
}

TEST_F(PieceCheckTest, WithoutAKeyNothingIsChecked)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000, 23);
    FileServerOptions options;
    // Served but never asked for: without a key no .sig path is requested, as the loop below
    // checks.
    options.statement = "not looked at";
    FileServer server(body, options);
    const Seen seen = fetch(server, std::nullopt);
    ASSERT_TRUE(seen.finished);
    EXPECT_TRUE(seen.finished->whole);
    EXPECT_EQ(seen.verdict_at_finish, PackageVerdict::NotChecked);
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.ends_with(".sig"));
}

// Connections fill the file at several places at once: each piece is checked
// as soon as its own bytes are written, whatever the pieces before it miss.
TEST(PieceCheckSpans, EachPieceIsJudgedOnItsOwnBytes)
{
    using update::kPieceSize;
    using update::PieceCheck;
    // Three full pieces and 1,000 bytes more, so piece 3 is the short last one; pieces count from
    // 0, as wrong_piece does.
    const std::string body = testsupport::pseudo_random_bytes(3 * kPieceSize + 1000, 27);
    const auto statement = update::describe_bytes(body, "client.zip", 7, "V3.0.7");
    // The second value is one past the last byte: adjacent spans share their bound, e.g. span(0,
    // 1) and span(1, p1), and span(p3, end) ends at the body's size.
    const auto span = [](std::int64_t first, std::int64_t end) { return std::pair(first, end); };
    const std::int64_t p1 = kPieceSize, p2 = 2 * kPieceSize, p3 = 3 * kPieceSize;
    const std::int64_t end = static_cast<std::int64_t>(body.size());
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // in the order written
        std::int64_t tampered;  // this byte differs on disk; -1: none
        PieceCheck::Verdict verdict;
        // The index take_mismatch must report, or -1 when every piece matches; e.g. byte p2 + 3
        // lies in piece 2.
        std::int64_t wrong_piece;
    } cases[] = {
        {"a later piece wrong, the pieces before it not written",
         {span(p2 + 5, p3), span(p2, p2 + 5)},
         p2 + 3,
         PieceCheck::Verdict::Mismatch,
         2},
        {"the last piece wrong, alone", {span(p3, end)}, end - 1, PieceCheck::Verdict::Mismatch, 3},
        {"pieces from the last to the first, halves swapped",
         {span(p3 + 500, end), span(p3, p3 + 500), span(p2 + 7, p3), span(p2, p2 + 7),
          span(p1 + kPieceSize / 2, p2), span(p1, p1 + kPieceSize / 2), span(1, p1), span(0, 1)},
         -1,
         PieceCheck::Verdict::Matched,
         -1},
        {"spans across piece borders, some twice",
         {span(p1 - 10, p2 + 10), span(0, p1), span(p2, end), span(p1 - 10, p3 + 1)},
         -1,
         PieceCheck::Verdict::Matched,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string on_disk = body;
        // The on-disk copy differs in one bit while the statement still describes the unchanged
        // body.
        if (c.tampered >= 0)
            on_disk[static_cast<std::size_t>(c.tampered)] ^= 0x01;
        ASSERT_TRUE(testsupport::write_file(dir.path() / "Temp.zip", on_disk));
        const int fd = ::open((dir.path() / "Temp.zip").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        {
            // Scoped so the check is destroyed before the descriptor it was given is closed.
            PieceCheck check(fd, statement, {}, 2);
            for (const auto& [first, last] : c.spans)
                check.written(first, last);
            // A piece left waiting for bytes before it would block the wait.
            auto verdict = std::async(std::launch::async, [&] { return check.wait(); });
            // After 30 seconds stop() is called and get() waits for wait() to return; a verdict
            // other than the expected one then fails the case.
            if (verdict.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
                check.stop();
            EXPECT_EQ(verdict.get(), c.verdict);
            // Only mismatch cases ask which piece was wrong; e.g. the case tampering end - 1
            // expects piece 3.
            if (c.wrong_piece >= 0)
                EXPECT_EQ(check.take_mismatch(), std::optional<std::int64_t>(c.wrong_piece));
        }
        ::close(fd);
    }
}

}  // namespace
