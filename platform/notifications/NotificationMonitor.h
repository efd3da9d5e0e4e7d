#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <variant>

namespace talvorn::platform {

// Other programs' notifications as they reach the desktop's notification service, read without
// taking part: the island mirrors them. Main thread.
class NotificationMonitor {
public:
    // One notification a program posted, its texts as sent (they may hold the service's markup).
    struct Posted {
        // The service's id for it ("42"), or the program's own id on the GNOME and portal paths;
        // empty when none came back.
        QString id;
        // The program's own name for itself, and the desktop entry it names (both may be empty).
        QString appName;
        QString desktopEntry;
        QString summary;
        QString body;
        // The standard category ("call.incoming", "im.received"), empty without one.
        QString category;
        // Can be taken down again through close(): a freedesktop notification with the service's id.
        bool closable = false;
        friend bool operator==(const Posted&, const Posted&) = default;
    };
    // The service took one down, or the user acted on it there.
    struct Closed {
        QString id;
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    // The monitor connection is up: what is posted from now on is read.
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    // The monitor connection could not be made or went away (the bus, or the service changed hands):
    // nothing more comes through this watch.
    struct Lost {
        friend bool operator==(const Lost&, const Lost&) = default;
    };
    using Event = std::variant<Ready, Posted, Closed, Lost>;

    // Destroying it ends the monitor connection.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~NotificationMonitor() = default;

    // Starts reading the session's notifications; events reach `event` on the main thread until the
    // watch is destroyed: Ready once the monitor is up, or Lost when it cannot be.
    virtual std::unique_ptr<Watch> watch(std::function<void(const Event& event)> event) = 0;
    // Asks the service to take a closable notification down; `done` on the main thread says whether
    // the service accepted.
    virtual void close(const QString& id, std::function<void(bool closed)> done) = 0;
};

} // namespace talvorn::platform
