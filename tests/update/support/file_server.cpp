/*
 * Serves one in-memory body over HTTP/1.1 on loopback, with options that make replies deviate from
 * a plain server. The constructor binds a free port and starts accept_loop, and each accepted
 * socket gets its own thread running serve. serve calls answer once per request until it returns
 * false, then closes the socket through finish. answer parses the request head, logs it under
 * m_mutex, picks a status and sends the body through Pacer. The counters m_gets, m_cut_done and
 * m_tampered are shared by all connections, so "once" and "first N" effects count across the whole
 * server, not per connection.
 */
#include "update/support/file_server.h"

#include "text/cut.h"
#include "text/fold.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace testsupport {

namespace {

// Loops until every byte is written, since send may take only part of the data. EINTR retries,
// while an error or a zero return gives false. MSG_NOSIGNAL turns a write to a closed peer into an
// error instead of SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Parses a signed decimal that must fill the whole text: "" or "12x" give nullopt, and "-5" gives
// -5.
std::optional<std::int64_t> number(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Sends body bytes, paced when asked to; a stopping server ends the wait.
class Pacer {
public:
    Pacer(std::int64_t rate, const std::atomic<bool>& stopping)
        : m_rate(rate), m_stopping(stopping), m_start(std::chrono::steady_clock::now())
    {
    }
    // Sends in slices, 16 KiB when paced and 1 MiB otherwise. Before each paced slice it waits
    // until (bytes sent ÷ rate) seconds have passed since construction. For example, at 1,000,000
    // bytes per second, after 32,768 bytes the next slice is due 32,768 µs after the start. Each
    // sleep is capped at 50 ms, so a stopping server makes it return false within that time.
    bool send(int fd, const char* data, std::size_t size)
    {
        const std::size_t slice = m_rate > 0 ? 16 * 1024 : 1 << 20;
        while (size > 0) {
            const std::size_t n = std::min(size, slice);
            if (m_rate > 0) {
                const auto due = m_start + std::chrono::microseconds(m_sent * 1000000 / m_rate);
                while (std::chrono::steady_clock::now() < due) {
                    if (m_stopping.load())
                        return false;
                    std::this_thread::sleep_until(std::min(due, std::chrono::steady_clock::now() +
                                                                    std::chrono::milliseconds(50)));
                }
            }
            if (!send_all(fd, data, n))
                return false;
            m_sent += static_cast<std::int64_t>(n);
            data += n;
            size -= n;
        }
        return true;
    }

private:
    std::int64_t m_rate;
    const std::atomic<bool>& m_stopping;
    // Counts bytes across all send calls on this Pacer. answer makes one per reply, so pacing
    // covers a whole reply.
    std::int64_t m_sent = 0;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace

// Runs xorshift steps on a 64-bit state and copies each state into the next 8 bytes. The last copy
// is cut to what remains, so 20,000,001 bytes end with one byte of the final state. The bytes
// follow the host's byte order.
std::string pseudo_random_bytes(std::size_t size, std::uint32_t seed)
{
    std::string out(size, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(out.data() + i, &state, std::min<std::size_t>(8, size - i));
    }
    return out;
}

FileServer::FileServer(std::string body, FileServerOptions options)
    : m_body(std::move(body)), m_options(std::move(options))
{
    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen_fd < 0)
        return;
    const int yes = 1;
    ::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads it back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // On any failure m_port stays 0, listening() reports false and no acceptor starts. The socket
    // is still closed by the destructor.
    if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen_fd, 64) != 0 ||
        ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
}

// The order matters. The acceptor is joined first so m_connections stops growing. Then each open
// socket is shut down so threads blocked in recv or send return. Only then are the connection
// threads joined.
FileServer::~FileServer()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_open_fds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& connection : m_connections)
        connection.join();
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
}

std::string FileServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoggedRequest> FileServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

