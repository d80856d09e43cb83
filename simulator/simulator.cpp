/*
 * Runs one HTTP server per role of role_table, each on its own port and thread, all sharing one
 * SimWorld that holds the options and every role's port. start first binds every role and records
 * its port, then installs all routes, then starts the listening threads and waits until each
 * serves. Only then does it write the endpoints and ready files, and any failure along the way
 * stops whatever was started. stop ends the world, the servers and open connections, joins the
 * threads and drops the roles, so it is also fit to run after a failed start and again from the
 * destructor.
 */
#include "simulator/simulator.h"

#include "simulator/role_context.h"
#include "simulator/roles/roles.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace sim {

// Kept behind unique_ptr in m_roles because the context is given the server and the listening
// thread keeps the Role's address, so neither may move when the vector grows.
struct Simulator::Role {
    std::string name;
    // Endpoint roles become live lines of the [endpoints] section; the others appear only as
    // comment lines.
    bool endpoint = false;
    httplib::Server server;
    std::unique_ptr<RoleContext> context;
    std::thread thread;
};

namespace {

// Written whole, then renamed, so a reader never sees half a file.
bool write_file_atomically(const std::filesystem::path& path, const std::string& text,
                           std::string& error)
{
    // The temporary file sits beside the target, so the rename stays within one directory and
    // replaces any old file in one step.
    const std::filesystem::path temp = path.string() + ".part";
    {
        // The inner block closes the stream before the rename runs.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// A client may keep its connection open between requests, and the server's
// worker waits on it for the keep-alive time. Shutting down every connected
// TCP socket (the listening ones are closed by then) ends those waits at
// once; the workers close the sockets themselves.
void shut_down_open_connections()
{
    std::error_code ec;
    // Walks the process's own open descriptors; entries whose names are not numbers are skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int type = 0;
        socklen_t type_length = sizeof type;
        // Keeps only IPv4 and IPv6 stream sockets: getsockname fails on descriptors that are not
        // sockets, and the SO_TYPE check drops datagram sockets.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (address.ss_family != AF_INET && address.ss_family != AF_INET6) ||
            ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0 || type != SOCK_STREAM)
            continue;
        ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace

Simulator::Simulator(SimOptions options) : m_world(std::move(options)) {}

// On a simulator that never started, m_roles is empty, so stop only stops the world.
Simulator::~Simulator()
{
    stop();
}

// On false, error says what failed, and every role set up so far has been stopped.
bool Simulator::start(std::string& error)
{
    const SimOptions& options = m_world.options();
    if (!std::filesystem::is_directory(options.fixtures)) {
        error = "fixture folder not found: " + options.fixtures;
        return false;
    }
    const auto& table = role_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto role = std::make_unique<Role>();
        role->name = std::string(table[i].name);
        role->endpoint = table[i].endpoint;
        // Stalled replies each hold a worker; give every role room for many.
        role->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
        // An idle kept-alive connection is dropped after 2 seconds, and one connection serves at
        // most 100 requests.
        role->server.set_keep_alive_timeout(2);
        role->server.set_keep_alive_max_count(100);
        // Headers and body leave in separate writes; without this a reused
        // connection waits on the peer's delayed ACK for every reply.
        role->server.set_tcp_nodelay(true);
        role->server.set_read_timeout(15);
        role->server.set_write_timeout(15);
        int port = 0;
        // With base_port 18000 the roles take 18000, 18001, ... in table order; with no base port,
        // each role binds any free port.
        if (options.base_port > 0) {
            port = options.base_port + static_cast<int>(i);
            if (!role->server.bind_to_port(options.bind_host, port))
                port = -1;
        } else {
            port = role->server.bind_to_any_port(options.bind_host);
        }
        if (port <= 0) {
            error.assign("cannot listen for ")
                .append(role->name)
                .append(" on ")
                .append(options.bind_host);
            if (options.base_port > 0)
                error.append(":").append(std::to_string(options.base_port + static_cast<int>(i)));
            // The failed role is added to m_roles so that stop() clears it together with the rest.
            m_roles.push_back(std::move(role));
            stop();
            return false;
        }
        m_world.set_port(role->name, port);
        m_roles.push_back(std::move(role));
    }
    // Runs only after every port is recorded, so each context is made with all roles' ports set.
    // Control routes are added first and fallback routes last, since httplib tries a method's
    // handlers in the order they were added.
    for (std::size_t i = 0; i < table.size(); ++i) {
        Role& role = *m_roles[i];
        role.context = std::make_unique<RoleContext>(role.name, m_world, role.server);
        role.context->install_control_routes();
        table[i].install(*role.context);
        role.context->install_fallback_routes();
    }
    // Each thread gets the Role's raw pointer, which stays valid until stop joins the thread and
    // clears m_roles.
    for (auto& role : m_roles)
        role->thread = std::thread([r = role.get()] { r->server.listen_after_bind(); });
    // One 10-second deadline covers all roles together, polled every 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (auto& role : m_roles) {
        while (!role->server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!role->server.is_running()) {
            error = role->name + " did not start serving";
            stop();
            return false;
        }
    }
    // The files are written only once every server answers, so whoever reads the ready file can
    // connect at once.
    if (!write_endpoints(error) || !write_ready_file(error)) {
        stop();
        return false;
    }
    return true;
}

void Simulator::stop()
{
    m_world.stop();
    for (auto& role : m_roles)
        role->server.stop();
    // Runs after the servers stop, when the listening sockets are already closed, so the sweep
    // meets only open connections.
    if (!m_roles.empty())
        shut_down_open_connections();
    for (auto& role : m_roles)
        if (role->thread.joinable())
            role->thread.join();
    m_roles.clear();
}

// One "name=host" line per role in table order, using the world's host for that role.
std::string Simulator::ports_text() const
{
    std::string text;
    for (const auto& role : m_roles)
        text.append(role->name).append("=").append(m_world.host(role->name)).append("\n");
    return text;
}

// Nothing is written when no directory is set. A failed create_directories is not reported by
// itself; the write that follows fails and reports the error.
bool Simulator::write_endpoints(std::string& error) const
{
    const std::string& dir = m_world.options().write_endpoints;
    if (dir.empty())
        return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string text = "; Written by varnel-sim: every server of the client on this machine.\n"
                       "[endpoints]\n";
    std::string others;
    for (const auto& role : m_roles) {
        // Non-endpoint roles are collected apart and appended after the endpoint lines, each as ";
        // name=host" under their own heading.
        std::string& list = role->endpoint ? text : others;
        if (!role->endpoint)
            list.append("; ");
        list.append(role->name).append("=").append(m_world.host(role->name)).append("\n");
    }
    text += "; Roles the client learns from the account's data:\n" + others;
    return write_file_atomically(std::filesystem::path(dir) / "endpoints.ini", text, error);
}

bool Simulator::write_ready_file(std::string& error) const
{
    const std::string& path = m_world.options().ready_file;
    if (path.empty())
        return true;
    return write_file_atomically(path, ports_text(), error);
}

}  // namespace sim
