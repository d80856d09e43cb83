#include "update/piece_check.h"

#include "update/piece_hash.h"

#include <sodium.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace update {

namespace {

// Read back and hashed per step; a worker then looks again for the lowest
// piece with bytes, so the pieces nearest completion go first.
constexpr std::int64_t kStep = 1 << 20;
// The transfer loop wakes the workers about this often.
constexpr std::int64_t kWakeEvery = 256 * 1024;

}  // namespace

int PieceCheck::default_workers()
{
    // The transfer loop keeps a core busy on a fast link; a worker for that
    // core too only takes turns with it (on two cores, loopback: signed /
    // unsigned download 1.31 with two workers, 1.22 with one).
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(cores > 1 ? cores - 1 : 1);
}

struct PieceCheck::Piece {
    std::int64_t first = 0;
    std::int64_t length = 0;
    PieceHash expected{};
    PieceHasher state;
    std::int64_t hashed = 0;
    bool busy = false;      // a worker holds `state`
    bool stale = false;     // started over while busy: the worker throws its step away
    bool held = false;      // being fetched again
    bool released = false;  // ... and whole again
    bool judged = false;
    bool matched = false;
};

PieceCheck::PieceCheck(int fd, const ReleaseStatement& statement, std::function<void()> wake,
                       int workers)
    : m_fd(fd), m_size(statement.size), m_wake(std::move(wake)),
      m_pieces(static_cast<std::size_t>(piece_count(statement.size)))
{
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        piece.first = piece_first(static_cast<std::int64_t>(i));
        piece.length = piece_length(m_size, static_cast<std::int64_t>(i));
        piece.expected = i < statement.pieces.size() ? statement.pieces[i] : PieceHash{};
        piece.state.start();
    }
    if (workers <= 0)
        workers = default_workers();
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

PieceCheck::~PieceCheck()
{
    stop();
    for (std::thread& worker : m_workers)
        worker.join();
}

void PieceCheck::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_done.notify_all();
}

void PieceCheck::written(std::int64_t first, std::int64_t end)
{
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, m_size);
    if (first >= end)
        return;
    // A piece may have its last byte when the bytes reach into the next one.
    const bool crosses = first / kPieceSize != end / kPieceSize || end == m_size;
    const std::int64_t added = end - first;
    std::lock_guard lock(m_mutex);
    // Joined with the spans it touches; each connection's span grows at its
    // end, so there are about as many spans as connections.
    auto span = m_written.upper_bound(first);
    if (span != m_written.begin() && std::prev(span)->second >= first) {
        span = std::prev(span);
        span->second = std::max(span->second, end);
    } else {
        span = m_written.emplace_hint(span, first, end);
    }
    bool joined = false;  // a gap closed: a piece may be whole at once
    for (auto next = std::next(span); next != m_written.end() && next->first <= span->second;) {
        joined = true;
        span->second = std::max(span->second, next->second);
        next = m_written.erase(next);
    }
    m_unannounced += added;
    // Workers are woken when enough came in, a gap closed or a piece may be whole.
    if (m_unannounced >= kWakeEvery || joined || crosses) {
        m_unannounced = 0;
        m_work.notify_all();
    }
}

void PieceCheck::start_over(Piece& piece)
{
    if (piece.busy) {
        piece.stale = true;
        return;
    }
    piece.state.start();
    piece.hashed = 0;
}

void PieceCheck::restart()
{
    std::lock_guard lock(m_mutex);
    for (Piece& piece : m_pieces) {
        start_over(piece);
        piece.held = false;
        piece.released = false;
        piece.judged = false;
        piece.matched = false;
    }
    m_written.clear();
    m_unannounced = 0;
    m_matched = 0;
    m_mismatches.clear();
}

void PieceCheck::hold(std::int64_t index)
{
    std::lock_guard lock(m_mutex);
    Piece& piece = m_pieces.at(static_cast<std::size_t>(index));
    start_over(piece);
    if (piece.matched)
        --m_matched;
    piece.held = true;
    piece.released = false;
    piece.judged = false;
    piece.matched = false;
}

void PieceCheck::release(std::int64_t index)
{
    {
        std::lock_guard lock(m_mutex);
        m_pieces.at(static_cast<std::size_t>(index)).released = true;
    }
    m_work.notify_all();
}

std::optional<std::int64_t> PieceCheck::take_mismatch()
{
    std::lock_guard lock(m_mutex);
    if (m_mismatches.empty())
        return std::nullopt;
    const auto lowest = std::min_element(m_mismatches.begin(), m_mismatches.end());
    const std::int64_t index = *lowest;
    m_mismatches.erase(lowest);
    return index;
}

PieceCheck::Verdict PieceCheck::wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] {
        return m_stopping || !m_mismatches.empty() ||
               m_matched == static_cast<std::int64_t>(m_pieces.size());
    });
    if (!m_mismatches.empty())
        return Verdict::Mismatch;
    return m_matched == static_cast<std::int64_t>(m_pieces.size()) ? Verdict::Matched
                                                                   : Verdict::Stopped;
}

std::int64_t PieceCheck::available(const Piece& piece) const
{
    if (piece.held)
        return piece.released ? piece.length : 0;
    auto span = m_written.upper_bound(piece.first);
    if (span == m_written.begin())
        return 0;
    --span;
    return std::clamp(span->second - piece.first, std::int64_t{0}, piece.length);
}

void PieceCheck::work()
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kStep));
    std::unique_lock lock(m_mutex);
    while (true) {
        Piece* piece = nullptr;
        m_work.wait(lock, [&] {
            if (m_stopping)
                return true;
            for (Piece& candidate : m_pieces)
                if (!candidate.busy && !candidate.judged &&
                    available(candidate) > candidate.hashed) {
                    piece = &candidate;
                    return true;
                }
            return false;
        });
        if (m_stopping)
            return;
        piece->busy = true;
        const std::int64_t from = piece->hashed;
        const std::int64_t to = std::min(available(*piece), from + kStep);
        lock.unlock();
        // Outside the lock: the read and the hash are the work.
        bool read = true;
        std::int64_t done = 0;
        while (done < to - from) {
            const ssize_t got =
                ::pread(m_fd, buffer.data() + done, static_cast<std::size_t>(to - from - done),
                        static_cast<off_t>(piece->first + from + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                read = false;
                break;
            }
            done += got;
        }
        if (read)
            read = piece->state.add(buffer.data(), static_cast<std::size_t>(done));
        PieceHash hash{};
        const bool last = read && to == piece->length;
        if (last && !piece->state.finish(hash))
            hash.fill(0);
        lock.lock();
        piece->busy = false;
        if (piece->stale) {
            piece->stale = false;
            start_over(*piece);
            m_work.notify_all();
            continue;
        }
        piece->hashed = read ? to : piece->hashed;
        bool mismatch = !read;
        if (last) {
            piece->judged = true;
            piece->matched = sodium_memcmp(hash.data(), piece->expected.data(), hash.size()) == 0;
            if (piece->matched)
                ++m_matched;
            else
                mismatch = true;
        }
        if (mismatch) {
            piece->judged = true;
            m_mismatches.push_back(piece->first / kPieceSize);
            lock.unlock();
            m_done.notify_all();
            if (m_wake)
                m_wake();
            lock.lock();
            continue;
        }
        if (last)
            m_done.notify_all();
        // Another worker may wait for bytes this one passed over.
        m_work.notify_one();
    }
}

}  // namespace update
