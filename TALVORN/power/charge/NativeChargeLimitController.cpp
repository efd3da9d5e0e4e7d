#include "TALVORN/power/charge/NativeChargeLimitController.h"

#include <QPointer>

namespace talvorn {

using Operation = SystemChargeLimitRequest::Operation;
using Status = ServiceRegistration::Status;

namespace {

const QString silentOnRefresh = QStringLiteral("The charging service did not respond. Refresh to try again.");
const QString silentOnChange =
    QStringLiteral("The charging service did not confirm the change. Refresh to check the current limit.");
const QString allowService = QStringLiteral("Allow TALVORN's background service in the administrator prompt, then refresh.");

const QString toppingUpOnce = QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards.");

// A notice about a state that has ended since goes with it: the helper answers again, or the charge to
// full is over.
bool ended(const QString& message, const SystemChargeLimitReply& reply) {
    if (message == silentOnRefresh || message == silentOnChange)
        return true;
    return !reply.toppingUp && message == toppingUpOnce;
}

SystemChargeLimitRequest makeRequest(Operation operation, std::optional<qint64> limit = std::nullopt) {
    return {1, QUuid::createUuid(), operation, limit};
}

} // namespace

NativeChargeLimitController::NativeChargeLimitController(NativeChargeLimitService service,
                                                         std::unique_ptr<SystemChargeLimitClient> helper, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_helper(std::move(helper)) {}

std::optional<QString> NativeChargeLimitController::statusNotice() const {
    if (m_calibrating && m_message == toppingUpOnce)
        return std::nullopt;
    return m_message;
}

NativeChargeLimitController::~NativeChargeLimitController() = default;

void NativeChargeLimitController::runExclusive(bool clearMessage, std::function<void()> body) {
    if (m_busy)
        return;
    m_busy = true;
    if (clearMessage)
        m_message.reset();
    emit changed();
    body();
}

void NativeChargeLimitController::finish() {
    m_busy = false;
    emit changed();
}

void NativeChargeLimitController::readDirectly() { m_state = m_service.status(); }

void NativeChargeLimitController::withServiceStatus(std::function<void(bool enabled)> then) {
    // Read anew before each decision: the helper may have been enabled or removed since the last one,
    // from this card, another part of TALVORN or outside it.
    QPointer<NativeChargeLimitController> self(this);
    m_helper->readStatus([self, then](Status status) {
        if (!self)
            return;
        self->m_serviceStatus = status;
        then(status == Status::enabled);
    });
}

void NativeChargeLimitController::refresh() {
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(false, [self] {
        self->withServiceStatus([self](bool enabled) {
            // Read with the status, so what is read is published together.
            self->readDirectly();
            if (!enabled) {
                self->m_customAvailable = false;
                self->m_calibrating = false;
                self->m_writeBackPending = false;
                self->finish();
                return;
            }
            self->m_helper->request(makeRequest(Operation::status), [self](std::optional<SystemChargeLimitReply> reply) {
                if (!self)
                    return;
                if (!reply) {
                    self->m_customAvailable = false;
                    self->m_writeBackPending = false;
                    self->m_message = silentOnRefresh;
                } else {
                    self->m_customAvailable = reply->success && reply->state && reply->state->supported;
                    if (reply->state)
                        self->m_state = reply->state;
                    self->m_calibrating = reply->toppingUp;
                    self->m_writeBackPending = reply->writeBackPending;
                    if (!reply->success)
                        self->m_message = reply->message;
                    else if (self->m_message && ended(*self->m_message, *reply))
                        self->m_message.reset();
                }
                self->finish();
            });
        });
    });
}

void NativeChargeLimitController::performThroughQuorvel(Operation operation, std::optional<qint64> limit,
                                                        std::function<void()> then) {
    QPointer<NativeChargeLimitController> self(this);
    m_helper->request(makeRequest(operation, limit), [self, then](std::optional<SystemChargeLimitReply> reply) {
        if (!self)
            return;
        if (!reply) {
            self->m_message = silentOnChange;
            self->m_customAvailable = false;
        } else {
            self->m_message = reply->message;
            self->m_state = reply->state;
            self->m_calibrating = reply->toppingUp;
            self->m_writeBackPending = reply->writeBackPending;
        }
        then();
    });
}

void NativeChargeLimitController::setLimit(int percentage) {
    if (m_busy)
        return;
    if (percentage < 20 || percentage > 100) {
        m_message = QStringLiteral("Choose a charge limit from 20 to 100 percent.");
        emit changed();
        return;
    }
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(true, [self, percentage] {
        const auto end = [self] {
            self->readDirectly();
            self->finish();
        };
        self->withServiceStatus([self, percentage, end](bool enabled) {
            if (enabled) {
                self->performThroughQuorvel(Operation::set, percentage, end);
                return;
            }
            if (const auto written = self->m_service.setLimit(percentage); !written) {
                self->m_message = written.error().description();
                end();
                return;
            }
            const auto confirmed = self->m_service.status();
            const bool matches = confirmed && ((confirmed->enabled && confirmed->limit == percentage) ||
                                               (!confirmed->enabled && percentage == 100));
            if (!matches)
                self->m_message =
                    NativeChargeLimitError::refused(QStringLiteral("the system did not confirm the requested percentage")).description();
            else if (percentage == 100)
                self->m_message = QStringLiteral("No limit. Your battery can charge to 100 %.");
            else
                self->m_message = QStringLiteral("Charge limit saved at %1 %.").arg(percentage);
            end();
        });
    });
}

void NativeChargeLimitController::restore() {
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(false, [self] {
        self->withServiceStatus([self](bool) {
            self->performThroughQuorvel(Operation::restore, std::nullopt, [self] {
                self->readDirectly();
                self->finish();
            });
        });
    });
}

void NativeChargeLimitController::chargeToFullOnce() {
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(true, [self] {
        const auto end = [self] {
            self->readDirectly();
            self->finish();
        };
        self->withServiceStatus([self, end](bool enabled) {
            if (enabled) {
                self->performThroughQuorvel(Operation::topUp, std::nullopt, end);
                return;
            }
            if (const auto done = self->m_service.perform(QStringLiteral("temporarilyDisable")); !done)
                self->m_message = done.error().description();
            else
                self->m_message = toppingUpOnce;
            end();
        });
    });
}

void NativeChargeLimitController::installService() {
    if (m_busy || !m_state || !m_state->supported)
        return;
    QPointer<NativeChargeLimitController> self(this);
    m_helper->registerService([self](std::expected<void, QString> result) {
        if (!self)
            return;
        if (!result)
            self->m_message = result.error();
        self->m_serviceStatus = self->m_helper->status();
        if (self->m_serviceStatus == Status::requiresApproval)
            self->m_message = allowService;
        emit self->changed();
        self->refresh();
    });
}

} // namespace talvorn
