/*
 * Drives update::Downloader against a local FileServer that can misbehave in set ways. Each test
 * starts a download into a temporary directory and a Recorder collects its events under a mutex.
 * The test waits for Finished, then checks the whole flag, the file on disk and the requests the
 * server logged. The file also replaces the process's getaddrinfo, so hosts ending in
 * ".slow.invalid" stall for 20 seconds and a cancel can be timed against a stuck lookup. Cases
 * cover ranged pieces guarded by If-Range, concurrency and the resetting byte counter,
 * untrustworthy servers, resuming a broken range, a signed statement fetched first, address
 * escaping and an absent server.
 */
#include "update/downloader.h"

#include "update/release_signing.h"

#include "support/files.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "update/support/file_server.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Name lookups of hosts under ".slow.invalid" take 20 seconds, as they do
// behind a dead name server; every other lookup is the system's own.
std::atomic<int> g_slow_lookups{0};

}  // namespace

// Defined at global scope with C linkage, so it overrides the C library's getaddrinfo for the
// whole test process.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT finds the next definition in load order, the system one. Being static, it is
    // looked up once and then reused for every ordinary lookup.
    static const auto system_lookup = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::string_view(node).ends_with(".slow.invalid")) {
        // The count lets a test see that the stalled lookup has actually begun.
        ++g_slow_lookups;
        std::this_thread::sleep_for(std::chrono::seconds(20));
        // EAI_AGAIN reports a temporary name-server failure once the 20 seconds are over.
        return EAI_AGAIN;
    }
    return system_lookup(node, service, hints, result);
}

namespace {

using testsupport::FileServer;
using testsupport::FileServerOptions;
using update::DownloadEvent;
using update::DownloadEventKind;

// Collects the engine's events; waits for Finished with a time limit.
class Recorder {
public:
    update::Downloader::EventHandler handler()
    {
        // The handler may run while the test thread is waiting or reading, hence the lock around
        // every access to m_events.
        return [this](const DownloadEvent& event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            if (event.kind == DownloadEventKind::Finished)
                m_finished.notify_all();
        };
    }
    // The predicate form checks for a Finished event that arrived before the wait and ignores
    // spurious wakeups. It returns nothing if the limit passes first, and a zero limit makes it a
    // check that does not block.
    std::optional<DownloadEvent>
    wait_finished(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_mutex);
        const auto found = [this] { return finished_event().has_value(); };
        if (!m_finished.wait_for(lock, limit, found))
            return std::nullopt;
        return finished_event();
    }
    std::vector<DownloadEvent> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::size_t count(DownloadEventKind kind)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(
            std::count_if(m_events.begin(), m_events.end(),
                          [kind](const DownloadEvent& e) { return e.kind == kind; }));
    }

private:
    // Callers already hold m_mutex. Returns the first Finished event recorded.
    std::optional<DownloadEvent> finished_event() const
    {
        for (const DownloadEvent& e : m_events)
            if (e.kind == DownloadEventKind::Finished)
                return e;
        return std::nullopt;
    }
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<DownloadEvent> m_events;
};

class DownloaderTest : public ::testing::Test {
protected:
    update::DownloadOptions options_for(const FileServer& server)
    {
        update::DownloadOptions options;
        options.url = server.url();
        options.destination = (m_dir.path() / "Temp.zip").string();
        return options;
    }
    std::string downloaded() { return testsupport::read_file(m_dir.path() / "Temp.zip"); }
    // Fetches from `server` to the end: true when the file arrived whole and as sent.
    bool fetch_whole_file(const FileServer& server, const std::string& body, Recorder& recorder)
    {
        update::Downloader downloader;
        if (!downloader.start(options_for(server), recorder.handler()))
            return false;
        const auto finished = recorder.wait_finished();
        // Whole means the engine's own verdict and a byte-for-byte match with the body.
        return finished && finished->whole && downloaded() == body;
    }

    testsupport::TempDir m_dir;
};

