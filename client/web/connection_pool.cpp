/*
 * A singleton that is never freed keeps idle multi handles in a mutex-guarded vector, oldest
 * first, each tagged with the origin it last served. lend takes out a handle, preferring one for
 * the same origin, or makes a new one. The Lease hands it back through give_back when it is
 * destroyed or assigned over, and handing back beyond the limit cleans up the oldest. A share
 * object carries DNS and TLS session data, with its locking done through an array of mutexes.
 */
#include "client/web/connection_pool.h"

#include "text/fold.h"

#include <algorithm>

namespace web {
namespace {

// libcurl passes the kind of data it is locking, and that value indexes m_share_locks, so DNS and
// TLS session access are locked independently of each other.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    static_cast<std::mutex*>(user)[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user)
{
    static_cast<std::mutex*>(user)[data].unlock();
}

CURLM* new_multi()
{
    CURLM* multi = curl_multi_init();
    // Caps how many finished connections this handle's cache keeps.
    if (multi)
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, ConnectionPool::max_connections_per_handle);
    return multi;
}

}  // namespace

std::string url_origin(std::string_view url)
{
    const auto scheme_end = url.find("://");
    // A URL without "://" gets the empty origin, so all such URLs count as one origin.
    if (scheme_end == std::string_view::npos)
        return {};
    const auto host_end = url.find_first_of("/?#", scheme_end + 3);
    return text::to_lower_ascii(url.substr(0, host_end));
}

ConnectionPool& ConnectionPool::instance()
{
    // Never destroyed: a worker still finishing a transfer while the process
    // exits must not find its handles freed under it.
    static ConnectionPool* pool = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new ConnectionPool;
    }();
    return *pool;
}

ConnectionPool::ConnectionPool() : m_share(curl_share_init())
{
    if (!m_share)
        return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, lock_share);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlock_share);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, static_cast<void*>(m_share_locks));
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

ConnectionPool::Lease ConnectionPool::lend(std::string_view url)
{
    std::string origin = url_origin(url);
    {
        std::lock_guard lock(m_mutex);
        // Searching from the back finds the handle given back most recently for this origin.
        auto same = std::find_if(m_idle.rbegin(), m_idle.rend(),
                                 [&origin](const Idle& idle) { return idle.origin == origin; });
        // With no match, the newest idle handle is lent, because its connections are the likeliest
        // still open.
        if (same == m_idle.rend() && !m_idle.empty())
            same = m_idle.rbegin();
        if (same != m_idle.rend()) {
            CURLM* multi = same->multi;
            // std::next(same).base() is the forward iterator to the element `same` points at.
            m_idle.erase(std::next(same).base());
            return Lease(this, multi, std::move(origin));
        }
    }
    // A new handle is made outside the lock; if libcurl fails, an empty Lease is returned.
    CURLM* multi = new_multi();
    return multi ? Lease(this, multi, std::move(origin)) : Lease();
}

void ConnectionPool::share_with(CURL* easy) const
{
    // Without a share object each easy handle keeps its own DNS cache and TLS sessions.
    if (m_share)
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
}

void ConnectionPool::give_back(CURLM* multi, std::string origin)
{
    CURLM* oldest = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back({multi, std::move(origin)});
        if (m_idle.size() > max_idle_handles) {
            oldest = m_idle.front().multi;
            m_idle.erase(m_idle.begin());
        }
    }
    // The evicted handle is closed outside the lock, so closing its connections does not hold up
    // threads that are lending.
    if (oldest)
        curl_multi_cleanup(oldest);
}

void ConnectionPool::close_idle()
{
    std::vector<Idle> idle;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the list under the lock. Handles lent out at this moment are not in it
        // and keep their connections when they come back.
        idle.swap(m_idle);
    }
    for (const Idle& handle : idle)
        curl_multi_cleanup(handle.multi);
}

std::size_t ConnectionPool::idle_handles() const
{
    std::lock_guard lock(m_mutex);
    return m_idle.size();
}

ConnectionPool::Lease::Lease(Lease&& other) noexcept
    : m_pool(other.m_pool), m_multi(other.m_multi), m_origin(std::move(other.m_origin))
{
    // Clearing the source leaves it empty, so its destructor gives nothing back.
    other.m_pool = nullptr;
    other.m_multi = nullptr;
}

ConnectionPool::Lease& ConnectionPool::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        // The handle this lease held goes back to the pool before it takes over the other's.
        give_back();
        m_pool = other.m_pool;
        m_multi = other.m_multi;
        m_origin = std::move(other.m_origin);
        other.m_pool = nullptr;
        other.m_multi = nullptr;
    }
    return *this;
}

ConnectionPool::Lease::~Lease()
{
    give_back();
}

void ConnectionPool::Lease::give_back()
{
    // An empty or moved-from lease gives nothing back. Clearing the fields afterwards means a
    // second call does nothing.
    if (m_pool && m_multi)
        m_pool->give_back(m_multi, std::move(m_origin));
    m_pool = nullptr;
    m_multi = nullptr;
}

}  // namespace web
