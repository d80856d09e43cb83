#pragma once
// A private session bus for a test: dbus-daemon --session of the test's
// own, and on it a notification service (org.freedesktop.Notifications)
// that answers Notify as a desktop's does and keeps what it was sent.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

    struct Notice {
        std::string app;
        std::string icon;
        std::string summary;
        std::string body;
    };
    std::vector<Notice> notices() const;
    // Polls until `count` notices arrived; false after `limit`.
    bool wait_for(std::size_t count,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void serve();

    pid_t m_daemon = -1;
    std::string m_address;
    std::string m_error;
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    bool m_ready = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace testsupport
