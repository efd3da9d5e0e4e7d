#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// Quorvel as lid-closed awake reaches it: its registration with the system, one kept connection for
// sleep-guard requests, and a look at why it does not run. Only the installed copy of the application
// has one; elsewhere the lid controller holds none. Main thread only; every callback comes back on
// the main thread, at most once, never from within the call.
class LidAwakeService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LidAwakeService() = default;

    virtual Status status() const = 0;
    // Errors are not reported: the status read when `done` runs tells the outcome.
    virtual void registerService(std::function<void()> done) = 0;
    virtual void unregisterService(std::function<void()> done) = 0;
    // Restarts the registered service in one step (the set-up tool's repair), never unregistering it.
    virtual void repairService(std::function<void()> done) = 0;
    // Where the user allows the service, when the desktop has such a place.
    virtual bool canOpenApprovalSettings() const = 0;
    virtual void openApprovalSettings() = 0;

    // Sends one encoded request over the kept connection (made when there is none) and answers the
    // reply's bytes, or none on a transport error. The caller applies its own time limit.
    virtual void send(const QByteArray& request, std::function<void(std::optional<QByteArray>)> reply) = 0;
    // Drops the connection; the next request makes a new one.
    virtual void invalidate() = 0;
    // The service manager's description of the service, or none when it could not be read in time.
    virtual void describe(std::function<void(std::optional<QString>)> done) = 0;
};

} // namespace talvorn
