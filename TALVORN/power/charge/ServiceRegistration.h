#pragma once

#include <QString>
#include <expected>
#include <functional>

namespace talvorn {

// Quorvel's registration with the service manager: whether it is installed and allowed to run,
// installing, removing and asking whether the manager still knows it. Changes go through an
// administrator prompt and may take as long as the user does, so they answer later. Main thread only;
// callbacks come back on the main thread, once, never from within the call.
class ServiceRegistration {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };
    struct Error {
        QString message;
    };

    virtual ~ServiceRegistration() = default;

    // The status as last read; a change or `refresh` reads it anew.
    virtual Status status() const = 0;
    virtual void refresh(std::function<void(Status)> done) = 0;
    // Installs and starts the service; the status is read anew before `done`.
    virtual void registerService(std::function<void(std::expected<void, Error>)> done) = 0;
    // Stops and removes the service; the status is read anew before `done`.
    virtual void unregisterService(std::function<void(std::expected<void, Error>)> done) = 0;
    // Starts the installed service afresh (enabling it when it is not); the status is read anew before
    // `done`. Nothing is removed on the way.
    virtual void repairService(std::function<void(std::expected<void, Error>)> done) = 0;
    // True only when the service manager answered that it knows no such service; false on every doubt.
    virtual void checkGone(std::function<void(bool)> done) = 0;
    // Whether the desktop has a place where the user allows background services.
    virtual bool canOpenApprovalSettings() const = 0;
    virtual void openApprovalSettings() = 0;
};

} // namespace talvorn
