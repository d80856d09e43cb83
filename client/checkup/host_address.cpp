/*
 * Resolves the host of a site address to one IP address in text form, and lets a caller give up on
 * a lookup that cannot itself be interrupted. host_name_of strips the path and the port.
 * host_address asks getaddrinfo and prefers IPv4. lookup_until_stopped runs any lookup on a
 * detached thread and shares a heap-held answer with it, so whichever side ends last frees it.
 */
#include "client/checkup/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace checkup {

std::string host_name_of(std::string_view site)
{
    const std::size_t slash = site.find('/');
    if (slash != std::string_view::npos)
        site = site.substr(0, slash);
    // "[::1]:80" gives "::1"; a bracket that is never closed gives an empty name.
    if (site.starts_with('[')) {
        const std::size_t close = site.find(']');
        return close == std::string_view::npos ? std::string()
                                               : std::string(site.substr(1, close - 1));
    }
    // A single colon separates a port; more than one is a bare IPv6 address.
    const std::size_t colon = site.find(':');
    if (colon != std::string_view::npos && site.find(':', colon + 1) == std::string_view::npos)
        site = site.substr(0, colon);
    return std::string(site);
}

std::string host_address(std::string_view site)
{
    const std::string host = host_name_of(site);
    // An empty name would make getaddrinfo answer for this machine.
    if (host.empty() || host.find('\0') != std::string::npos)
        return {};

    addrinfo hints{};
    // AF_UNSPEC asks for both families; SOCK_STREAM keeps one entry per address rather than one
    // per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    // From here on the list is freed on every return.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);

    const addrinfo* chosen = nullptr;
    // The first IPv4 entry wins outright; until one turns up, the first IPv6 entry is held.
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
        if (a->ai_family == AF_INET6 && !chosen)
            chosen = a;
    }
    if (!chosen)
        return {};

    // INET6_ADDRSTRLEN is large enough for the text of either family.
    char text[INET6_ADDRSTRLEN] = {};
    const void* address =
        chosen->ai_family == AF_INET
            ? static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in*>(chosen->ai_addr)->sin_addr)
            : static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr)->sin6_addr);
    if (!::inet_ntop(chosen->ai_family, address, text, sizeof text))
        return {};
    return text;
}

std::string lookup_until_stopped(const SiteLookup& lookup, std::string_view site,
                                 std::stop_token stop)
{
    // With no stop source the lookup simply runs on the calling thread and blocks until it is
    // done.
    if (!stop.stop_possible())
        return lookup(site);
    if (stop.stop_requested())
        return {};
    // Shared with the lookup's thread, which may outlive this call.
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        std::string address;
    };
    const auto answer = std::make_shared<Answer>();
    // The site is copied into a string because the caller's view may be gone by the time the
    // detached thread reads it.
    std::thread([answer, lookup, site = std::string(site)] {
        std::string address = lookup(site);
        const std::lock_guard lock(answer->mutex);
        answer->address = std::move(address);
        answer->done = true;
        answer->ready.notify_all();
    }).detach();

    // Registered before the lock is taken: a stop already requested runs
    // the callback right here.
    const std::stop_callback wake(stop, [answer] {
        // Notifying under the mutex means the waiter is either still about to test its condition
        // or already waiting, so the wake-up cannot be lost.
        const std::lock_guard lock(answer->mutex);
        answer->ready.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    answer->ready.wait(lock, [&] { return answer->done || stop.stop_requested(); });
    // done is checked first, so an answer that arrived together with a stop is still returned.
    return answer->done ? answer->address : std::string();
}

}  // namespace checkup