// Keeps only GET requests, since HEAD and other probes are not pieces of the file.
std::vector<testsupport::LoggedRequest> gets_of(const FileServer& server)
{
    std::vector<testsupport::LoggedRequest> gets;
    for (const auto& request : server.requests())
        if (request.method == "GET")
            gets.push_back(request);
    return gets;
}

TEST_F(DownloaderTest, FiftyMegabytesArriveIntactInPiecesThatTileTheFile)
{
    // The extra 3 bytes keep the size off any round boundary, so the last piece is shorter than
    // the rest.
    const std::string body = testsupport::pseudo_random_bytes(50 * 1000 * 1000 + 3);
    FileServer server(body);
    ASSERT_TRUE(server.listening());
    update::Downloader downloader;
    Recorder recorder;
    ASSERT_TRUE(downloader.start(options_for(server), recorder.handler()));
    const auto finished = recorder.wait_finished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->total, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(finished->whole, true);
    EXPECT_TRUE(downloaded() == body) << "file differs from what the server sent";
    EXPECT_EQ(downloader.downloaded_bytes(), static_cast<std::int64_t>(body.size()));

    // One ranged GET per piece; together they tile the file exactly, each
    // guarded by the ETag.
    const auto gets = gets_of(server);
    // One ConnectionEnded per GET means no connection failed and no piece was asked twice.
    ASSERT_EQ(gets.size(), recorder.count(DownloadEventKind::ConnectionEnded));
    EXPECT_GT(gets.size(), 5u);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& get : gets) {
        EXPECT_EQ(get.if_range, "\"v1\"");
        long long first = -1, last = -1;
        // sscanf returns 2 only when both the first and last byte numbers are present, so an
        // open-ended "bytes=N-" fails the case.
        ASSERT_EQ(std::sscanf(get.range.c_str(), "bytes=%lld-%lld", &first, &last), 2) << get.range;
        ranges.emplace_back(first, last);
    }
    // After sorting by first byte, each range must start right after the previous one's last byte.
    // For example, 0-9999 must be followed by 10000-something. Ending at 50,000,003 proves the
    // pieces have no gaps or overlaps.
    std::sort(ranges.begin(), ranges.end());
    std::int64_t next = 0;
    for (const auto& [first, last] : ranges) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, static_cast<std::int64_t>(body.size()));

    const auto events = recorder.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, DownloadEventKind::Started);
    EXPECT_EQ(events.front().total, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(recorder.count(DownloadEventKind::ConnectionStarted), gets.size());
}

// 1,000,000 bytes at 256,000 bytes a second take about 3.9 s on one connection.
TEST_F(DownloaderTest, FiveConnectionsRunAtOnceAndTheCounterResetsOnRead)
{
    // Paced at 256 kB/s per connection: one connection alone would need 4 s.
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000);
    FileServerOptions paced;
    paced.bytes_per_second = 256 * 1000;
    FileServer server(body, paced);
    update::Downloader downloader;
    Recorder recorder;
    ASSERT_TRUE(downloader.start(options_for(server), recorder.handler()));
    std::int64_t taken = 0;
    // The loop stops at Finished. It also stops once the running sum exceeds the file size, so a
    // counter that counts bytes twice ends the loop instead of spinning.
    while (!recorder.wait_finished(std::chrono::seconds(0)) &&
           taken <= static_cast<std::int64_t>(body.size())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // take_received_bytes returns the bytes since the last call and zeroes the counter. The
        // sum of all calls therefore equals the file size exactly, and a further call returns 0.
        taken += downloader.take_received_bytes();
    }
    const auto finished = recorder.wait_finished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->whole, true);
    taken += downloader.take_received_bytes();
    EXPECT_EQ(taken, static_cast<std::int64_t>(body.size()));  // each byte counted once
    EXPECT_EQ(downloader.take_received_bytes(), 0);
    // max_concurrent is the server's peak count of connections open at the same time.
    EXPECT_GE(server.max_concurrent(), 5);
    EXPECT_TRUE(downloaded() == body);
}

struct ServerCase {
    const char* name;
    FileServerOptions server;
    bool whole;
    // 2 << 30 is 2,147,483,648 bytes, far above the 2,000,007-byte body unless a case lowers it.
    std::int64_t max_size = std::int64_t{2} << 30;
};

// Lets a captureless lambda adjust default options inside a brace initializer.
FileServerOptions with(void (*change)(FileServerOptions&))
{
    FileServerOptions options;
    change(options);
    return options;
}

class ServerBehaviourTest : public DownloaderTest,
                            public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ServerBehaviourTest, OnlyAWholeVerifiedFileCountsAsComplete)
{
    const ServerCase& c = GetParam();
    const std::string body = testsupport::pseudo_random_bytes(2 * 1000 * 1000 + 7, 3);
    FileServer server(body, c.server);
    update::Downloader downloader;
    Recorder recorder;
    auto options = options_for(server);
    options.max_size = c.max_size;
    ASSERT_TRUE(downloader.start(options, recorder.handler()));
    const auto finished = recorder.wait_finished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->whole, c.whole);
    if (c.whole) {
        EXPECT_EQ(finished->total, static_cast<std::int64_t>(body.size()));
        EXPECT_TRUE(downloaded() == body);
    }
}

// Rows that expect a whole file must still deliver it by some route. Chunked replies without a
// length count as whole because the last chunk marks the end. A reply ended only by the connection
// closing cannot be told from a cut, so it is incomplete. extra_length declares 1000 bytes more
// than are sent. The two cap rows set max_size to 1,000,000 bytes, below the 2,000,007-byte body,
// with and without a known length.
INSTANTIATE_TEST_SUITE_P(
    Servers, ServerBehaviourTest,
    ::testing::Values(
        ServerCase{"IgnoresRange", with([](FileServerOptions& o) { o.honour_ranges = false; }),
                   true},
        ServerCase{"RefusesHead", with([](FileServerOptions& o) { o.head_allowed = false; }), true},
        ServerCase{"NoEtag", with([](FileServerOptions& o) { o.etag.clear(); }), true},
        ServerCase{"ChunkedWithoutLength", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.send_length = false;
                       o.chunked = true;
                   }),
                   true},
        ServerCase{"NoLengthEndedByClose", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.send_length = false;
                   }),
                   false},
        ServerCase{"ClosesEarly", with([](FileServerOptions& o) { o.cut_at = 1500000; }), false},
        ServerCase{"ClosesEarlyWithoutRanges", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.cut_at = 1500000;
                   }),
                   false},
        ServerCase{"ChunkedCutShort", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.send_length = false;
                       o.chunked = true;
                       o.cut_at = 1500000;
                   }),
                   false},
        ServerCase{"LiesAboutSize", with([](FileServerOptions& o) { o.extra_length = 1000; }),
                   false},
        ServerCase{"LiesAboutSizeWithoutRanges", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.extra_length = 1000;
                   }),
                   false},
        ServerCase{"LargerThanTheCap", FileServerOptions{}, false, 1000 * 1000},
        ServerCase{"NoLengthLargerThanTheCap", with([](FileServerOptions& o) {
                       o.honour_ranges = false;
                       o.send_length = false;
                       o.chunked = true;
                   }),
                   false, 1000 * 1000}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// Leaves -1 in a field that the Range header does not supply.
std::pair<long long, long long> range_of(const testsupport::LoggedRequest& request)
{
    long long first = -1, last = -1;
    std::sscanf(request.range.c_str(), "bytes=%lld-%lld", &first, &last);
    return {first, last};
}

