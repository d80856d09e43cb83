#pragma once
// Checks a file that is being downloaded against the pieces of its release
// statement. A small pool of workers (one per core but the transfer loop's)
// reads back, from the page cache, what has been written and feeds each
// piece's SHA-256 as its own bytes land, several pieces at once, whatever
// pieces before it still miss; a piece is judged the moment its last byte is
// hashed. The transfer loop only says which bytes are written and never
// hashes itself.

#include "update/release_statement.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace update {

class PieceCheck {
public:
    // `fd` stays open for the checker's life; `wake` is called (on a worker)
    // when a piece does not match. `workers` 0: default_workers().
    PieceCheck(int fd, const ReleaseStatement& statement, std::function<void()> wake,
               int workers = 0);
    ~PieceCheck();
    PieceCheck(const PieceCheck&) = delete;
    PieceCheck& operator=(const PieceCheck&) = delete;

    // Bytes `first` up to `end` (exclusive) are written.
    void written(std::int64_t first, std::int64_t end);
    // The file is whole from its start up to `end` (exclusive).
    void advance(std::int64_t end) { written(0, end); }
    // The file is fetched again from its start: every piece starts over.
    void restart();
    // Piece `index` is fetched again: it starts over and waits for release().
    void hold(std::int64_t index);
    void release(std::int64_t index);

    // The lowest piece found not to match since the last call, if any.
    std::optional<std::int64_t> take_mismatch();

    // One per core, less the one the transfer loop keeps busy; at least one.
    static int default_workers();

    enum class Verdict { Matched, Mismatch, Stopped };
    // Waits until every piece matched or one did not.
    Verdict wait();
    void stop();

private:
    struct Piece;
    void work();
    std::int64_t available(const Piece& piece) const;
    void start_over(Piece& piece);

    int m_fd;
    std::int64_t m_size;
    std::function<void()> m_wake;
    std::vector<Piece> m_pieces;

    std::mutex m_mutex;
    std::condition_variable m_work;                  // workers wait for bytes
    std::condition_variable m_done;                  // wait() waits for verdicts
    std::map<std::int64_t, std::int64_t> m_written;  // first -> end, apart from each other
    std::int64_t m_unannounced = 0;                  // bytes written since workers were woken
    std::int64_t m_matched = 0;
    std::vector<std::int64_t> m_mismatches;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace update
