/*
 * Sends one desktop notification over the user's D-Bus session bus and reports whether it got
 * there. It opens the bus, calls Notify with a fixed application name and icon, and waits for the
 * answer up to a time limit. Whatever happens, it frees the error, the reply and the bus before
 * returning.
 */
#include "client/cli/desktop_notice.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

namespace cli {

namespace {

// 3,000,000 microseconds, i.e. three seconds for the notification service to answer.
constexpr std::uint64_t kAnswerWaitUs = 3'000'000;

std::string error_text(int code, const sd_bus_error& error)
{
    // A D-Bus error from the service, such as no such name, explains more than the bare errno
    // does.
    if (sd_bus_error_is_set(&error) && error.message)
        return error.message;
    // sd-bus returns negative errno codes, so the sign is dropped before looking up the text.
    return std::strerror(code < 0 ? -code : code);
}

}  // namespace

NoticeSent send_desktop_notice(std::string_view title, std::string_view body)
{
    sd_bus* bus = nullptr;
    // The session bus of $DBUS_SESSION_BUS_ADDRESS, else the user's.
    int code = sd_bus_open_user(&bus);
    if (code < 0)
        return {false, "no session bus: " + std::string(std::strerror(-code))};
    sd_bus_set_method_call_timeout(bus, kAnswerWaitUs);
    const std::string summary(title);
    const std::string text(body);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout): no actions, no hints, the server's own timeout.
    code = sd_bus_call_method(bus, "org.freedesktop.Notifications",
                              "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                              "Notify", &error, &reply, "susssasa{sv}i", "Varnel", 0u, "varnel",
                              summary.c_str(), text.c_str(), 0, 0, -1);
    // Any call result of zero or more counts as delivered. The id in the reply is not read.
    NoticeSent sent{code >= 0, {}};
    if (!sent.ok)
        sent.error = error_text(code, error);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    // Flushes anything still queued before the connection is closed.
    sd_bus_flush_close_unref(bus);
    return sent;
}

}  // namespace cli
