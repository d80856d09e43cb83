/*
 * Runs varnel-sim as a child process for a test and talks to it over loopback HTTP. The
 * constructor forks and execs the binary named by $VARNEL_SIM, waits for its ready file, and
 * parses that file into a role-to-port map; if this fails, m_error holds the reason. Control
 * requests (log, scenarios) go to the port of the alphabetically first role in the map, while
 * get() and raw_exchange() address a chosen role. stop(), also run by the destructor, sends
 * SIGTERM and escalates to SIGKILL once the limit passes.
 */
#include "support/sim_process.h"

#include "support/files.h"
#include "text/fold.h"
#include "text/percent.h"

#include <httplib.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Percent-encodes every byte outside the unreserved set, so a space becomes %20. This keeps names
// and values from breaking the query string.
std::string url_encode(std::string_view text)
{
    return text::percent_encode(text,
                                [](unsigned char byte) { return !text::is_unreserved(byte); });
}

// Expects a JSON array of objects. An unparseable document or a non-array root yields an empty
// list, and a missing or mistyped field keeps its default, so a malformed entry is still counted.
std::vector<SimProcess::LogEntry> parse_log(const std::string& json)
{
    std::vector<SimProcess::LogEntry> entries;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(json).get(root) != simdjson::SUCCESS)
        return entries;
    simdjson::dom::array items;
    if (root.get_array().get(items) != simdjson::SUCCESS)
        return entries;
    for (simdjson::dom::element item : items) {
        SimProcess::LogEntry entry;
        std::uint64_t seq = 0;
        std::string_view text;
        if (item["seq"].get_uint64().get(seq) == simdjson::SUCCESS)
            entry.seq = seq;
        if (item["role"].get_string().get(text) == simdjson::SUCCESS)
            entry.role = text;
        if (item["method"].get_string().get(text) == simdjson::SUCCESS)
            entry.method = text;
        if (item["target"].get_string().get(text) == simdjson::SUCCESS)
            entry.target = text;
        if (item["body"].get_string().get(text) == simdjson::SUCCESS)
            entry.body = text;
        std::int64_t peer_port = 0;
        if (item["peer_port"].get_int64().get(peer_port) == simdjson::SUCCESS)
            entry.peer_port = static_cast<int>(peer_port);
        simdjson::dom::array headers;
        // headers is an array of [name, value] pairs. A pair whose first two elements are not both
        // strings is dropped, and order and duplicates are kept.
        if (item["headers"].get_array().get(headers) == simdjson::SUCCESS) {
            for (simdjson::dom::element pair : headers) {
                std::string_view name;
                std::string_view value;
                if (pair.at(0).get_string().get(name) == simdjson::SUCCESS &&
                    pair.at(1).get_string().get(value) == simdjson::SUCCESS)
                    entry.headers.emplace_back(name, value);
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::string SimProcess::LogEntry::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (text::equal_ignoring_case(key, name))
            return value;
    return {};
}

// Counts every matching header rather than the first, so a test can detect a header that was sent
// twice.
std::size_t SimProcess::LogEntry::header_count(std::string_view name) const
{
    std::size_t count = 0;
    for (const auto& header : headers)
        count += text::equal_ignoring_case(header.first, name) ? 1 : 0;
    return count;
}

// Walks the multimap in key order and returns the first case-insensitive match, or an empty
// string.
std::string SimProcess::Reply::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (text::equal_ignoring_case(key, name))
            return value;
    return {};
}

SimProcess::SimProcess(std::vector<std::string> extra_args)
{
    const char* binary = std::getenv("VARNEL_SIM");
    if (!binary || !*binary) {
        m_error = "VARNEL_SIM is not set (the path of varnel-sim)";
        return;
    }
    if (m_run_dir.path().empty()) {
        m_error = "no temporary run directory";
        return;
    }
    const std::string ready = run_dir() + "/sim.ready";
    const std::string output = run_dir() + "/sim.out";
    std::vector<std::string> args{binary,   "--write-endpoints", run_dir(), "--ready-file", ready,
                                  "--quiet"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());

    // Captured before fork so the child can tell whether it has already been reparented.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The simulator must not outlive a test that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal only covers a parent that dies after prctl. If the parent died between
        // fork and prctl, getppid no longer matches, and the child exits instead of running
        // unattended.
        if (::getppid() != parent)
            ::_exit(127);
        // stdout and stderr go to sim.out, which the start-up error messages below quote.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        // execv takes non-const char*; the strings in args stay alive until exec replaces the
        // process.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (m_pid < 0) {
        m_error = "fork failed";
        return;
    }
    // Polls every 10 ms for up to 15 s. A child that has already exited is reported before the
    // ready file is checked.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "varnel-sim ended at start: " + read_file(output);
            return;
        }
        if (::access(ready.c_str(), R_OK) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream lines(read_file(ready));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        const auto colon = line.rfind(':');
        if (eq != std::string::npos && colon != std::string::npos && colon > eq)
            m_ports[line.substr(0, eq)] = std::atoi(line.c_str() + colon + 1);
    }
    // An empty map means failure, whether the deadline passed or the ready file held no usable
    // lines.
    if (m_ports.empty())
        m_error = "varnel-sim did not become ready within 15 s: " + read_file(output);
}

