// The engine's pieces and the signature check made while they arrive.
#include "update/downloader.h"

#include "support/temp_dir.h"
#include "update/support/file_server.h"
#include "update/support/zip_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using testsupport::FileServer;
using testsupport::FileServerOptions;
using update::DownloadEvent;
using update::DownloadEventKind;
using update::SignatureCheck;

// What a download showed: its events, and the check as it stood when the
// finished event came.
struct Seen {
    // Every event the handler received, in arrival order.
    std::vector<DownloadEvent> events;
    std::optional<DownloadEvent> finished;
    // Stays NotChecked unless a Finished event arrives.
    SignatureCheck check_at_finish = SignatureCheck::NotChecked;
    // When the transfers ended, as the engine told it at the finished event,
    // and when that event came.
    std::optional<std::chrono::steady_clock::time_point> transfer_ended;
    // Read from the steady clock inside the handler, right after transfer_ended, so the two can be
    // compared.
    std::chrono::steady_clock::time_point finished_at{};
};

class StreamingCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh key pair. Only its public half is ever handed to the downloader.
        const auto keys = update::generate_key_pair();
        ASSERT_TRUE(keys);
        m_keys = *keys;
    }

    // Downloads from `server`, with the signature check when a key is given.
    Seen fetch(const FileServer& server, std::optional<update::PublicKey> key)
    {
        // The handler appends every event under the mutex. On Finished it reads signature_check()
        // and transfer_ended() from inside the handler, so the values are what the engine reported
        // at that event, not later.
        std::mutex mutex;
        std::condition_variable done;
        Seen seen;
        update::Downloader downloader;
        update::DownloadOptions options;
        options.url = server.url();
        options.destination = (m_dir.path() / "Temp.zip").string();
        if (key) {
            // The file server answers any path ending in ".sig", so this URL reaches it. Without a
            // key, no signature URL is set at all.
            options.signature_url = server.url("/pkg/client.zip.sig");
            options.signature_key = key;
        }
        downloader.start(options, [&](const DownloadEvent& event) {
            std::lock_guard lock(mutex);
            seen.events.push_back(event);
            if (event.kind == DownloadEventKind::Finished) {
                seen.finished = event;
                seen.check_at_finish = downloader.signature_check();
                seen.transfer_ended = downloader.transfer_ended();
                seen.finished_at = std::chrono::steady_clock::now();
                done.notify_all();
            }
        });
        std::unique_lock lock(mutex);
        // A 60-second bound. A download that never finishes leaves finished empty, so the caller's
        // ASSERT fails instead of hanging.
        done.wait_for(lock, std::chrono::seconds(60), [&] { return seen.finished.has_value(); });
        return seen;
    }
    std::string signature_of(const std::string& bytes, const update::SecretKey& key)
    {
        // Signs with the given secret key and returns the signature's text form, the shape the
        // server sends for ".sig".
        return update::signature_text(*update::sign_bytes(bytes, key));
    }

    testsupport::TempDir m_dir;
    update::KeyPair m_keys;
};

// Takes value1 and value2 of each ConnectionStarted event as the first and last byte asked for, in
// the order the events came.
std::vector<std::pair<long long, long long>> ranges_asked(const Seen& seen)
{
    std::vector<std::pair<long long, long long>> ranges;
    for (const DownloadEvent& event : seen.events)
        if (event.kind == DownloadEventKind::ConnectionStarted)
            ranges.emplace_back(event.value1, event.value2);
    return ranges;
}

TEST_F(StreamingCheckTest, PiecesAreTakenInAscendingOrderOnKeptConnections)
{
    // 20,000,001 deterministic bytes from seed 21. The other tests use their own seeds and sizes.
    const std::string body = testsupport::pseudo_random_bytes(20 * 1000 * 1000 + 1, 21);
    FileServerOptions options;
    // Keep-alive lets one connection take several pieces; the connection bound checked below
    // relies on it.
    options.keep_alive = true;
    FileServer server(body, options);
    const Seen seen = fetch(server, std::nullopt);
    ASSERT_TRUE(seen.finished);
    // The tests take a value2 of 1 on the Finished event to mean the file is whole.
    EXPECT_EQ(seen.finished->value2, 1);
    EXPECT_TRUE(testsupport::read_file(m_dir.path() / "Temp.zip") == body);

    // Handed out from the first byte up, each piece where the last ended.
    const auto ranges = ranges_asked(seen);
    ASSERT_GT(ranges.size(), 5u);
    long long next = 0;
    for (const auto& [first, last] : ranges) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, static_cast<long long>(body.size()));
    // Five connections at most (the probe's included), each asked for several pieces.
    std::size_t gets = 0;
    for (const auto& request : server.requests())
        gets += request.method == "GET" ? 1 : 0;
    // The server's GET count must equal the pieces announced, so no piece was requested twice or
    // without a ConnectionStarted event.
    EXPECT_EQ(gets, ranges.size());
    // Counts the connections the server accepted, the probe included.
    EXPECT_LE(server.connections(), 5);
}

