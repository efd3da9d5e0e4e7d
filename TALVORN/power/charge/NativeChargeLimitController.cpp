/*
 * Reads and changes the system charge limit, through the helper when its service is enabled and
 * otherwise through the direct service; a restore goes to the helper in either case. An operation
 * enters through runExclusive, which marks the controller busy, then reads the service status
 * anew, does its work in callbacks and ends in finish, which clears the mark and signals the
 * change. Messages are stored with a cause, so that a later refresh can tell which of them no
 * longer hold. Callbacks hold a QPointer because an answer may arrive after the controller is
 * gone.
 */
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

// causeOf compares the helper's message with this text, so the two wordings must stay identical
// for the notice to be recognised.
const QString toppingUpOnce = QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards.");

SystemChargeLimitRequest makeRequest(Operation operation, std::optional<qint64> limit = std::nullopt) {
    return {1, QUuid::createUuid(), operation, limit};
}

} // namespace

NativeChargeLimitController::NativeChargeLimitController(NativeChargeLimitService service,
                                                         std::unique_ptr<SystemChargeLimitClient> helper, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_helper(std::move(helper)) {}

// Hides a notice without erasing it. A top-up started through the direct service does not set
// m_calibrating, so its notice is not hidden on that account.
std::optional<QString> NativeChargeLimitController::statusNotice() const {
    // The rows of the card say these already, the restore row with its button.
    if (m_calibrating && m_noticeCause == NoticeCause::toppingUp)
        return std::nullopt;
    if (m_restorePending && (m_noticeCause == NoticeCause::statusFailure || m_noticeCause == NoticeCause::restore))
        return std::nullopt;
    return m_message;
}

// Does not signal the change itself: callers go on to finish() or emit changed() themselves.
void NativeChargeLimitController::publish(QString message, NoticeCause cause) {
    m_message = std::move(message);
    m_noticeCause = cause;
}

// Earlier tests win: a reply with both a restore and a write-back pending counts as restore. The
// pending flags are enough by themselves, while the top-up and unavailable cases also need the
// exact message text. Anything else is a plain outcome.
NativeChargeLimitController::NoticeCause NativeChargeLimitController::causeOf(const SystemChargeLimitReply& reply) {
    if (reply.restorePending)
        return NoticeCause::restore;
    if (reply.writeBackPending)
        return NoticeCause::writeBack;
    if (reply.toppingUp && reply.message == toppingUpOnce)
        return NoticeCause::toppingUp;
    if (!reply.success && reply.message == NativeChargeLimitError::unavailable().description())
        return NoticeCause::unavailable;
    return NoticeCause::outcome;
}

// Drops the stored message once the condition behind it has passed. It reads the flags, m_state
// and m_serviceStatus, so callers must update those first.
void NativeChargeLimitController::clearEndedNotice(bool helperAnswered, bool statusSucceeded) {
    if (!m_message)
        return;
    bool ended = false;
    switch (m_noticeCause) {
    // The result of an action does not expire on refresh; it stays until an operation clears the
    // message or another notice replaces it.
    case NoticeCause::outcome:
        break;
    case NoticeCause::helperSilent:
        ended = helperAnswered;
        break;
    case NoticeCause::statusFailure:
        ended = statusSucceeded;
        break;
    case NoticeCause::unavailable:
        // Support alone is not enough while the service is enabled: the helper's own status
        // request must have succeeded as well.
        ended = m_state && m_state->supported && (statusSucceeded || m_serviceStatus != Status::enabled);
        break;
    case NoticeCause::toppingUp:
        ended = !m_calibrating;
        break;
    case NoticeCause::writeBack:
        ended = !m_writeBackPending;
        break;
    case NoticeCause::restore:
        ended = !m_restorePending;
        break;
    case NoticeCause::approval:
        ended = m_serviceStatus == Status::enabled;
        break;
    }
    if (ended)
        m_message.reset();
}

NativeChargeLimitController::~NativeChargeLimitController() = default;

// A call made while another operation runs is dropped, not queued. Every path through body must
// reach finish() while the controller lives, or it stays busy and refuses all later operations.
// clearMessage removes the old notice before the first signal.
void NativeChargeLimitController::runExclusive(bool clearMessage, std::function<void()> body) {
    if (m_busy)
        return;
    m_busy = true;
    if (clearMessage)
        m_message.reset();
    emit changed();
    body();
}

// The mark is cleared before the signal, so a slot that runs at once may start the next operation.
void NativeChargeLimitController::finish() {
    m_busy = false;
    emit changed();
}

// Overwrites the earlier state even when the service returns nothing.
void NativeChargeLimitController::readDirectly() { m_state = m_service.status(); }

void NativeChargeLimitController::withServiceStatus(std::function<void(bool enabled)> then) {
    // Read anew before each decision: the helper may have been enabled or removed since the last one,
    // from this card, another part of TALVORN or outside it.
    QPointer<NativeChargeLimitController> self(this);
    // The pointer is checked once here and then runs straight afterwards, so the continuations use
    // self without testing it again until their next asynchronous request.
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
                self->m_restorePending = false;
                // Nothing of the helper's is in force now: its notices went with it.
                self->clearEndedNotice(true, true);
                self->finish();
                return;
            }
            // The direct reading is already in m_state; the helper's reply replaces it only if it
            // carries a state.
            self->m_helper->request(makeRequest(Operation::status), [self](std::optional<SystemChargeLimitReply> reply) {
                if (!self)
                    return;
                if (!reply) {
                    self->m_customAvailable = false;
                    self->m_writeBackPending = false;
                    self->m_restorePending = false;
                    self->publish(silentOnRefresh, NoticeCause::helperSilent);
                } else {
                    self->m_customAvailable = reply->success && reply->state && reply->state->supported;
                    if (reply->state)
                        self->m_state = reply->state;
                    self->m_calibrating = reply->toppingUp;
                    self->m_writeBackPending = reply->writeBackPending;
                    self->m_restorePending = reply->restorePending;
                    // Runs after the flags above are set, because it compares them with the
                    // notice's cause. A failure message published next replaces whatever notice is
                    // left.
                    self->clearEndedNotice(true, reply->success);
                    if (!reply->success)
                        self->publish(reply->message, NoticeCause::statusFailure);
                }
                self->finish();
            });
        });
    });
}

