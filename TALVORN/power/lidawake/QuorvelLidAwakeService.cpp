/*
 * Joins three helpers into the one interface that lid-closed awake uses: the registration answers
 * for status and set-up, the client carries the sleep-guard requests, and the reader fetches the
 * description. A status read returns the cached value and starts a refresh behind it, so an
 * outside change shows on a later read. The registration is shared and can outlive this object, so
 * its callbacks hold a weak reference to a flag owned here and do nothing once that has expired.
 */
#include "TALVORN/power/lidawake/QuorvelLidAwakeService.h"

#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/charge/ServiceRegistration.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/lidawake/ServiceDescriptionReader.h"

namespace talvorn {

namespace {

// notRegistered leaves the switch by `break` and shares the last return, which also catches a
// value outside the four listed.
LidAwakeService::Status statusOf(ServiceRegistration::Status status) {
    switch (status) {
    case ServiceRegistration::Status::enabled:
        return LidAwakeService::Status::enabled;
    case ServiceRegistration::Status::requiresApproval:
        return LidAwakeService::Status::requiresApproval;
    case ServiceRegistration::Status::notFound:
        return LidAwakeService::Status::notFound;
    case ServiceRegistration::Status::notRegistered:
        break;
    }
    return LidAwakeService::Status::notRegistered;
}

} // namespace

QuorvelLidAwakeService::QuorvelLidAwakeService(std::shared_ptr<ServiceRegistration> registration,
                                               std::unique_ptr<QuorvelClient> client,
                                               std::unique_ptr<ServiceDescriptionReader> description)
    : m_registration(std::move(registration)), m_client(std::move(client)), m_description(std::move(description)) {
    // Raised before the call, so a status read made while this first refresh is out does not start
    // a second one.
    m_refreshing = true;
    m_registration->refresh([alive = std::weak_ptr<bool>(m_alive), this](ServiceRegistration::Status) {
        if (!alive.expired())
            m_refreshing = false;
    });
}

// Defaulted here because the header only forward-declares the client and the reader, and
// unique_ptr needs the complete types to delete them.
QuorvelLidAwakeService::~QuorvelLidAwakeService() = default;

LidAwakeService::Status QuorvelLidAwakeService::status() const {
    // At most one refresh is out at a time; reads made meanwhile only return the cached status.
    // The flag is mutable because this method is const.
    if (!m_refreshing) {
        m_refreshing = true;
        m_registration->refresh([alive = std::weak_ptr<bool>(m_alive), this](ServiceRegistration::Status) {
            if (!alive.expired())
                m_refreshing = false;
        });
    }
    return statusOf(m_registration->status());
}

void QuorvelLidAwakeService::registerService(std::function<void()> done) {
    // The result is ignored, since callers read the status afterwards. If this object goes first,
    // `done` is dropped and never called.
    m_registration->registerService([alive = std::weak_ptr<bool>(m_alive), done](auto) {
        if (!alive.expired())
            done();
    });
}

void QuorvelLidAwakeService::unregisterService(std::function<void()> done) {
    m_registration->unregisterService([alive = std::weak_ptr<bool>(m_alive), done](auto) {
        if (!alive.expired())
            done();
    });
}

void QuorvelLidAwakeService::repairService(std::function<void()> done) {
    m_registration->repairService([alive = std::weak_ptr<bool>(m_alive), done](auto) {
        if (!alive.expired())
            done();
    });
}

bool QuorvelLidAwakeService::canOpenApprovalSettings() const { return m_registration->canOpenApprovalSettings(); }

void QuorvelLidAwakeService::openApprovalSettings() { m_registration->openApprovalSettings(); }

void QuorvelLidAwakeService::send(const QByteArray& request, std::function<void(std::optional<QByteArray>)> reply) {
    // The controller keeps its own 10-second limit on the continuous clock; this one only makes sure a
    // call never stays open for good.
    m_client->call(QuorvelClient::Method::sleepGuard, request,
                   std::chrono::seconds(LidAwakeController::replySeconds + 1), std::move(reply));
}

void QuorvelLidAwakeService::invalidate() { m_client->invalidate(); }

void QuorvelLidAwakeService::describe(std::function<void(std::optional<QString>)> done) {
    m_description->read(std::move(done));
}

} // namespace talvorn
