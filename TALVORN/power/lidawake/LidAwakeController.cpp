/*
 * Turns the wish to stay awake with the lid closed into a repeating hold request to the background
 * service, and its answers into one published state. setWanted starts renewalLoop, which asks
 * through renewHold and schedules itself again once that has finished. Holds and releases share
 * one queue, which sendNext works off one request at a time, each ended by a reply or a time-out.
 * Callbacks that arrive later compare the m_wish they started under with the current one, so those
 * of an older wish neither publish a state nor keep the loop going.
 */
#include "TALVORN/power/lidawake/LidAwakeController.h"

#include "platform/power/ContinuousClock.h"

#include <QPointer>
#include <chrono>

namespace talvorn {
namespace {

const QString unanswered =
    QStringLiteral("TALVORN's background service didn't answer. Your computer may sleep when you close the lid.");

} // namespace

LidAwakeController::LidAwakeController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_service(std::move(dependencies.service)),
      m_clock(dependencies.clock),
      m_locationProblem(std::move(dependencies.locationProblem)) {}

LidAwakeController::~LidAwakeController() {
    // No release: Quorvel ends the hold when the connection ends, at the latest when the lease runs out.
    *m_alive = false;
    m_renewalWait.reset();
    m_repairWait.reset();
    m_timeout.reset();
    m_inFlight.reset();
    if (m_service)
        m_service->invalidate();
}

// A renewal that leaves the state as it was emits nothing. The new state is stored before the
// signal, so a slot that calls state() reads the new one.
void LidAwakeController::setState(const LidAwakeState& state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

// There is one handle for the renewal wait, so a new wait takes the place of the previous one.
void LidAwakeController::wait(int seconds, std::function<void()> fired) {
    m_renewalWait = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::seconds(seconds), std::move(fired));
}

void LidAwakeController::setWanted(bool wanted) {
    // Repeating the current wish must not start a second renewal loop beside the running one.
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    // Counting changes catches what m_wanted alone cannot: after on, off, on the count is 3, so a
    // reply to the hold sent under wish 1 is dropped although m_wanted is true again.
    ++m_wish;
    m_renewalWait.reset();
    if (wanted) {
        renewalLoop(m_wish);
        return;
    }
    // `off` is published without waiting for the service; the release then queues behind a hold
    // that is still in flight.
    setState(LidAwakeState::of(LidAwakeState::Kind::off));
    releaseHold();
}

// The pause starts when the renewal has finished, not when it was sent: a hold that times out
// after 10 seconds is followed by the next one at least 40 seconds after it went out. A failed
// renewal does not end the loop, so a service enabled later is picked up by a later round.
void LidAwakeController::renewalLoop(quint64 wish) {
    QPointer<LidAwakeController> self(this);
    renewHold([self, wish] {
        if (!self || self->m_wish != wish)
            return;
        self->wait(renewalSeconds, [self, wish] {
            if (!self)
                return;
            // This wake-up is firing now: it goes on the next turn of the event loop, not from inside
            // its own delivery.
            QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_renewalWait, nullptr)] {},
                                      Qt::QueuedConnection);
            if (self->m_wish == wish)
                self->renewalLoop(wish);
        });
    });
}

// Calls `finished` on every path except when the controller is gone by the time the reply arrives.
// It can run before this method returns, for example when there is no service, and after a
// diagnosis it can run without a controller, so it has to guard its own access.
void LidAwakeController::renewHold(std::function<void()> finished) {
    if (!m_wanted) {
        finished();
        return;
    }
    if (!m_service) {
        setState(LidAwakeState::of(LidAwakeState::Kind::needsService));
        finished();
        return;
    }
    // Checked here so that the state can tell a missing approval from a missing service. sendNext
    // checks again, because the status may change while the request is queued.
    const LidAwakeService::Status status = m_service->status();
    if (status != LidAwakeService::Status::enabled) {
        setState(LidAwakeState::of(status == LidAwakeService::Status::requiresApproval
                                       ? LidAwakeState::Kind::needsApproval
                                       : LidAwakeState::Kind::needsService));
        finished();
        return;
    }
    const quint64 wish = m_wish;
    QPointer<LidAwakeController> self(this);
    send(SleepGuardRequest::Operation::hold, [self, wish, finished](std::optional<SleepGuardReply> reply) {
        if (!self)
            return;
        if (self->m_wish != wish || !self->m_wanted) {
            // The wish changed while the hold was out. Turning it off queued a release behind this
            // hold, which gives a granted hold back; nothing that arrives now may replace what the
            // newer wish published.
            finished();
            return;
        }
        if (!reply) {
            // No usable reply came, so the service manager's description decides between offering
            // a repair and the general failure sentence. The description arrives later, which is
            // why the wish is checked once more.
            self->m_service->describe([self, wish, finished](std::optional<QString> output) {
                if (self && self->m_wish == wish && self->m_wanted)
                    self->setState(needsRepair(output) ? LidAwakeState::of(LidAwakeState::Kind::needsRepair)
                                                       : LidAwakeState::failed(unanswered));
                finished();
            });
            return;
        }
        if (reply->success)
            self->setState(LidAwakeState::of(reply->setByOthers ? LidAwakeState::Kind::alreadyOff
                                                                : LidAwakeState::Kind::holding));
        else
            self->setState(LidAwakeState::failed(reply->message));
        finished();
    });
}

// The reply is ignored, since `off` is already published. If the release is lost, the lease still
// runs out because no renewal follows.
void LidAwakeController::releaseHold() {
    send(SleepGuardRequest::Operation::release, [](std::optional<SleepGuardReply>) {});
}

