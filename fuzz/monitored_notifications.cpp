// Messages the notification monitor reads: any program on the session bus can send them, so their
// arguments may be of any type or shape, and an answer may pose as the service's. Reading never
// crashes, and a notification told carries no more text than the message did.
#include "fuzz/FuzzCheck.h"
#include "platform/notifications/NotificationMonitorDBus.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <dbus/dbus.h>
#include <variant>

using talvorn::fuzz::require;
using talvorn::platform::MonitoredNotifications;
using talvorn::platform::NotificationMonitor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(bytes.constData(), int(bytes.size()), &error);
    dbus_error_free(&error);
    if (!message)
        return 0;
    MonitoredNotifications messages(QStringLiteral(":1.7"), QStringLiteral(":1.9"));
    const auto now = std::chrono::steady_clock::now();
    // The message twice: a Notify call waits, and the second look may pair with it.
    std::vector<NotificationMonitor::Event> events = messages.read(message, now);
    for (NotificationMonitor::Event& event : messages.read(message, now))
        events.push_back(std::move(event));
    for (NotificationMonitor::Event& event : messages.expire(now + MonitoredNotifications::replyWait))
        events.push_back(std::move(event));
    for (const NotificationMonitor::Event& event : events) {
        if (const auto* posted = std::get_if<NotificationMonitor::Posted>(&event)) {
            const qsizetype text = posted->summary.toUtf8().size() + posted->body.toUtf8().size() +
                                   posted->appName.toUtf8().size();
            require(text <= bytes.size(), "no more text than the message carried", bytes);
        }
    }
    dbus_message_unref(message);
    return 0;
}
