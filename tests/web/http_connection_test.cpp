// Connections kept open between requests: which requests share one (the
// simulator logs the client's port of each), and what happens when a kept
// connection is gone or a transfer on it was cut short.

#include "client/web/connection_pool.h"
#include "client/web/cookies.h"
#include "client/web/http.h"
#include "support/sim_process.h"
#include "web/web_sim_test.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::SimProcess;

// Gathers the distinct client ports the simulator logged; every request that arrived on one TCP
// connection shares that connection's local port, so a set of size one means one connection
// carried them all.
std::set<int> ports_of(const std::vector<SimProcess::LogEntry>& entries)
{
    std::set<int> ports;
    for (const auto& entry : entries)
        ports.insert(entry.peer_port);
    return ports;
}

class Connections : public WebSimTest {};

TEST_F(Connections, SequentialRequestsToAHostShareOneConnection)
{
    // Two hosts in turn, both entry points, a POST among the GETs.
    struct Step {
        const char* role;
        const char* target;
        const char* method;
        bool page;  // fetch_page instead of http_request
    };
    // Each role gets three requests, two through http_request and one through fetch_page, with
    // lower-case and empty methods mixed in, so one kept connection must serve GETs, a POST and
    // page fetches alike.
    const Step steps[] = {
        {"service_site", "/client_status.php", "GET", false},
        {"account_server", "/index.php/clientnews/", "get", false},
        {"service_site", "/index.php/clientnews/", "", true},
        {"account_server", "/index.php?g=User&m=Login&a=clientlogin", "POST", false},
        {"service_site", "/Download/", "GET", false},
        {"account_server", "/index.php/clientnews/", "", true},
    };
    for (const Step& step : steps) {
        const std::string url = sim->url(step.role) + step.target;
        if (step.page) {
            // fetch_page with an empty method is a plain GET; a non-empty page is all that is
            // checked here.
            EXPECT_FALSE(web::fetch_page(url, step.method).empty()) << url;
            continue;
        }
        web::HttpRequest request;
        request.url = url;
        request.method = step.method;
        // Only the POST carries a form body; the other requests send none.
        request.body = request.method == "POST" ? "username=demo&password=pw" : "";
        EXPECT_FALSE(web::http_request(request).empty()) << url;
    }
    for (const char* role : {"service_site", "account_server"}) {
        SCOPED_TRACE(role);
        const auto log = sim->log(role);
        // Three entries per role, and one port among them, shows that each host's requests all
        // went over a single connection.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(ports_of(log).size(), 1u);
        // Guards against a log that records no port at all: if every port were 0, the single-port
        // check would pass without proving anything.
        EXPECT_GT(log[0].peer_port, 0);
    }

    // Once the idle connections are closed, the next request opens another.
    const int kept = sim->log("service_site").at(0).peer_port;
    // Closes the pooled connections that are not in use, so the next request cannot reuse the one
    // the earlier port identified.
    web::ConnectionPool::instance().close_idle();
    web::HttpRequest again;
    again.url = sim->url("service_site") + "/client_status.php";
    // The status page answers "1", which confirms that a whole reply came over the new connection.
    EXPECT_EQ(web::http_request(again), "1");
    // back() is the newest log entry, the request made after close_idle.
    EXPECT_NE(sim->log("service_site").back().peer_port, kept);
}

TEST_F(Connections, ThreadsRequestingAtOnceEachGetTheirRepliesOnConnectionsOfTheirOwn)
{
    constexpr int threads = 3;
    constexpr int per_thread = 20;
    // Atomic because all worker threads add to it at once.
    std::atomic<int> right{0};
    {
        // The inner block ends with the jthread destructors joining every worker, so the counts
        // below are read only after all 60 requests are done.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&right] {
                for (int i = 0; i < per_thread; ++i) {
                    web::HttpRequest request;
                    request.url = sim->url("service_site") + "/client_status.php";
                    right += web::http_request(request) == "1" ? 1 : 0;
                }
            });
    }
    EXPECT_EQ(right.load(), threads * per_thread);
    const auto log = sim->log("service_site");
    // One log entry per request: 3 threads times 20 requests gives 60.
    EXPECT_EQ(log.size(), std::size_t{threads * per_thread});
    // No more connections than requests that ran at once.
    EXPECT_LE(ports_of(log).size(), std::size_t{threads});
    // After the workers finish, their connections sit idle in the pool; there can be no more of
    // them than threads that were requesting at once.
    EXPECT_LE(web::ConnectionPool::instance().idle_handles(), std::size_t{threads});
}