SimProcess::~SimProcess()
{
    stop(std::chrono::seconds(5));
}

bool SimProcess::stop(std::chrono::milliseconds limit)
{
    // A pid of 0 or less means the child never started or was already reaped. So the destructor
    // does nothing after an explicit stop().
    if (m_pid <= 0)
        return false;
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // Only a normal exit with code 0 counts as success. Death by a signal, including the
            // SIGTERM itself, returns false.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return false;
}

// An unknown role gives 0, which host() and url() then embed as port 0.
int SimProcess::port(std::string_view role) const
{
    const auto it = m_ports.find(role);
    return it == m_ports.end() ? 0 : it->second;
}

std::string SimProcess::host(std::string_view role) const
{
    return "127.0.0.1:" + std::to_string(port(role));
}

std::string SimProcess::url(std::string_view role) const
{
    return "http://" + host(role);
}

std::vector<std::string> SimProcess::roles() const
{
    std::vector<std::string> names;
    for (const auto& [name, port] : m_ports)
        names.push_back(name);
    return names;
}

bool SimProcess::control(const std::string& target, std::string* body) const
{
    if (m_ports.empty())
        return false;
    // All control traffic goes to the port of the first role in name order.
    httplib::Client client("127.0.0.1", m_ports.begin()->second);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(10));
    const auto result = client.Get(target);
    // A connection failure and a non-200 status both return false, leaving *body untouched.
    if (!result || result->status != 200)
        return false;
    if (body)
        *body = result->body;
    return true;
}

std::vector<SimProcess::LogEntry> SimProcess::log(std::string_view role) const
{
    std::string body;
    // A failed request yields an empty list, which looks the same as a log with no entries.
    if (!control("/__log?role=" + url_encode(role), &body))
        return {};
    return parse_log(body);
}

void SimProcess::clear_log() const
{
    control("/__log?clear=1");
}

std::vector<SimProcess::LogEntry> SimProcess::wait_for_log(std::string_view role, std::size_t count,
                                                           std::chrono::milliseconds limit) const
{
    // Fetches at least once even with a zero limit. On timeout it returns the last, shorter list,
    // so callers must check its size.
    const auto deadline = Clock::now() + limit;
    std::vector<LogEntry> entries = log(role);
    while (entries.size() < count && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        entries = log(role);
    }
    return entries;
}

bool SimProcess::set_scenario(std::string_view name, std::string_view role,
                              const std::map<std::string, std::string>& params) const
{
    // Parameters follow in map key order. For example, name "slow", role "api" and {delay: 200}
    // give "/__scenario?name=slow&role=api&delay=200".
    std::string target = "/__scenario?name=" + url_encode(name);
    if (!role.empty())
        target += "&role=" + url_encode(role);
    for (const auto& [key, value] : params)
        target += "&" + url_encode(key) + "=" + url_encode(value);
    return control(target);
}

bool SimProcess::reset_scenarios() const
{
    return control("/__scenario?name=reset");
}

SimProcess::Reply SimProcess::get(std::string_view role, const std::string& target,
                                  const std::multimap<std::string, std::string>& headers) const
{
    Reply reply;
    const int p = port(role);
    if (p == 0)
        return reply;
    httplib::Client client("127.0.0.1", p);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(10));
    httplib::Headers sent(headers.begin(), headers.end());
    const auto result = client.Get(target, sent);
    // A transport failure leaves status at 0, with no headers or body.
    if (!result)
        return reply;
    reply.status = result->status;
    reply.headers.insert(result->headers.begin(), result->headers.end());
    reply.body = result->body;
    return reply;
}

std::string SimProcess::RawReply::head() const
{
    // Without a blank line, find returns npos, and substr then returns every byte.
    return bytes.substr(0, bytes.find("\r\n\r\n"));
}

std::string SimProcess::RawReply::body() const
{
    const auto end = bytes.find("\r\n\r\n");
    // The +4 skips the CRLFCRLF itself; with no blank line the body is empty.
    return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

SimProcess::RawReply SimProcess::raw_exchange(std::string_view role, const std::string& request,
                                              std::chrono::milliseconds idle) const
{
    RawReply reply;
    const auto start = Clock::now();
    // An unknown role means port 0, so connect fails and the reply stays empty, with only elapsed
    // set.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port(role)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A short send counts as failure, and nothing is read.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[65536];
        for (;;) {
            pollfd waiting{fd, POLLIN, 0};
            // A poll timeout and a poll error both set idle_expired. recv returning 0 means the
            // server closed, which ends the loop without it.
            if (::poll(&waiting, 1, static_cast<int>(idle.count())) <= 0) {
                reply.idle_expired = true;
                break;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reply.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // elapsed covers socket creation, connect, send and every read, so it shows how long a stalled
    // reply held the client.
    reply.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return reply;
}

}  // namespace testsupport
