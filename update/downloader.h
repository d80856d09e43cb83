#pragma once
// Multi-connection HTTP download into one file. The size is learned first,
// then up to `connections` connections take the file in pieces, in ascending
// order from a queue, each piece a ranged request written at its own offset
// of one preallocated file. A server that does not honour ranges gets one
// plain connection; so does a reply without a length, which is then capped
// at `max_size`. With a trust key, the signed release statement is fetched
// and checked first and the package only when the statement holds; the
// package's pieces are then checked against it while they arrive, so the
// verdict is ready with the finished event. Events arrive on the engine's own
// thread.

#include "update/release_policy.h"
#include "update/release_statement.h"
#include "update/signature.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace update {

enum class DownloadEventKind {
    Started,
    ConnectionStarted,
    ConnectionEnded,
    ConnectionFailed,
    Finished,
};

struct DownloadEvent {
    DownloadEventKind kind = DownloadEventKind::Started;
    // Started: the file's size, -1 when the server gave none. Finished: the
    // length the file came to.
    std::int64_t total = 0;
    // ConnectionStarted: the first byte asked. ConnectionEnded: the last byte
    // written. ConnectionFailed: the position reached.
    std::int64_t position = 0;
    // ConnectionStarted: the last byte asked, -1 for the rest of the file.
    std::int64_t range_last = 0;
    // Finished: every byte of the file arrived.
    bool whole = false;
};

struct DownloadOptions {
    std::string url;
    std::string destination;  // ours; never a name the server suggests
    // With a key, the release statement at `statement_url` must come first,
    // be signed by the key, name `address_name`, carry a release number of at
    // least `lowest_release` and the size the server announces.
    std::optional<PublicKey> trust_key;
    std::string statement_url;
    std::string address_name;
    std::int64_t lowest_release = 0;
    // Preallocation needs this much free space beyond the file itself.
    std::int64_t free_space_margin = std::int64_t{64} << 20;
    int check_workers = 0;  // 0: one per core but the transfer loop's
    int connections = 5;
    long connect_timeout_ms = 5000;
    long send_timeout_ms = 5001;
    long receive_timeout_ms = 10000;
    long receive_buffer = 204000;
    std::int64_t max_size = kMaxPackageSize;
    std::int64_t min_piece = 64 * 1024;  // smaller files use fewer connections
    std::int64_t max_piece = 4 << 20;
    int attempts_per_piece = 3;
};

// How the fetch of the statement ended: not asked for, arrived (a 200 within
// the size limit), refused by the server (any other answer, or too large),
// or no answer at all (the network).
enum class StatementFetch { NotAsked, Arrived, Refused, NoAnswer };

class Downloader {
public:
    using EventHandler = std::function<void(const DownloadEvent&)>;

    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts the task on a worker thread; false while one is still running.
    bool start(DownloadOptions options, EventHandler on_event);
    // Stops the transfer and waits for the worker; no event follows.
    void cancel();
    bool running() const;

    // Bytes received by all connections since the previous call.
    std::int64_t take_received_bytes() { return m_received.exchange(0); }
    // Bytes of the file in place so far.
    std::int64_t downloaded_bytes() const { return m_downloaded.load(); }
    StatementFetch statement_fetch() const;
    // The checked statement, once it holds.
    std::optional<ReleaseStatement> statement() const;
    // Final once the finished event has come; Good only when the statement
    // held and every piece matched.
    PackageVerdict verdict() const;
    // The file system had no room for the file (checked before a byte is fetched).
    bool disk_full() const;
    // When the last transfer ended, before the check's tail was waited for;
    // nothing while the transfers run.
    std::optional<std::chrono::steady_clock::time_point> transfer_ended() const;

    class Task;

private:
    std::atomic<std::int64_t> m_received{0};
    std::atomic<std::int64_t> m_downloaded{0};
    std::unique_ptr<Task> m_task;
    std::thread m_worker;
};

}  // namespace update
