#pragma once

#include "TALVORN/power/charge/ServiceRegistration.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"

#include <QObject>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class QuorvelClient;

// The application's end of Quorvel's system charge limit: one request at a time over its own checked
// connection, 10 seconds for the answer on the continuous clock. A change ("set", "topUp") from a copy
// that may not control hardware where it runs gets a local refusal and nothing is sent; without an
// enabled registration nothing is sent and the answer is none. The registration is the one the process's
// other clients of the helper share, so it may answer after this client is gone. Main thread only; `done`
// runs once, from the event loop.
class SystemChargeLimitClient final : public QObject {
    Q_OBJECT

public:
    static constexpr int replySeconds = 10;

    SystemChargeLimitClient(std::shared_ptr<ServiceRegistration> registration, std::unique_ptr<QuorvelClient> client,
                            std::function<std::optional<QString>()> locationProblem, QObject* parent = nullptr);
    ~SystemChargeLimitClient() override;

    ServiceRegistration* registration() const { return m_registration.get(); }
    // The registration's status as last read; not registered without one.
    ServiceRegistration::Status status() const;
    // Reads the registration's status anew from the service manager, for a decision about to be made.
    void readStatus(std::function<void(ServiceRegistration::Status)> done);

    void request(const SystemChargeLimitRequest& request, std::function<void(std::optional<SystemChargeLimitReply>)> done);
    // Installs the service; fails with the sentence to show.
    void registerService(std::function<void(std::expected<void, QString>)> done);

private:
    std::shared_ptr<ServiceRegistration> m_registration;
    std::unique_ptr<QuorvelClient> m_client;
    std::function<std::optional<QString>()> m_locationProblem;
};

} // namespace talvorn
