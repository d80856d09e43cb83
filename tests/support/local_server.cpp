#include "support/local_server.h"

#include <chrono>

namespace testsupport {

LocalServer::LocalServer()
{
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        this->answer(request, response);
    };
    m_server.Get(".*", answer);
    m_server.Post(".*", answer);
    m_server.Put(".*", answer);
    m_server.Delete(".*", answer);
    m_server.Options(".*", answer);
    // One request per connection: stop() would otherwise wait out the
    // keep-alive time of a connection a client keeps.
    m_server.set_keep_alive_max_count(1);
    // Listening starts with the bind, so no request is lost before the
    // accept loop runs.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only ends a server whose accept loop runs: wait for it (bounded),
    // or a quick test would leave the loop running for ever.
    for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalServer::~LocalServer()
{
    stop();
}

std::string LocalServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LocalServer::base() const
{
    return "http://" + host();
}

void LocalServer::route(const std::string& path, Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_routes.emplace_back(path, std::move(handler));
}

void LocalServer::reply(const std::string& path, std::string body, std::string content_type)
{
    route(path, [body = std::move(body), content_type = std::move(content_type)](
                    const httplib::Request&, httplib::Response& response) {
        response.set_content(body, content_type.c_str());
    });
}

void LocalServer::otherwise(Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_otherwise = std::move(handler);
}

void LocalServer::stop()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<LocalServer::Recorded> LocalServer::log() const
{
    const std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<LocalServer::Recorded> LocalServer::requests_to(const std::string& path) const
{
    std::vector<Recorded> found;
    for (Recorded& request : log())
        if (request.path == path)
            found.push_back(std::move(request));
    return found;
}

void LocalServer::answer(const httplib::Request& request, httplib::Response& response)
{
    Handler handler;
    {
        const std::lock_guard lock(m_mutex);
        m_log.push_back({request.method, request.path, request.target, request.body,
                         request.get_header_value("User-Agent"),
                         request.get_header_value("Cookie")});
        for (auto it = m_routes.rbegin(); it != m_routes.rend() && !handler; ++it)
            if (it->first == request.path)
                handler = it->second;
        if (!handler)
            handler = m_otherwise;
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}

}  // namespace testsupport
