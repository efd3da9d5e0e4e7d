#pragma once

#include "TALVORN/power/lidawake/LidAwakeService.h"

#include <memory>

namespace talvorn {

class QuorvelClient;
class ServiceDescriptionReader;
class ServiceRegistration;

// Lid-closed awake's way to Quorvel: the service's registration, the sleep-guard calls over the
// application's checked connection to the helper, and systemd's description of the unit when the helper
// does not answer. The status is the registration's last reading; every reading asks for a fresh one,
// so a change made outside shows up at the next request.
class QuorvelLidAwakeService final : public LidAwakeService {
public:
    QuorvelLidAwakeService(std::shared_ptr<ServiceRegistration> registration, std::unique_ptr<QuorvelClient> client,
                           std::unique_ptr<ServiceDescriptionReader> description);
    ~QuorvelLidAwakeService() override;

    Status status() const override;
    void registerService(std::function<void()> done) override;
    void unregisterService(std::function<void()> done) override;
    void repairService(std::function<void()> done) override;
    bool canOpenApprovalSettings() const override;
    void openApprovalSettings() override;
    void send(const QByteArray& request, std::function<void(std::optional<QByteArray>)> reply) override;
    void invalidate() override;
    void describe(std::function<void(std::optional<QString>)> done) override;

private:
    std::shared_ptr<ServiceRegistration> m_registration;
    std::unique_ptr<QuorvelClient> m_client;
    std::unique_ptr<ServiceDescriptionReader> m_description;
    mutable bool m_refreshing = false;
    // The registration is shared and may answer after this service is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvorn
