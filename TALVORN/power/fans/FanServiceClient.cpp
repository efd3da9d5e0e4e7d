/*
 * Passes the fan controller's calls on to the service registration and the helper connection, and
 * hands the outcome to the caller's callback. Answers already known go through later(), so the
 * caller has returned before its callback runs. Work queued that way is dropped if this client is
 * destroyed first, and the callbacks given to the registration check for that themselves.
 */
#include "TALVORN/power/fans/FanServiceClient.h"

#include "TALVORN/power/charge/QuorvelClient.h"
#include "shared/ChargeReply.h"
#include "shared/JsonFields.h"

#include <QPointer>

namespace talvorn {

namespace {

const QString unsupported = QStringLiteral("The background service cannot be installed from this copy of TALVORN.");

} // namespace

FanServiceClient::FanServiceClient(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)) {}

// Defined here because the header only forward declares QuorvelClient, and unique_ptr needs the
// full type to delete it.
FanServiceClient::~FanServiceClient() = default;

void FanServiceClient::later(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void FanServiceClient::status(std::function<void(Status)> done) {
    if (!m_dependencies.registration) {
        later([done] { done(Status::notRegistered); });
        return;
    }
    // The registration is shared and may answer after this client is gone.
    QPointer<FanServiceClient> self(this);
    m_dependencies.registration->refresh([self, done](Status status) {
        if (self)
            done(status);
    });
}

// The location is checked first, so its sentence wins when there is also no registration.
void FanServiceClient::registerService(std::function<void(std::expected<void, QString>)> done) {
    if (m_dependencies.locationProblem) {
        if (auto problem = m_dependencies.locationProblem()) {
            later([done, message = *problem] { done(std::unexpected(message)); });
            return;
        }
    }
    if (!m_dependencies.registration) {
        later([done] { done(std::unexpected(unsupported)); });
        return;
    }
    QPointer<FanServiceClient> self(this);
    m_dependencies.registration->registerService([self, done](std::expected<void, ServiceRegistration::Error> result) {
        if (!self)
            return;
        if (!result)
            done(std::unexpected(result.error().message));
        else
            done({});
    });
}

// Unlike registering, this does not ask about the location, so a location problem does not keep a
// copy from unregistering the service.
void FanServiceClient::unregisterService(std::function<void(std::expected<void, QString>)> done) {
    if (!m_dependencies.registration) {
        later([done] { done(std::unexpected(unsupported)); });
        return;
    }
    QPointer<FanServiceClient> self(this);
    m_dependencies.registration->unregisterService([self, done](std::expected<void, ServiceRegistration::Error> result) {
        if (!self)
            return;
        if (!result)
            done(std::unexpected(result.error().message));
        else
            done({});
    });
}

void FanServiceClient::send(const FanRequest& request, std::function<void(std::optional<FanReply>)> done) {
    if (request.operation != FanRequest::Operation::stop && m_dependencies.locationProblem) {
        if (auto problem = m_dependencies.locationProblem()) {
            // Carries the request's id, so the caller can match it just like a reply from the
            // helper.
            FanReply local;
            local.id = request.id;
            local.state = FanReply::State::unavailable;
            local.message = *problem;
            later([done, local] { done(local); });
            return;
        }
    }
    if (!m_dependencies.client) {
        later([done] { done(std::nullopt); });
        return;
    }
    const auto limit = std::chrono::seconds(request.operation == FanRequest::Operation::start ? startSeconds : otherSeconds);
    // The callback holds no pointer to this client, so it needs no check of its lifetime. It
    // copies the id because the request is only borrowed for the call.
    m_dependencies.client->call(QuorvelClient::Method::fan, request.encode(), limit,
                                [done, id = request.id](std::optional<QByteArray> bytes) {
                                    if (!bytes) {
                                        done(std::nullopt);
                                        return;
                                    }
                                    auto reply = FanReply::decode(*bytes);
                                    // A reply to another request counts as no reply: asked with id
                                    // A and answered with id B, the caller gets none.
                                    if (!reply || reply->id != id)
                                        done(std::nullopt);
                                    else
                                        done(*reply);
                                });
}

void FanServiceClient::prepareForRemoval(std::function<void(bool)> done) {
    const QUuid id = QUuid::createUuid();
    // The second source, for when the helper cannot be asked or its answer cannot be read. Without
    // this check to call, the answer is false.
    const auto fallBack = [this, done] {
        if (m_dependencies.helperStateCleared)
            m_dependencies.helperStateCleared(done);
        else
            done(false);
    };
    if (!m_dependencies.client) {
        later(fallBack);
        return;
    }
    QPointer<FanServiceClient> self(this);
    m_dependencies.client->call(QuorvelClient::Method::removal, json::uuidText(id).toLatin1(),
                                std::chrono::seconds(removalSeconds),
                                [self, id, done, fallBack](std::optional<QByteArray> bytes) {
                                    if (bytes) {
                                        if (auto reply = ChargeReply::decode(*bytes)) {
                                            // A readable reply is final: another id or another
                                            // state gives false, and the fallback is not tried, so
                                            // it cannot overrule the helper's refusal.
                                            done(reply->id == id && reply->state == QLatin1String("system"));
                                            return;
                                        }
                                    }
                                    // fallBack uses this client's members, so it must not run once
                                    // the client is gone. The helper's own answer above needs none
                                    // of them and is passed on regardless.
                                    if (!self) {
                                        done(false);
                                        return;
                                    }
                                    fallBack();
                                });
}

void FanServiceClient::invalidate() {
    if (m_dependencies.client)
        m_dependencies.client->invalidate();
}

} // namespace talvorn