TEST_F(Connections, ARequestAfterAnInterruptedOneGetsAWholeReplyOnAnotherConnection)
{
    // A blob path one byte over 64 MiB (67108865 bytes); the downloads role serves as many bytes
    // as the name says, so the reply goes over the size cap.
    const std::string over_the_limit =
        "/blob/" + std::to_string((std::size_t{64} << 20) + 1) + ".bin";
    struct Case {
        const char* what;
        const char* role;
        std::string cut;   // target of the request that is cut short
        std::string next;  // target of the one after it
        // Simulator scenario to switch on for the cut request's role, or nullptr for none.
        const char* scenario;
        // When set, the cut request gets a stop token that a second thread triggers after 300 ms.
        bool cancel;
        // Per-phase time-out in seconds; 0 leaves the 15-second default in place, as
        // timeout_ms_for shows.
        int timeout_s;
    };
    // A stall cut short by the stop token, a stall cut short by a one-second time-out, and a reply
    // cut short by the size cap.
    const Case cases[] = {
        {"cancelled", "baidu_home", "/", "/", "stall", true, 0},
        {"timed out", "baidu_home", "/", "/", "stall", false, 1},
        {"over the size limit", "downloads", over_the_limit, "/blob/4096.bin", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fetches the expected whole reply through the simulator's own client, outside the
        // connection pool, then clears the log so only the two requests under test are counted.
        const std::string whole = sim->get(c.role, c.next).body;
        ASSERT_FALSE(whole.empty());
        sim->clear_log();
        if (c.scenario)
            sim->set_scenario(c.scenario, c.role);
        std::stop_source stop;
        // Declared outside the if so that the cancelling thread stays alive for the whole
        // iteration; the jthread joins when the iteration ends.
        std::jthread canceller;
        web::HttpRequest cut;
        cut.url = sim->url(c.role) + c.cut;
        cut.timeout_s = c.timeout_s;
        if (c.cancel) {
            cut.stop = stop.get_token();
            canceller = std::jthread([&stop] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                stop.request_stop();
            });
        }
        // Each kind of interruption yields an empty body.
        EXPECT_EQ(web::http_request(cut), "");
        // The stall must end before the next request, or that request would stall too.
        sim->reset_scenarios();

        web::HttpRequest next;
        next.url = sim->url(c.role) + c.next;
        EXPECT_EQ(web::http_request(next), whole);
        EXPECT_EQ(next.status, 200);
        const auto log = sim->log(c.role);
        ASSERT_EQ(log.size(), 2u);
        // A different client port on the second request shows that the connection the interrupted
        // transfer left behind was not reused.
        EXPECT_NE(log[1].peer_port, log[0].peer_port);
    }
}

// A loopback peer that keeps each connection open without saying so, answers
// the first request on it, and then either closes at once or reads the next
// request and closes without a word: what a server whose keep-alive time ran
// out does, seen from the client.
class ForgetfulPeer {
public:
    // Close answers one request per connection and closes. DropNext answers the first request,
    // reads a second one on the same connection and closes without replying. DropEverythingLater
    // behaves like DropNext on the first connection, but on every later connection reads one
    // request and closes without replying.
    enum class After { Close, DropNext, DropEverythingLater };