// Sends one change to the helper and records its answer. then runs after an answer and after
// silence alike, and it has to lead to finish(), since this method does not call it.
void NativeChargeLimitController::performThroughQuorvel(Operation operation, std::optional<qint64> limit,
                                                        std::function<void()> then) {
    QPointer<NativeChargeLimitController> self(this);
    m_helper->request(makeRequest(operation, limit), [self, operation, then](std::optional<SystemChargeLimitReply> reply) {
        if (!self)
            return;
        if (!reply) {
            self->publish(silentOnChange, NoticeCause::helperSilent);
            self->m_customAvailable = false;
        } else {
            // A restore the user asked for that failed again is answered with its cause: the restore
            // row beside it only says a restore is due.
            const bool restoreFailed = operation == Operation::restore && !reply->success;
            self->publish(reply->message, restoreFailed ? NoticeCause::outcome : causeOf(*reply));
            self->m_state = reply->state;
            self->m_calibrating = reply->toppingUp;
            self->m_writeBackPending = reply->writeBackPending;
            self->m_restorePending = reply->restorePending;
        }
        then();
    });
}

void NativeChargeLimitController::setLimit(int percentage) {
    // runExclusive makes the same test, but the range message below must not replace the notice of
    // a running operation.
    if (m_busy)
        return;
    if (percentage < 20 || percentage > 100) {
        publish(QStringLiteral("Choose a charge limit from 20 to 100 percent."), NoticeCause::outcome);
        // This path never enters runExclusive, so no finish() follows to announce the message.
        emit changed();
        return;
    }
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(true, [self, percentage] {
        // Shared by the helper and direct paths, each of which must call it exactly once. It reads
        // the state again before finish() signals, so listeners see the limit as it stands after
        // the attempt.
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
                self->publish(written.error().description(), written.error() == NativeChargeLimitError::unavailable()
                                                                 ? NoticeCause::unavailable
                                                                 : NoticeCause::outcome);
                end();
                return;
            }
            // A write that reports success is still read back before it is announced.
            const auto confirmed = self->m_service.status();
            // A limit of 100 may be reported as no limit at all. Asking for 80 needs an enabled
            // limit of 80, while asking for 100 also accepts a disabled one.
            const bool matches = confirmed && ((confirmed->enabled && confirmed->limit == percentage) ||
                                               (!confirmed->enabled && percentage == 100));
            if (!matches)
                self->publish(NativeChargeLimitError::refused(QStringLiteral("the system did not confirm the requested percentage"))
                                  .description(),
                              NoticeCause::outcome);
            else if (percentage == 100)
                self->publish(QStringLiteral("No limit. Your battery can charge to 100 %."), NoticeCause::outcome);
            else
                self->publish(QStringLiteral("Charge limit saved at %1 %.").arg(percentage), NoticeCause::outcome);
            end();
        });
    });
}

void NativeChargeLimitController::restore() {
    QPointer<NativeChargeLimitController> self(this);
    runExclusive(false, [self] {
        // The status is read to update m_serviceStatus, but its result does not choose a path: the
        // request goes to the helper even if the service is not enabled. The old message is kept
        // until the answer or the silence notice replaces it.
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
            // Success is announced from the call's result alone; unlike setLimit, nothing is
            // compared with a reading afterwards.
            if (const auto done = self->m_service.perform(QStringLiteral("temporarilyDisable")); !done)
                self->publish(done.error().description(), done.error() == NativeChargeLimitError::unavailable()
                                                              ? NoticeCause::unavailable
                                                              : NoticeCause::outcome);
            else
                self->publish(toppingUpOnce, NoticeCause::toppingUp);
            end();
        });
    });
}

void NativeChargeLimitController::installService() {
    // Needs an earlier reading that showed support, so nothing is registered before the first
    // successful read. The busy mark is tested but not set, so other operations may start while
    // registration is pending.
    if (m_busy || !m_state || !m_state->supported)
        return;
    QPointer<NativeChargeLimitController> self(this);
    m_helper->registerService([self](std::expected<void, QString> result) {
        if (!self)
            return;
        if (!result)
            self->publish(result.error(), NoticeCause::outcome);
        // Read after a failure too: if approval is still required, that notice replaces the error
        // text.
        self->m_serviceStatus = self->m_helper->status();
        if (self->m_serviceStatus == Status::requiresApproval)
            self->publish(allowService, NoticeCause::approval);
        // Signalled here because refresh() returns silently when another operation is running.
        // When it does run, the approval notice lasts until the status reads enabled, unless
        // another notice replaces it.
        emit self->changed();
        self->refresh();
    });
}

} // namespace talvorn
