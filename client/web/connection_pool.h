#pragma once
// Connections kept open from one request to the next, for every thread.
//
// libcurl keeps a finished transfer's connection in the cache of the multi
// handle that ran it. The pool lends each transfer a multi handle for its
// duration and takes it back afterwards with the connections it holds, so the
// next request to that origin, from whichever thread, goes out on the open
// connection. A handle is only ever in one thread's hands at a time. The DNS
// cache and TLS sessions live in one share object that every handle uses.
//
// The connection cache itself is deliberately not put into the share object:
// libcurl (7.88 included) documents a shared connection cache as unsafe
// between concurrent threads.

#include <curl/curl.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class ConnectionPool {
public:
    static ConnectionPool& instance();

    // A multi handle lent to one transfer; it goes back to the pool, with the
    // connections it keeps, when the lease ends. Empty when libcurl could not
    // make a handle.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        CURLM* multi() const { return m_multi; }
        explicit operator bool() const { return m_multi != nullptr; }

    private:
        friend class ConnectionPool;
        Lease(ConnectionPool* pool, CURLM* multi, std::string origin)
            : m_pool(pool), m_multi(multi), m_origin(std::move(origin))
        {
        }
        void give_back();

        ConnectionPool* m_pool = nullptr;
        CURLM* m_multi = nullptr;
        std::string m_origin;
    };

    // The idle handle that last served the origin of `url`, else the one
    // given back last, else a new one.
    Lease lend(std::string_view url);
    // Points an easy handle at the shared DNS cache and TLS sessions.
    void share_with(CURL* easy) const;
    // Closes every idle connection; handles that are lent out keep theirs.
    void close_idle();
    std::size_t idle_handles() const;

    // Idle handles kept; one more given back closes the oldest. Transfers
    // running at once each hold their own.
    static constexpr std::size_t max_idle_handles = 4;
    // Idle connections one handle keeps (one per origin it talked to).
    static constexpr long max_connections_per_handle = 8;

private:
    ConnectionPool();
    ~ConnectionPool() = delete;  // lives until the process ends; see instance()

    struct Idle {
        CURLM* multi;
        std::string origin;
    };
    void give_back(CURLM* multi, std::string origin);

    CURLSH* m_share = nullptr;
    mutable std::mutex m_share_locks[CURL_LOCK_DATA_LAST];
    mutable std::mutex m_mutex;
    std::vector<Idle> m_idle;  // oldest first
};

// "scheme://host[:port]" of a URL, lower case: which connections it can use.
std::string url_origin(std::string_view url);

}  // namespace web