TEST_F(StreamingCheckTest, VerdictIsReadyWithTheFinishedEvent)
{
    const std::string body = testsupport::pseudo_random_bytes(6 * 1000 * 1000 + 5, 22);
    const std::string good = signature_of(body, m_keys.secret_key);
    const auto stranger = update::generate_key_pair();
    ASSERT_TRUE(stranger);
    // Flips bit 0x40 of one byte (for example, 0x41 becomes 0x01). The size stays the same, so
    // only the signature can tell the difference.
    const auto corrupted_at = [&](std::size_t at) {
        std::string bytes = body;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    // Starts from keep-alive options and applies one change. Capture-less lambdas convert to the
    // function pointer it takes.
    const auto with = [](void (*change)(FileServerOptions&)) {
        FileServerOptions options;
        options.keep_alive = true;
        change(options);
        return options;
    };
    const struct {
        const char* name;
        std::string served;
        std::string signature;
        FileServerOptions server;
        bool whole;
        SignatureCheck check;
    } cases[] = {
        {"good", body, good, with([](FileServerOptions&) {}), true, SignatureCheck::Good},
        {"good, each reply closes its connection", body, good,
         with([](FileServerOptions& o) { o.keep_alive = false; }), true, SignatureCheck::Good},
        {"good, a piece breaks off and resumes", body, good,
         with([](FileServerOptions& o) { o.cut_once_at = 3 * 1000 * 1000 + 17; }), true,
         SignatureCheck::Good},
        {"good, the server ignores Range", body, good,
         with([](FileServerOptions& o) { o.honour_ranges = false; }), true, SignatureCheck::Good},
        // Pieces arrive, then the file changes: it is fetched again from the
        // start on one connection, and the check starts over with it.
        {"good, the file changes after some pieces", body, good, with([](FileServerOptions& o) {
             // The HEAD and the first six GETs see the default ETag; from the seventh GET on, the
             // server reports "v2".
             o.etag_after_head = "\"v2\"";
             o.etag_after_gets = 6;
         }),
         true, SignatureCheck::Good},
        {"good, chunked without a length", body, good, with([](FileServerOptions& o) {
             // With no ranges and no length, the whole body comes as 64 KiB chunks ended by a zero
             // chunk.
             o.honour_ranges = false;
             o.send_length = false;
             o.chunked = true;
         }),
         true, SignatureCheck::Good},
        {"by another key", body, signature_of(body, stranger->secret_key),
         with([](FileServerOptions&) {}), true, SignatureCheck::Bad},
        {"corrupted at the first byte", corrupted_at(0), good, with([](FileServerOptions&) {}),
         true, SignatureCheck::Bad},
        {"corrupted in the middle", corrupted_at(body.size() / 2), good,
         with([](FileServerOptions&) {}), true, SignatureCheck::Bad},
        {"corrupted at the last byte", corrupted_at(body.size() - 1), good,
         with([](FileServerOptions&) {}), true, SignatureCheck::Bad},
        {"not a signature", body, "<html>Not Found</html>", with([](FileServerOptions&) {}), true,
         SignatureCheck::Bad},
        {"cut short: nothing to judge", body, good,
         with([](FileServerOptions& o) { o.cut_at = 4 * 1000 * 1000; }), false,
         SignatureCheck::NotChecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the case's options and adds the signature text; each case gets its own server.
        FileServerOptions options = c.server;
        options.signature = c.signature;
        FileServer server(c.served, options);
        // Always uses the test's own public key, so the "by another key" case differs only in who
        // signed.
        const Seen seen = fetch(server, m_keys.public_key);
        ASSERT_TRUE(seen.finished);
        EXPECT_EQ(seen.finished->value2 == 1, c.whole);
        // The verdict must already be final when Finished arrives, not settle some time later.
        EXPECT_EQ(seen.check_at_finish, c.check);
        // The updater's settle wait counts from here, so the check's tail
        // falls inside it.
        ASSERT_TRUE(seen.transfer_ended.has_value());
        // The transfer end must be reported, and no later than the moment the Finished event
        // arrived.
        EXPECT_LE(*seen.transfer_ended, seen.finished_at);
        if (c.whole) {
            // Whole downloads must hold exactly what was served, corrupted bytes included. So a
            // Bad verdict comes from the signature check, not from a broken transfer.
            EXPECT_TRUE(testsupport::read_file(m_dir.path() / "Temp.zip") == c.served);
        }
    }
}

TEST_F(StreamingCheckTest, WithoutAKeyNothingIsChecked)
{
    const std::string body = testsupport::pseudo_random_bytes(1000 * 1000, 23);
    FileServerOptions options;
    // A signature is on offer, but with no key the engine must not ask for it.
    options.signature = "not looked at";
    FileServer server(body, options);
    const Seen seen = fetch(server, std::nullopt);
    ASSERT_TRUE(seen.finished);
    EXPECT_EQ(seen.finished->value2, 1);
    EXPECT_EQ(seen.check_at_finish, SignatureCheck::NotChecked);
    // No request path may end in ".sig".
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.ends_with(".sig"));
}

}  // namespace
