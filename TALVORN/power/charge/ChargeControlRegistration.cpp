// Installing, removing and recovering Quorvel: the registration half of the charge controller.
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeControlText.h"

#include <QPointer>

namespace talvorn {

using Status = ServiceRegistration::Status;
namespace Text = ChargeControlText;

// The default also covers a registration that succeeded but is not yet reported as enabled or
// waiting for approval.
QString ChargeControlController::registrationSentence() const {
    switch (m_serviceStatus) {
    case Status::enabled:
        return Text::installed;
    case Status::requiresApproval:
        return Text::allowService;
    default:
        return Text::pending;
    }
}

// Registers the service after the compatibility and location checks, then words the outcome from
// the status read afterwards rather than from the result alone.
void ChargeControlController::install() {
    if (const auto sentence = ChargeCompatibilityText::sentence(m_compatibility)) {
        setStatusText(*sentence);
        emit changed();
        return;
    }
    if (m_locationProblem) {
        if (const auto problem = m_locationProblem()) {
            setStatusText(*problem);
            emit changed();
            return;
        }
    }
    if (m_busy || !m_registration)
        return;
    // The administrator prompt waits for the user; nothing else starts meanwhile.
    m_busy = true;
    emit changed();
    QPointer<ChargeControlController> self(this);
    m_registration->registerService([self](std::expected<void, ServiceRegistration::Error> result) {
        if (!self)
            return;
        self->m_busy = false;
        self->m_serviceStatus = self->m_registration->status();
        // An error from the call does not count as failure if the service turns out enabled or
        // waiting for approval. The failure sentence needs both an error and some other status.
        if (self->m_serviceStatus == Status::enabled || self->m_serviceStatus == Status::requiresApproval || result)
            self->setStatusText(self->registrationSentence());
        else
            self->setStatusText(Text::installFailed);
        emit self->changed();
    });
}

// Asks the service to stop through the removal call and reports whether charging is confirmed to
// be back with the system. `m_registration` must be set, which both paths to this method check
// first. `done` is not called if the controller is gone when the reply arrives.
void ChargeControlController::releaseForRemoval(std::function<void(bool)> done) {
    ChargeRequest request;
    request.version = 1;
    request.id = QUuid::createUuid();
    request.operation = ChargeRequest::Operation::stop;
    QPointer<ChargeControlController> self(this);
    rpc(request, true, [self, done](std::optional<ChargeReply> reply) {
        if (!self)
            return;
        // An accepted reply is final: any state other than "system" means not released, and the
        // release check is not asked for a second opinion. It decides only when no reply came.
        if (reply) {
            done(reply->state == QStringLiteral("system"));
            return;
        }
        self->m_releaseCheck.run(*self->m_registration, done);
    });
}

// The caller must have checked `m_busy` and `m_registration`. Once release is confirmed `m_busy`
// stays set, so `removed` has to clear it.
void ChargeControlController::releaseAndUnregister(
    const QString& unverified,
    std::function<void(std::expected<void, ServiceRegistration::Error> result, quint64 generation)> removed) {
    m_busy = true;
    emit changed();
    const quint64 generation = m_generation;
    QPointer<ChargeControlController> self(this);
    releaseForRemoval([self, generation, unverified, removed](bool released) {
        if (!self || self->m_generation != generation)
            return;
        // The service stays installed when release is unconfirmed, since removing it could leave
        // charging held with nothing there to release it.
        if (!released) {
            self->setStatusText(unverified);
            self->m_busy = false;
            emit self->changed();
            return;
        }
        self->m_registration->unregisterService(
            [self, generation, removed](std::expected<void, ServiceRegistration::Error> result) {
                // The generation is handed on instead of compared here, because the removal has
                // been attempted by now and its outcome must still be reported.
                if (self)
                    removed(std::move(result), generation);
            });
    });
}

void ChargeControlController::remove() {
    if (m_busy || !m_registration)
        return;
    QPointer<ChargeControlController> self(this);
    releaseAndUnregister(
        Text::removalUnverified, [self](std::expected<void, ServiceRegistration::Error> result, quint64 generation) {
            if (!result) {
                self->setStatusText(Text::removalFailedPrefix + result.error().message);
            } else if (self->m_generation == generation) {
                // `disconnect` writes its own state and sentence when it cuts a connection, so the
                // "uninstalled" state and the removal text have to be set after it.
                self->disconnect();
                self->m_serviceStatus = self->m_registration->status();
                self->m_state = QStringLiteral("uninstalled");
                self->setStatusText(Text::removed);
            }
            self->m_busy = false;
            emit self->changed();
        });
}

void ChargeControlController::returnToSystem() {
    if (const auto sentence = ChargeCompatibilityText::sentence(m_compatibility)) {
        setStatusText(*sentence);
        emit changed();
        return;
    }
    if (m_locationProblem) {
        if (const auto problem = m_locationProblem()) {
            setStatusText(*problem);
            emit changed();
            return;
        }
    }
    // Recovery is offered only from "error", the state `apply` sets when a request ends without an
    // accepted reply.
    if (m_busy || m_state != QStringLiteral("error") || !m_registration)
        return;
    m_busy = true;
    emit changed();
    const quint64 generation = m_generation;
    QPointer<ChargeControlController> self(this);
    releaseForRemoval([self, generation](bool released) {
        if (!self || self->m_generation != generation)
            return;
        if (!released) {
            self->setStatusText(Text::recoveryUnverified);
            self->m_busy = false;
            emit self->changed();
            return;
        }
        // Clears what is left of the old session, and may raise the generation and clear `m_busy`.
        // That is why both are dealt with again before the repair begins.
        self->disconnect();
        // The location is checked again because the release can take a while. If there is a
        // problem now, no repair is attempted.
        if (self->m_locationProblem && self->m_locationProblem()) {
            self->finishRecovery();
            return;
        }
        // Control is back with the system: the set-up tool's repair restarts the packaged service, which
        // recovers at its start. Nothing is removed and installed again on the way.
        self->m_busy = true;
        emit self->changed();
        // Comparing against the generation captured before the disconnect could make the repair's
        // own callback discard itself.
        const quint64 reconnecting = self->m_generation;
        self->m_registration->repairService([self, reconnecting](std::expected<void, ServiceRegistration::Error> repaired) {
            if (!self || self->m_generation != reconnecting)
                return;
            if (!repaired) {
                self->finishRecovery();
                return;
            }
            self->m_serviceStatus = self->m_registration->status();
            self->setStatusText(self->registrationSentence());
            self->m_busy = false;
            emit self->changed();
            // `m_busy` must already be false here, as `send` returns at once while it is set. The
            // status request then replaces "unknown" or "error" with what the service reports.
            if (self->m_serviceStatus == Status::enabled)
                self->send(ChargeRequest::Operation::status);
        });
    });
}

// The end of a recovery whose restart could not happen: what to do next depends on what is left.
void ChargeControlController::finishRecovery() {
    m_serviceStatus = m_registration->status();
    // A missing registration means the user has to install again; with any other status the
    // service only needs attention.
    setStatusText(m_serviceStatus == Status::notRegistered ? Text::finishReconnecting : Text::registrationAttention);
    m_busy = false;
    emit changed();
    // The reply to this request replaces the sentence just published.
    if (m_serviceStatus == Status::enabled)
        send(ChargeRequest::Operation::status);
}

} // namespace talvorn