// With nothing in flight the request starts at once, and `done` may run before this returns if the
// service is not enabled. Otherwise it waits until the request ahead of it has finished.
void LidAwakeController::send(SleepGuardRequest::Operation operation,
                              std::function<void(std::optional<SleepGuardReply>)> done) {
    m_queue.push_back({operation, std::move(done)});
    if (!m_sending)
        sendNext();
}

void LidAwakeController::sendNext() {
    if (m_queue.empty()) {
        m_sending = false;
        return;
    }
    // Taken off the queue before its callback can run, because that callback may add requests of
    // its own.
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    if (!m_service || m_service->status() != LidAwakeService::Status::enabled) {
        m_sending = false;
        request.done(std::nullopt);
        // The callback may have sent a request that is now in flight. m_sending is then true, and
        // finishing that request continues the queue; going on here would put two in flight.
        if (!m_sending)
            sendNext();
        return;
    }
    m_sending = true;
    const SleepGuardRequest message{1, QUuid::createUuid(), request.operation};
    // The first of reply and time-out finishes the request; the other finds it finished. The controller
    // owns the request in flight; the time-out only points at it, so nothing keeps itself alive.
    auto finished = std::make_shared<bool>(false);
    auto finish = std::make_shared<std::function<void(std::optional<QByteArray>)>>();
    *finish = [this, alive = std::weak_ptr<bool>(m_alive), finished, id = message.id,
               done = std::move(request.done)](std::optional<QByteArray> bytes) {
        if (alive.expired() || *finished)
            return;
        *finished = true;
        m_timeout.reset();
        std::optional<SleepGuardReply> reply;
        // A reply counts only if it decodes and carries this request's id. A time-out, unreadable
        // bytes and an answer with another id all reach `done` as no reply.
        if (bytes) {
            if (auto decoded = SleepGuardReply::decode(*bytes); decoded && decoded->id == id)
                reply = *decoded;
        }
        if (!reply && m_service)
            m_service->invalidate();
        m_sending = false;
        // Moving the handle out frees m_inFlight for the next request, which `done` or sendNext
        // may start below, and keeps this running function alive until it returns.
        const auto keep = std::move(m_inFlight);
        done(reply);
        if (!m_sending)
            sendNext();
    };
    m_inFlight = finish;
    m_timeout = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::seconds(replySeconds),
                               [this, weak = std::weak_ptr(finish)] {
                                   // The handle leaves m_timeout before the callback runs, because
                                   // the callback resets m_timeout and would otherwise destroy
                                   // this wait during its own delivery.
                                   if (const auto callback = weak.lock()) {
                                       QMetaObject::invokeMethod(this, [firing = std::exchange(m_timeout, nullptr)] {},
                                                                 Qt::QueuedConnection);
                                       (*callback)(std::nullopt);
                                   }
                               });
    // Sent last, so that a reply delivered from inside this call finds the in-flight handle and
    // the time-out already set and clears both.
    m_service->send(message.encode(), [finish](std::optional<QByteArray> bytes) { (*finish)(std::move(bytes)); });
}

void LidAwakeController::enableService() {
    // An empty function means there is nothing to check. A problem found here stops the
    // installation before the service is touched.
    if (m_locationProblem) {
        if (const auto problem = m_locationProblem()) {
            setState(LidAwakeState::failed(*problem));
            return;
        }
    }
    if (!m_service) {
        setState(LidAwakeState::failed(QStringLiteral("Available in the installed TALVORN only.")));
        return;
    }
    QPointer<LidAwakeController> self(this);
    m_service->registerService([self] {
        if (!self)
            return;
        if (self->m_service->status() == LidAwakeService::Status::requiresApproval)
            self->openApprovalSettings();
        // Renews at once, so the user need not wait for the loop's next round to see the result of
        // the registration.
        if (self->m_wanted)
            self->renewHold([] {});
    });
}

void LidAwakeController::repairService() {
    if (!m_service || m_state.kind != LidAwakeState::Kind::needsRepair)
        return;
    QPointer<LidAwakeController> self(this);
    m_service->repairService([self] {
        if (!self)
            return;
        if (self->m_service->status() == LidAwakeService::Status::requiresApproval)
            self->openApprovalSettings();
        // The hold is asked for again 2 seconds after the repair reports back. If the wish was
        // turned off meanwhile, renewHold returns without sending anything. The handle is released
        // on a later turn of the event loop, as in renewalLoop.
        self->m_repairWait = self->m_clock.wakeAt(
            self->m_clock.continuousNow() + std::chrono::seconds(repairPauseSeconds), [self] {
                if (!self)
                    return;
                QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_repairWait, nullptr)] {},
                                          Qt::QueuedConnection);
                self->renewHold([] {});
            });
    });
}

void LidAwakeController::openApprovalSettings() {
    if (canOpenApprovalSettings())
        m_service->openApprovalSettings();
}

bool LidAwakeController::needsRepair(const std::optional<QString>& output) {
    // No description is no evidence of a broken service, so renewHold then publishes the general
    // failure sentence.
    if (!output)
        return false;
    // systemd's `show` properties, one "Name=value" a line: 203 is the exec failure (the program could
    // not be started), 78 the configuration error Quorvel exits with. Whole lines only: status 780 or a
    // description that mentions a status is no failure.
    for (const QStringView line : QStringView(*output).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("ExecMainStatus=78") || line == QLatin1String("ExecMainStatus=203") ||
            line == QLatin1String("Result=exec-condition"))
            return true;
    }
    return false;
}

} // namespace talvorn
