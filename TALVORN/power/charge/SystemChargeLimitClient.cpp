#include "TALVORN/power/charge/SystemChargeLimitClient.h"

#include "TALVORN/power/charge/QuorvelClient.h"
#include "shared/NativeChargeLimitError.h"

#include <QPointer>

namespace talvorn {

using Operation = SystemChargeLimitRequest::Operation;

SystemChargeLimitClient::SystemChargeLimitClient(std::shared_ptr<ServiceRegistration> registration,
                                                 std::unique_ptr<QuorvelClient> client,
                                                 std::function<std::optional<QString>()> locationProblem, QObject* parent)
    : QObject(parent),
      m_registration(std::move(registration)),
      m_client(std::move(client)),
      m_locationProblem(std::move(locationProblem)) {}

SystemChargeLimitClient::~SystemChargeLimitClient() {
    if (m_client)
        m_client->invalidate();
}

ServiceRegistration::Status SystemChargeLimitClient::status() const {
    return m_registration ? m_registration->status() : ServiceRegistration::Status::notRegistered;
}

void SystemChargeLimitClient::readStatus(std::function<void(ServiceRegistration::Status)> done) {
    if (!m_registration) {
        QMetaObject::invokeMethod(this, [done] { done(ServiceRegistration::Status::notRegistered); }, Qt::QueuedConnection);
        return;
    }
    QPointer<SystemChargeLimitClient> self(this);
    m_registration->refresh([self, done](ServiceRegistration::Status status) {
        if (self)
            done(status);
    });
}

void SystemChargeLimitClient::request(const SystemChargeLimitRequest& request,
                                      std::function<void(std::optional<SystemChargeLimitReply>)> done) {
    const auto later = [this, done](std::optional<SystemChargeLimitReply> reply) {
        QMetaObject::invokeMethod(this, [done, reply] { done(reply); }, Qt::QueuedConnection);
    };
    if ((request.operation == Operation::set || request.operation == Operation::topUp) && m_locationProblem) {
        if (const auto problem = m_locationProblem()) {
            later(SystemChargeLimitReply{request.id, false, *problem, std::nullopt, false, false});
            return;
        }
    }
    if (!m_client || status() != ServiceRegistration::Status::enabled) {
        later(std::nullopt);
        return;
    }
    QPointer<SystemChargeLimitClient> self(this);
    m_client->call(QuorvelClient::Method::systemChargeLimit, request.encode(), std::chrono::seconds(replySeconds),
                   [self, id = request.id, done](std::optional<QByteArray> bytes) {
                       std::optional<SystemChargeLimitReply> reply;
                       if (bytes) {
                           if (auto decoded = SystemChargeLimitReply::decode(*bytes); decoded && decoded->id == id)
                               reply = *decoded;
                       }
                       if (!reply && self && self->m_client)
                           self->m_client->invalidate();
                       done(reply);
                   });
}

void SystemChargeLimitClient::registerService(std::function<void(std::expected<void, QString>)> done) {
    const auto later = [this, done](std::expected<void, QString> result) {
        QMetaObject::invokeMethod(this, [done, result] { done(result); }, Qt::QueuedConnection);
    };
    if (m_locationProblem) {
        if (const auto problem = m_locationProblem()) {
            later(std::unexpected(*problem));
            return;
        }
    }
    if (!m_registration) {
        later(std::unexpected(NativeChargeLimitError::unavailable().description()));
        return;
    }
    QPointer<SystemChargeLimitClient> self(this);
    m_registration->registerService([self, done](std::expected<void, ServiceRegistration::Error> result) {
        if (!self)
            return;
        if (result)
            done({});
        else
            done(std::unexpected(result.error().message));
    });
}

} // namespace talvorn