// Polls with a 50 ms timeout so m_stopping is checked at least that often, even with no clients.
void FileServer::accept_loop()
{
    while (!m_stopping) {
        pollfd waiting{m_listen_fd, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is held while the thread starts. finish takes the same lock to remove the fd,
        // so it cannot run before the fd is in m_open_fds.
        std::lock_guard lock(m_mutex);
        m_open_fds.push_back(fd);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void FileServer::serve(int fd)
{
    // Raises m_max_concurrent to the current count. A failed compare_exchange_weak reloads seen,
    // and the loop ends once the stored maximum is at least now_serving.
    const int now_serving = ++m_concurrent;
    for (int seen = m_max_concurrent.load(); seen < now_serving;)
        m_max_concurrent.compare_exchange_weak(seen, now_serving);
    const int connection = ++m_accepted;
    std::string received;
    // Answers requests on this socket until answer returns false, then closes it.
    for (bool first = true; answer(fd, received, first, connection); first = false) {
    }
    finish(fd);
}

bool FileServer::answer(int fd, std::string& received, bool first, int connection)
{
    char buffer[4096];
    // Reads until a blank line ends the head or 64 KiB have arrived. Bytes past the head stay in
    // received for the next request on the connection.
    while (received.find("\r\n\r\n") == std::string::npos && received.size() < 65536) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    // A kept connection that the client closes ends here.
    const std::size_t end = received.find("\r\n\r\n");
    // The first request is answered even without a complete head, from whatever arrived.
    if (!first && end == std::string::npos)
        return false;
    const std::string request =
        received.substr(0, end == std::string::npos ? std::string::npos : end + 4);
    received.erase(0, request.size());
    LoggedRequest logged;
    logged.connection = connection;
    const std::size_t line_end = request.find("\r\n");
    const std::string first_line = request.substr(0, line_end);
    const std::size_t space1 = first_line.find(' ');
    const std::size_t space2 = first_line.find(' ', space1 + 1);
    if (space1 != std::string::npos && space2 != std::string::npos) {
        logged.method = first_line.substr(0, space1);
        logged.path = first_line.substr(space1 + 1, space2 - space1 - 1);
    }
    // Walks the header lines after the request line. The empty lines of the final CRLF pair have
    // no colon and are skipped. Names match case-insensitively, and only Range and If-Range are
    // kept.
    for (std::size_t at = line_end; at != std::string::npos && at + 2 < request.size();) {
        const std::size_t next = request.find("\r\n", at + 2);
        const std::string line =
            request.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = text::to_lower_ascii(text::trim(line.substr(0, colon)));
            if (name == "range")
                logged.range = text::trim(line.substr(colon + 1));
            else if (name == "if-range")
                logged.if_range = text::trim(line.substr(colon + 1));
        }
        at = next;
    }
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(logged);
    }

    const std::string closing = m_options.keep_alive ? "" : "Connection: close\r\n";
    // Any path ending in ".sig" gets the statement with 200, or an empty 404 when there is none.
    // The connection stays open only with keep_alive.
    if (logged.path.ends_with(".sig")) {
        const std::string reply =
            m_options.statement
                ? "HTTP/1.1 200 OK\r\nContent-Length: " +
                      std::to_string(m_options.statement->size()) + "\r\n" + closing + "\r\n" +
                      *m_options.statement
                : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n" + closing + "\r\n";
        return send_all(fd, reply.data(), reply.size()) && m_options.keep_alive;
    }
    const std::int64_t size = static_cast<std::int64_t>(m_body.size());
    // announced may exceed the real size by extra_length. available stops at cut_at when that is
    // set: a size of 1,000 with cut_at 400 sends at most bytes 0-399.
    const std::int64_t announced = size + m_options.extra_length;
    const std::int64_t available = m_options.cut_at >= 0 ? std::min(size, m_options.cut_at) : size;
    // m_gets counts only GETs, and only when etag_after_head is set. With etag_after_gets 6, GETs
    // numbered 0 to 5 see the old ETag and later ones the new ETag.
    const bool changed = logged.method == "GET" && !m_options.etag_after_head.empty() &&
                         m_gets++ >= m_options.etag_after_gets;
    const std::string etag = changed ? m_options.etag_after_head : m_options.etag;
    std::string head;
    std::int64_t from = 0;
    std::int64_t to = 0;        // exclusive
    std::int64_t promised = 0;  // exclusive end of what the head announces
    bool chunked = false;
    const std::string common =
        (etag.empty() ? "" : "ETag: " + etag + "\r\n") +
        std::string(m_options.honour_ranges ? "Accept-Ranges: bytes\r\n" : "");

    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    // A range is used only when ranges are honoured and If-Range is absent, equals the current
    // ETag or is ignored; otherwise the whole file comes with 200. "bytes=100-" runs to
    // announced-1, and the last byte is clamped there. "bytes=-500", or a first byte above the
    // last, yields no range.
    if (m_options.honour_ranges && logged.range.starts_with("bytes=") &&
        (logged.if_range.empty() || logged.if_range == etag || m_options.if_range_ignored)) {
        const std::string bounds = logged.range.substr(6);
        const std::size_t dash = bounds.find('-');
        const auto first = number(bounds.substr(0, dash));
        const auto last = dash + 1 < bounds.size() ? number(bounds.substr(dash + 1))
                                                   : std::optional<std::int64_t>(announced - 1);
        if (dash != std::string::npos && first && last && *first <= *last)
            range = {{*first, std::min(*last, announced - 1)}};
    }

    bool ends_by_close = false;  // the body's end is the closed connection
    // The status is chosen in this order: a refused HEAD gets 405, any method other than GET or
    // HEAD gets 400, a range starting at or past announced gets 416, any other range gets 206, and
    // everything else gets 200.
    if (logged.method == "HEAD" && !m_options.head_allowed) {
        head = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n";
    } else if (logged.method != "GET" && logged.method != "HEAD") {
        head = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n";
    } else if (range && range->first >= announced) {
        head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
               std::to_string(announced) + "\r\nContent-Length: 0\r\n" + common;
    } else if (range) {
        // range_shift moves only the numbers in Content-Range; Content-Length and the bytes sent
        // follow the real range.
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
               std::to_string(range->first + m_options.range_shift) + "-" +
               std::to_string(range->second + m_options.range_shift) + "/" +
               std::to_string(announced) +
               "\r\nContent-Length: " + std::to_string(range->second - range->first + 1) + "\r\n" +
               common;
        from = range->first;
        // to stops at what is available, while promised is what the head announced. Range 990-1009
        // on a 1,000-byte body with extra_length 10 announces 20 bytes, sends 10 and closes.
        to = std::min(range->second + 1, available);
        promised = range->second + 1;
    } else {
        // Without a length, the body is chunked when asked; otherwise only the close marks its
        // end.
        chunked = !m_options.send_length && m_options.chunked;
        ends_by_close = !m_options.send_length && !chunked;
        head =
            "HTTP/1.1 200 OK\r\n" + common +
            (m_options.send_length ? "Content-Length: " + std::to_string(announced) + "\r\n" : "") +
            (chunked ? "Transfer-Encoding: chunked\r\n" : "");
        to = available;
        promised = m_options.send_length ? announced : size;
    }

    // The first GET whose part reaches the cut stops there; later ones are whole.
    if (logged.method == "GET" && m_options.cut_once_at >= from && m_options.cut_once_at < to &&
        !m_cut_done.exchange(true))
        to = std::min(to, m_options.cut_once_at);
    // A reply cut short, or one whose end is the close, ends the connection
    // even when it is kept otherwise.
    const bool keep =
        m_options.keep_alive && !ends_by_close && (logged.method != "GET" || to >= promised);
    head += (keep ? "" : "Connection: close\r\n") + std::string("\r\n");
    bool sent = send_all(fd, head.data(), head.size());
    if (logged.method == "GET" && sent && to > from) {
        Pacer pacer(m_options.bytes_per_second, m_stopping);
        const char* body = m_body.data();
        std::string tampered;
        // Flips bit 0x20 of the byte at tamper_at in a copy of the whole body. tamper_replies
        // counts such replies across connections: -1 means every one and 0 means none.
        if (m_options.tamper_at >= from && m_options.tamper_at < to &&
            (m_options.tamper_replies < 0 || m_tampered++ < m_options.tamper_replies)) {
            tampered = m_body;
            tampered[static_cast<std::size_t>(m_options.tamper_at)] ^= 0x20;
            body = tampered.data();
        }
        if (chunked) {
            // Sends 64 KiB chunks, each after a hex size line; a full chunk starts with
            // "10000\r\n".
            constexpr std::int64_t kChunk = 64 * 1024;
            for (std::int64_t at = from; sent && at < to; at += kChunk) {
                const std::int64_t n = std::min(kChunk, to - at);
                char size_line[32];
                const int len = std::snprintf(size_line, sizeof size_line, "%llx\r\n",
                                              static_cast<unsigned long long>(n));
                sent = send_all(fd, size_line, static_cast<std::size_t>(len)) &&
                       pacer.send(fd, body + at, static_cast<std::size_t>(n)) &&
                       send_all(fd, "\r\n", 2);
            }
            // The closing zero chunk goes out only when the body reaches the file's end, so a cut
            // body stays unterminated.
            if (sent && to == size)
                send_all(fd, "0\r\n\r\n", 5);
        } else {
            sent = pacer.send(fd, body + from, static_cast<std::size_t>(to - from));
        }
    } else if (logged.method == "GET" && sent && chunked && to == size) {
        sent = send_all(fd, "0\r\n\r\n", 5);
    }
    return sent && keep;
}

// Half-closes, then reads whatever the client still sent without blocking, so closing with unread
// data does not reset the connection. The fd leaves m_open_fds before close, so the destructor
// does not shut down a number the system may have handed out again.
void FileServer::finish(int fd)
{
    ::shutdown(fd, SHUT_WR);
    // Drain what the client still sends so the close is not a reset.
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    {
        std::lock_guard lock(m_mutex);
        m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
    }
    ::close(fd);
    --m_concurrent;
}

}  // namespace testsupport
