#pragma once

#include "TALVORN/power/charge/ServiceRegistration.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"

#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// The fan controller's road to Quorvel. Main thread only; every callback runs once, from the event
// loop, never from within the call.
class FanServiceAccess {
public:
    using Status = ServiceRegistration::Status;

    virtual ~FanServiceAccess() = default;

    virtual void status(std::function<void(Status)> done) = 0;
    // Fails with the sentence to show.
    virtual void registerService(std::function<void(std::expected<void, QString>)> done) = 0;
    virtual void unregisterService(std::function<void(std::expected<void, QString>)> done) = 0;
    // The reply to one request, or none when no valid reply for it arrived in time.
    virtual void send(const FanRequest& request, std::function<void(std::optional<FanReply>)> done) = 0;
    // True when Quorvel handed every kind of hardware control back and may be removed.
    virtual void prepareForRemoval(std::function<void(bool)> done) = 0;
    // Drops the connection; the next request makes a new one.
    virtual void invalidate() = 0;
};

} // namespace talvorn