TEST_F(DownloaderTest, RangeThatBreaksOffResumesWhereItStoppedAndCompletes)
{
    const std::string body = testsupport::pseudo_random_bytes(2 * 1000 * 1000 + 7, 5);
    FileServerOptions options;
    options.cut_once_at = 1000003;  // inside one of the pieces
    FileServer server(body, options);
    Recorder recorder;
    ASSERT_TRUE(fetch_whole_file(server, body, recorder));
    EXPECT_EQ(recorder.count(DownloadEventKind::ConnectionFailed), 1u);
    const auto gets = gets_of(server);
    // The broken GET produced no ConnectionEnded event, so GETs outnumber those events by exactly
    // one.
    ASSERT_EQ(gets.size(), recorder.count(DownloadEventKind::ConnectionEnded) + 1);
    // One more request asks for exactly the rest of the broken range.
    const auto resumed = std::find_if(
        gets.begin(), gets.end(), [](const auto& get) { return range_of(get).first == 1000003; });
    ASSERT_NE(resumed, gets.end());
    const auto broken = std::find_if(gets.begin(), gets.end(), [&](const auto& get) {
        return range_of(get).first < 1000003 && range_of(get).second == range_of(*resumed).second;
    });
    EXPECT_NE(broken, gets.end()) << resumed->range;
    EXPECT_EQ(resumed->if_range, "\"v1\"");
}

// In each case the ranged replies cannot be used as they are. The file must still arrive whole,
// after ranged GETs come first and are followed by exactly one GET without a Range header.
TEST_F(DownloaderTest, RangeRepliesThatCannotBeTrustedFallBackToOneConnection)
{
    const struct {
        const char* name;
        FileServerOptions server;
    } cases[] = {
        {"206 with another Content-Range", with([](FileServerOptions& o) { o.range_shift = 1; })},
        {"file changed after the HEAD",
         with([](FileServerOptions& o) { o.etag_after_head = "\"v2\""; })},
        {"file changed, If-Range ignored", with([](FileServerOptions& o) {
             o.etag_after_head = "\"v2\"";
             o.if_range_ignored = true;
         })},
    };
    const std::string body = testsupport::pseudo_random_bytes(2 * 1000 * 1000 + 7, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileServer server(body, c.server);
        Recorder recorder;
        ASSERT_TRUE(fetch_whole_file(server, body, recorder));
        // Ranged requests first, then exactly one for the whole file (ranges
        // still in flight may be logged after it).
        const auto gets = gets_of(server);
        ASSERT_FALSE(gets.empty());
        EXPECT_FALSE(gets.front().range.empty());
        EXPECT_EQ(std::count_if(gets.begin(), gets.end(),
                                [](const auto& get) { return get.range.empty(); }),
                  1);
    }
}

TEST_F(DownloaderTest, StatementComesFirstAndWithoutItThePackageIsNotFetched)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000, 11);
    // A statement signed over the body, served next to the package at a .sig address.
    const auto keys = update::generate_key_pair();
    ASSERT_TRUE(keys);
    const std::string statement = update::sign_statement(
        update::describe_bytes(body, "client.zip", 1, "V1"), keys->secret_key);
    // A loopback port with nothing listening, so the statement's host never answers.
    const int closed_port = testsupport::closed_loopback_port();
    const struct {
        const char* name;
        std::optional<std::string> statement;  // served at *.sig; nothing: 404
        bool elsewhere;                        // the statement's host does not answer
        update::StatementFetch fetch;
    } cases[] = {
        {"arrives", statement, false, update::StatementFetch::Arrived},
        {"not found", std::nullopt, false, update::StatementFetch::Refused},
        {"more than a statement", std::string(update::kStatementFileMax + 1, 'a'), false,
         update::StatementFetch::Refused},
        {"no answer", statement, true, update::StatementFetch::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileServerOptions options;
        options.statement = c.statement;
        FileServer server(body, options);
        update::Downloader downloader;
        Recorder recorder;
        auto download = options_for(server);
        download.trust_key = keys->public_key;
        download.address_name = "client.zip";
        download.statement_url =
            c.elsewhere ? "http://127.0.0.1:" + std::to_string(closed_port) + "/pkg/client.zip.sig"
                        : server.url("/pkg/client.zip.sig");
        ASSERT_TRUE(downloader.start(download, recorder.handler()));
        const auto finished = recorder.wait_finished();
        ASSERT_TRUE(finished);
        // statement_fetch reports how the statement step ended: Arrived, Refused or NoAnswer.
        EXPECT_EQ(downloader.statement_fetch(), c.fetch);
        const bool arrived = c.fetch == update::StatementFetch::Arrived;
        EXPECT_EQ(finished->whole, arrived);
        EXPECT_EQ(downloader.statement().has_value(), arrived);
        const auto requests = server.requests();
        // With a statement, the .sig request is logged before any request for the package.
        if (arrived) {
            ASSERT_GE(requests.size(), 2u);
            EXPECT_EQ(requests.front().path, "/pkg/client.zip.sig");
            EXPECT_TRUE(downloaded() == body);
        } else {
            // Without one, only the .sig address is ever requested and no Started event occurs, so
            // the package is never touched.
            for (const auto& request : requests)
                EXPECT_EQ(request.path, "/pkg/client.zip.sig");
            EXPECT_EQ(recorder.count(DownloadEventKind::Started), 0u);
        }
    }
}

