/*
 * Starts a private dbus-daemon --session, learns its address through a pipe, and runs a thread
 * that connects to it with sd-bus and serves org.freedesktop.Notifications so a test can see what
 * each Notify call carried. The constructor forks the daemon, reads the address, starts serve()
 * and polls until serve() sets m_ready or m_error. Each Notify call appends a Notice under
 * m_mutex, and notices() and wait_for() read the list under the same lock. The destructor sets
 * m_stop, joins the thread, then terminates and reaps the daemon.
 */
#include "support/session_bus.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Reads the first five Notify arguments (app, replaces id, icon, summary, body) and leaves the
// actions, hints and timeout unread. It records them and replies with the list size as the
// notification id, so the first notice gets id 1. If reading fails, the negative code goes back to
// sd-bus, which turns it into an error reply.
int on_notify(sd_bus_message* call, void* data, sd_bus_error*)
{
    // data is the sink pair that serve() registers with the vtable: the mutex that guards the
    // list, and the list itself.
    auto* notices = static_cast<std::pair<std::mutex*, std::vector<SessionBus::Notice>*>*>(data);
    const char* app = nullptr;
    std::uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int code = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
    if (code < 0)
        return code;
    std::uint32_t id = 0;
    {
        std::lock_guard lock(*notices->first);
        notices->second->push_back({app, icon, summary, body});
        // The id is taken under the same lock as the push, so it matches this notice's position in
        // the list (1-based).
        id = static_cast<std::uint32_t>(notices->second->size());
    }
    return sd_bus_reply_method_return(call, "u", id);
}

// Exposes one method whose input signature is the full Notify signature and whose output is a
// single uint32 id.
const sd_bus_vtable kNotifications[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", on_notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

SessionBus::SessionBus()
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    // The write end is not close-on-exec, so dbus-daemon inherits it and writes its address there.
    const std::string print = "--print-address=" + std::to_string(pipe_fds[1]);
    m_daemon = ::fork();
    if (m_daemon == 0) {
        ::close(pipe_fds[0]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                 print.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char buffer[512];
    ssize_t n;
    // The address is one line, so reading stops at the first newline or at EOF. EOF comes when the
    // daemon exits or exec fails.
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        m_address.append(buffer, static_cast<std::size_t>(n));
        if (m_address.find('\n') != std::string::npos)
            break;
    }
    ::close(pipe_fds[0]);
    if (const auto end = m_address.find('\n'); end != std::string::npos)
        m_address.resize(end);
    // An empty address means the child wrote nothing before closing the pipe, for example because
    // exec failed and it exited with 127.
    if (m_address.empty()) {
        m_error = "dbus-daemon --session gave no address (is the dbus package installed?)";
        return;
    }
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    // Waits up to 500 × 10 ms = 5 s. The lock is released while sleeping so serve() can set
    // m_ready or m_error.
    for (int i = 0; i < 500 && !m_ready && m_error.empty(); ++i) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
    }
    if (!m_ready && m_error.empty())
        m_error = "the notification service did not come up";
}

SessionBus::~SessionBus()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The thread is joined before SIGTERM, so serve() closes its connection while the daemon is
    // still running.
    if (m_thread.joinable())
        m_thread.join();
    if (m_daemon > 0) {
        ::kill(m_daemon, SIGTERM);
        ::waitpid(m_daemon, nullptr, 0);
    }
}

void SessionBus::serve()
{
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    // Stays alive for every callback, because the slot is unreferenced (removing the vtable)
    // before serve() returns.
    std::pair<std::mutex*, std::vector<Notice>*> sink{&m_mutex, &m_notices};
    auto fail = [this](const char* what, int code) {
        std::lock_guard lock(m_mutex);
        m_error = std::string(what) + ": " + std::strerror(-code);
    };
    int code = sd_bus_new(&bus);
    if (code >= 0)
        code = sd_bus_set_address(bus, m_address.c_str());
    if (code >= 0)
        code = sd_bus_set_bus_client(bus, 1);
    if (code >= 0)
        code = sd_bus_start(bus);
    if (code < 0) {
        fail("connecting to the test's bus", code);
        sd_bus_unref(bus);
        return;
    }
    code = sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", kNotifications, &sink);
    if (code >= 0)
        code = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
    if (code < 0) {
        fail("taking org.freedesktop.Notifications", code);
    } else {
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    break;
            }
            // A positive result means a message was handled and more may be queued, so processing
            // repeats at once. Only when it returns 0 does the thread wait, for at most 50,000 µs
            // (50 ms), which bounds how long a set m_stop goes unseen.
            code = sd_bus_process(bus, nullptr);
            if (code < 0)
                break;
            if (code == 0)
                sd_bus_wait(bus, 50'000);
        }
    }
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
}

std::vector<SessionBus::Notice> SessionBus::notices() const
{
    std::lock_guard lock(m_mutex);
    return m_notices;
}

bool SessionBus::wait_for(std::size_t count, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Each check copies the whole list under the lock, then sleeps 20 ms. A limit of zero still
    // checks once.
    while (notices().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace testsupport
