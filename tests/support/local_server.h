#pragma once
// A small HTTP server on 127.0.0.1 for replies the simulator has no
// scenario for (hostile, minimal or slow pages). It listens from
// construction to stop(), answers one request per connection, and records
// every request before its reply goes out, so a client that has its answer
// finds its request in the log. Routes may be set at any time.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class LocalServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Recorded {
        std::string method;
        std::string path;
        std::string target;  // path and query as sent
        std::string body;
        std::string user_agent;
        std::string cookie;
    };

    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string host() const;  // "127.0.0.1:port"
    std::string base() const;  // "http://127.0.0.1:port"

    // Answers requests for `path` (the query aside) whatever their method;
    // a later route for the same path takes over.
    void route(const std::string& path, Handler handler);
    // The same page for every request for `path`.
    void reply(const std::string& path, std::string body,
               std::string content_type = "text/html; charset=utf-8");
    // Answers what no route takes; without it, 404.
    void otherwise(Handler handler);

    // Afterwards the port refuses connections.
    void stop();

    std::vector<Recorded> log() const;
    std::vector<Recorded> requests_to(const std::string& path) const;

private:
    void answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, Handler>> m_routes;
    Handler m_otherwise;
    std::vector<Recorded> m_log;
};

}  // namespace testsupport
