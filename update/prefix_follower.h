#pragma once
// Reads a file from its first byte on while another thread still writes it,
// as far as the writer reports it whole from the start, and hands the bytes
// over in order on a thread of its own. The writer reports with advance()
// (cheap: the reader is woken only when a good stretch is ready) and may
// start the file over with rewind(); finish() waits for the last bytes.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace update {

class PrefixFollower {
public:
    using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

    // `fd` stays open for the follower's life. `restarted` runs on the
    // follower's thread before the bytes of a rewound file.
    PrefixFollower(int fd, Sink sink, std::function<void()> restarted);
    ~PrefixFollower();
    PrefixFollower(const PrefixFollower&) = delete;
    PrefixFollower& operator=(const PrefixFollower&) = delete;

    // Bytes [0, whole) of the file are written.
    void advance(std::int64_t whole);
    // The file is being written again from its first byte.
    void rewind();
    // Bytes [0, size) are written: waits until the sink has had all of them,
    // then ends the thread. False when the file could not be read or stop()
    // came first.
    bool finish(std::int64_t size);
    // Ends the thread soon, from any thread; finish() then returns false.
    void stop();

private:
    void run();
    bool ready() const;

    int m_fd;
    Sink m_sink;
    std::function<void()> m_restarted;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // the reader: more to read, a rewind, the end
    std::condition_variable m_progress;  // finish(): the reader moved on
    std::int64_t m_whole = 0;
    std::int64_t m_handed = 0;  // bytes given to the sink in this pass
    std::uint64_t m_pass = 0;   // rewinds so far
    bool m_finishing = false;   // every byte counts, however few
    bool m_stopping = false;
    bool m_failed = false;
    bool m_waiting = false;  // the reader sleeps
    std::thread m_thread;    // last: it uses the members above
};

}  // namespace update