    // Binds with port 0 so the kernel picks a free loopback port, then reads the port back with
    // getsockname. Any failure returns early with m_port still 0, so ok() is false and no serving
    // thread starts.
    explicit ForgetfulPeer(After after) : m_after(after)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof where;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&where), &length) != 0)
            return;
        m_port = ntohs(where.sin_port);
        // The thread starts only after m_port is set; serve reads m_fd and m_after from its own
        // thread.
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    // Stops the serving thread first and waits for it; serve and read_request poll in 50 ms steps,
    // so each notices the stop soon. The listening socket is closed only after the thread can no
    // longer touch it.
    ~ForgetfulPeer()
    {
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/page"; }
    // False when setting up the listening socket failed.
    bool ok() const { return m_port > 0; }

    // One request as the peer read it; connection counts accepted connections from 1 upward.
    struct Seen {
        int connection;
        std::string request;  // head and body
    };
    // Returns a copy under the lock, because serve appends to m_seen from its own thread.
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    // A whole request (head and the body its Content-Length names), or empty
    // when the connection ends first or the peer is stopped.
    static std::string read_request(int connection, std::stop_token stop)
    {
        std::string data;
        char buffer[4096];
        while (!stop.stop_requested()) {
            const auto head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                // Content-Length counts only if it appears before the end of the head; 16 is the
                // length of "Content-Length: ". Example: a head ending at offset 100 with
                // "Content-Length: 3" is whole once the buffer holds 100 + 4 + 3 = 107 bytes. The
                // header name must match exactly, case included.
                const auto at = data.find("Content-Length: ");
                const std::size_t body =
                    at < head_end ? std::stoul(data.substr(at + 16)) : std::size_t{0};
                if (data.size() >= head_end + 4 + body)
                    return data;
            }
            // Waits at most 50 ms for data, so the stop token is checked at least that often
            // instead of blocking in recv.
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // 0 means the client closed the connection and a negative value means an error; both
            // end the read with an empty request.
            if (n <= 0)
                return {};
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return {};
    }

    // Accepts connections one at a time and numbers them from 1; each one is served to completion
    // and closed before the next is accepted.
    void serve(std::stop_token stop)
    {
        for (int connection = 1; !stop.stop_requested();) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept does not advance the connection number.
            if (fd < 0)
                continue;
            // Only the first connection is answered under DropEverythingLater; every connection is
            // answered under the other modes.
            const bool answers = connection == 1 || m_after != After::DropEverythingLater;
            // A second read takes the request the client sends on the kept connection, which then
            // goes unanswered. Under Close, or on a connection that gets no answer, one read is
            // all there is.
            const int reads = m_after != After::Close && answers ? 2 : 1;
            for (int i = 0; i < reads; ++i) {
                std::string request = read_request(fd, stop);
                if (request.empty())
                    break;
                {
                    std::lock_guard lock(m_mutex);
                    // Every request read is recorded, including the ones that are never answered.
                    m_seen.push_back({connection, request});
                }
                if (i == 0 && answers) {
                    // m_replies is touched only by this thread, so "reply N" counts the replies
                    // sent across all connections.
                    const std::string body = "reply " + std::to_string(++m_replies);
                    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                              "Content-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body;
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
            // Counts accepted connections, which are what Seen::connection reports.
            ++connection;
        }
    }

    After m_after;
    int m_fd = -1;
    int m_port = 0;
    int m_replies = 0;
    // Guards m_seen, which serve writes and seen() reads from the test thread.
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::jthread m_thread;
};

TEST(KeptConnections, OneTheServerHasClosedIsRetriedOnceOnANewConnection)
{
    using After = ForgetfulPeer::After;
    struct Case {
        const char* what;
        After after;
        std::vector<std::string> replies;       // of requests 1, 2 and 3 in a row
        std::vector<std::pair<int, int>> seen;  // {connection, request} as the peer saw them
    };
    // DropNext, traced: request 1 is answered on connection 1; request 2 goes out on kept
    // connection 1, is read and dropped, and is retried on connection 2 ("reply 2"); request 3
    // follows the same path onto connection 3. Under Close the peer never sees a request on a
    // closed connection. Under DropEverythingLater, request 2's retry on connection 2 is dropped
    // too, and request 3 goes out on the fresh connection 3, where it gets no retry.
    const Case cases[] = {
        {"closed right after each reply",
         After::Close,
         {"reply 1", "reply 2", "reply 3"},
         {{1, 1}, {2, 2}, {3, 3}}},
        {"closed on the next request",
         After::DropNext,
         {"reply 1", "reply 2", "reply 3"},
         {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}}},
        // The retry is made on a fresh connection, and that is not retried again.
        {"every later request dropped",
         After::DropEverythingLater,
         {"reply 1", "", ""},
         {{1, 1}, {1, 2}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        // GET and POST expect the same outcomes, so a retry is made for a request with a body as
        // well.
        for (const char* method : {"GET", "POST"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + method);
            // Each run starts with no idle connections left in the pool.
            web::ConnectionPool::instance().close_idle();
            ForgetfulPeer peer(c.after);
            ASSERT_TRUE(peer.ok());
            std::vector<std::string> replies;
            std::map<int, std::string> sent;  // request number -> its first copy the peer saw
            for (int i = 1; i <= 3; ++i) {
                web::HttpRequest request;
                // The number goes into the query, and into the body for POST, so the peer's record
                // shows which request each read was.
                request.url = peer.url() + "?n=" + std::to_string(i);
                request.method = method;
                request.body = request.method == "POST" ? "n=" + std::to_string(i) : "";
                replies.push_back(web::http_request(request));
            }
            EXPECT_EQ(replies, c.replies);
            std::vector<std::pair<int, int>> seen;
            for (const auto& one : peer.seen()) {
                const auto at = one.request.find("?n=");
                ASSERT_NE(at, std::string::npos) << one.request;
                // A single digit is enough, since the numbers run from 1 to 3.
                const int number = one.request[at + 3] - '0';
                seen.emplace_back(one.connection, number);
                // A retried request goes out again exactly as it was, body included.
                const auto [first, fresh] = sent.emplace(number, one.request);
                // A request the peer saw twice must be byte-for-byte the same as its first copy.
                if (!fresh) {
                    EXPECT_EQ(one.request, first->second);
                }
            }
            EXPECT_EQ(seen, c.seen);
        }
    }
}

}  // namespace
