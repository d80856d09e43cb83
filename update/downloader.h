#pragma once
// Multi-connection HTTP download into one file. The size is learned first,
// then up to `connections` connections take the file in pieces, in ascending
// order from a queue, each piece a ranged request written at its own offset
// of one preallocated file. A server that does not honour ranges gets one
// plain connection; so does a reply without a length, which is then capped
// at `max_size`. When a signature address is given, that small file is
// fetched first and the package only when it arrived; with a key as well,
// the package's signature is checked while it arrives (the file fills from
// its start, and a reader follows it), so the verdict is ready with the
// finished event. Events arrive on the engine's own thread.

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
    Started,            // value1 = total size, -1 when the server gave none
    ConnectionStarted,  // value1..value2 = byte range asked (value2 -1: to the end)
    ConnectionEnded,    // value1 = last byte position written
    ConnectionFailed,   // value1 = position reached
    Finished,           // value1 = total length, value2 = 1 when the file is whole
};

struct DownloadEvent {
    DownloadEventKind kind = DownloadEventKind::Started;
    std::int64_t value1 = 0;
    std::int64_t value2 = 0;
};

struct DownloadOptions {
    std::string url;
    std::string destination;    // ours; never a name the server suggests
    std::string signature_url;  // empty: none is fetched
    std::size_t signature_max = 4096;
    // With a signature address: the key the package must be signed with.
    std::optional<PublicKey> signature_key;
    int connections = 5;
    long connect_timeout_ms = 5000;
    long send_timeout_ms = 5001;
    long receive_timeout_ms = 10000;
    long receive_buffer = 204000;
    std::int64_t max_size = std::int64_t{2} << 30;
    std::int64_t min_piece = 64 * 1024;  // smaller files use fewer connections
    std::int64_t max_piece = 4 << 20;
    int attempts_per_piece = 3;
};

// How the fetch of the signature ended: not asked for, arrived (a 200 within
// the size limit), refused by the server (any other answer, or too large),
// or no answer at all (the network).
enum class SignatureFetch { NotAsked, Arrived, Refused, NoAnswer };

// The package checked against its signature and the key: not checked (no
// key, or the package did not arrive whole), good, or bad (also when the
// signature could not be read).
enum class SignatureCheck { NotChecked, Good, Bad };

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
    // The signature file's bytes once it arrived; nothing before, or when it
    // could not be had (then signature_fetch() tells why).
    std::optional<std::string> signature() const;
    SignatureFetch signature_fetch() const;
    // Final once the finished event has come.
    SignatureCheck signature_check() const;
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