TEST_F(DownloaderTest, CancelDuringASlowNameLookupDoesNotWaitForIt)
{
    update::Downloader downloader;
    Recorder recorder;
    update::DownloadOptions options;
    options.url = "http://packages.slow.invalid/pkg/client.zip";
    options.destination = (m_dir.path() / "Temp.zip").string();
    const int before = g_slow_lookups.load();
    ASSERT_TRUE(downloader.start(options, recorder.handler()));
    // Polls up to 10 s for the stalled lookup to begin, so the cancel lands inside its 20-second
    // sleep.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_slow_lookups.load() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(g_slow_lookups.load(), before) << "the lookup never started";
    const auto cancelling = std::chrono::steady_clock::now();
    downloader.cancel();
    // The lookup still has most of its 20 seconds to go.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelling, std::chrono::seconds(5));
    EXPECT_FALSE(downloader.running());
    EXPECT_EQ(recorder.count(DownloadEventKind::Finished), 0u);
}

// The server logs the raw request path: spaces become %20 and the UTF-8 bytes of the Chinese
// character are percent-encoded.
TEST_F(DownloaderTest, AddressWithSpacesAndChineseIsEscapedOnTheWire)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000);
    FileServer server(body);
    update::Downloader downloader;
    Recorder recorder;
    auto options = options_for(server);
    options.url = server.url("/pkg/client 2 新.zip");
    ASSERT_TRUE(downloader.start(options, recorder.handler()));
    const auto finished = recorder.wait_finished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->whole, true);
    EXPECT_TRUE(downloaded() == body);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path, "/pkg/client%202%20%E6%96%B0.zip");
}

TEST_F(DownloaderTest, NoServerFinishesIncomplete)
{
    // The inner scope destroys the server, leaving a port on which nothing listens.
    int port = 0;
    {
        FileServer gone("x");
        port = gone.port();
    }
    update::Downloader downloader;
    Recorder recorder;
    update::DownloadOptions options;
    options.url = "http://127.0.0.1:" + std::to_string(port) + "/pkg/client.zip";
    options.destination = (m_dir.path() / "Temp.zip").string();
    ASSERT_TRUE(downloader.start(options, recorder.handler()));
    const auto finished = recorder.wait_finished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->whole, false);
    // Finished still arrives, marked incomplete, but no Started event precedes it.
    EXPECT_EQ(recorder.count(DownloadEventKind::Started), 0u);
}

TEST_F(DownloaderTest, CancelStopsAtOnceWithoutFinishedEvent)
{
    // 5,000,000 bytes at 50,000 bytes a second per connection are far from done after 300 ms. The
    // cancel must return within 5 s, leave the engine stopped and emit no Finished event.
    FileServerOptions slow;
    slow.bytes_per_second = 50 * 1000;
    FileServer server(testsupport::pseudo_random_bytes(5 * 1000 * 1000), slow);
    update::Downloader downloader;
    Recorder recorder;
    ASSERT_TRUE(downloader.start(options_for(server), recorder.handler()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = std::chrono::steady_clock::now();
    downloader.cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(downloader.running());
    EXPECT_EQ(recorder.count(DownloadEventKind::Finished), 0u);
}

}  // namespace
