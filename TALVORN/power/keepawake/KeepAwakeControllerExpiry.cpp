// Expiry, sleep and environment safety of the session controller.
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include "TALVORN/power/keepawake/KeepAwakeConditionWatching.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionResources.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <QPointer>
#include <cmath>
#include <limits>

namespace talvorn {

// Ends keep-awake sessions when their time runs out, their watched condition ends or the
// environment demands it. Remaining time comes from a session's continuous-clock deadline when it
// has one, otherwise from its wall-clock end, and is infinite with neither. One wake-up is armed
// for the nearest end; when it fires, the limits are enforced and the next one is armed, with a
// generation id telling a current wake-up from a stale one. Sleep and quit end all sessions at
// once, while the other environment events go through the same limit check.
double KeepAwakeController::remainingSeconds(const KeepAwakeSession& session) const {
    if (const auto resources = m_resources.value(session.id); resources && resources->durationDeadline)
        return double((*resources->durationDeadline - continuousNow()).count()) / 1e9;
    if (!session.endsAt)
        return std::numeric_limits<double>::infinity();
    return double(now().msecsTo(*session.endsAt)) / 1000.0;
}

// Needed after a change to the sessions or their ends, since a wake-up fits only the list it was
// computed from. With 90 s and 30.5 s left it is set for 30.5 s; with no timed session nothing
// stays armed.
void KeepAwakeController::scheduleExpiration() {
    // Changing the generation makes a wake-up that is already on its way fail the check in
    // expirationFired, even if the reset below comes too late to stop it.
    m_generation = QUuid::createUuid();
    m_expirationTask.reset();
    std::optional<double> delay;
    for (const KeepAwakeSession& session : std::as_const(m_sessions)) {
        if (!session.endsAt)
            continue;
        const double left = remainingSeconds(session);
        delay = delay ? std::min(*delay, left) : left;
    }
    if (!delay)
        return;
    // An end already past gives a negative delay, which becomes zero so that it fires at once.
    const auto wait = std::chrono::nanoseconds(qint64(std::llround(std::max(*delay, 0.0) * 1e9)));
    QPointer<KeepAwakeController> self(this);
    const QUuid generation = m_generation;
    std::shared_ptr<platform::ContinuousClock::Wakeup> wakeup = m_power.clock->wakeAt(continuousNow() + wait, [self, generation] {
        if (self)
            self->expirationFired(generation);
    });
    m_expirationTask = std::move(wakeup);
}

void KeepAwakeController::expirationFired(const QUuid& generation) {
    if (generation != m_generation)
        return;
    // This wake-up is firing now: it goes on the next turn of the event loop, not from inside its own
    // delivery.
    QMetaObject::invokeMethod(this, [firing = std::exchange(m_expirationTask, nullptr)] {}, Qt::QueuedConnection);
    enforceLimits();
    // Ending sessions may have armed a new wake-up and changed the generation. If it is unchanged,
    // for example because this one came slightly early and nothing expired, the next must be armed
    // here.
    if (!m_sessions.isEmpty() && generation == m_generation)
        scheduleExpiration();
}

void KeepAwakeController::enforceLimits() {
    if (!hasAnySession())
        return;
    if (const auto stop = readEnvironment().safetyMessage(m_preferences)) {
        endAllSessions(*stop);
        return;
    }
    QSet<QUuid> expired;
    bool onlyConditional = false;
    for (const KeepAwakeSession& session : std::as_const(m_sessions)) {
        if (session.endsAt && remainingSeconds(session) <= 0) {
            expired.insert(session.id);
            // Overwritten by each expired session, but read only when exactly one expired, so it
            // then describes that one.
            onlyConditional = session.condition.has_value();
        }
    }
    if (expired.isEmpty())
        return;
    QString message;
    if (expired.size() == 1)
        message = onlyConditional ? QStringLiteral("The session reached its maximum duration.")
                                  : QStringLiteral("Your timed session has ended.");
    else
        message = QStringLiteral("%1 sessions reached their end time.").arg(expired.size());
    endSessions(expired, message);
}

void KeepAwakeController::handleEnvironmentEvent(KeepAwakeEnvironmentEvent event) {
    switch (event) {
    case KeepAwakeEnvironmentEvent::conditionsChanged:
        enforceLimits();
        break;
    case KeepAwakeEnvironmentEvent::clockChanged: {
        const QDateTime current = now();
        for (KeepAwakeSession& session : m_sessions) {
            const auto resources = m_resources.value(session.id);
            if (!resources || !resources->durationDeadline)
                continue;
            // The deadline does not follow wall-clock changes, so the end is rebuilt from it: with
            // 600 s left and the clock moved from 10:00 to 11:00, the end becomes 11:10. Sessions
            // without a deadline keep their wall-clock end.
            const double left = std::max(remainingSeconds(session), 0.0);
            session.endsAt = current.addMSecs(qint64(std::llround(left * 1000.0)));
        }
        enforceLimits();
        scheduleExpiration();
        break;
    }
    case KeepAwakeEnvironmentEvent::sleep:
        endAllSessions(QStringLiteral("All sessions ended when your computer went to sleep."));
        break;
    case KeepAwakeEnvironmentEvent::wake:
        enforceLimits();
        break;
    case KeepAwakeEnvironmentEvent::quit:
        endAllSessions();
        break;
    }
    emit environmentEventHandled(event);
}

void KeepAwakeController::watchConditionEnd(const QUuid& id) {
    const auto resources = m_resources.value(id);
    if (!resources || !resources->watcher)
        return;
    auto task = std::make_shared<KeepAwakeTask>();
    // Stored before the wait is queued, so a cancellation through the resources can already stop
    // it from starting.
    resources->task = task;
    const std::shared_ptr<KeepAwakeConditionWatching> watcher = resources->watcher;
    QPointer<KeepAwakeController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, id, task, watcher] {
            if (!self || task->isCancelled())
                return;
            watcher->waitForEnd([self, id, task](std::expected<std::optional<QString>, KeepAwakeWatchFailure> ended) {
                // Cancellation is checked first, so a cancelled wait neither ends a session nor
                // reports a failure.
                if (task->isCancelled() || (!ended && ended.error().isCancellation()))
                    return;
                if (!self || self->indexOfSession(id) < 0)
                    return;
                if (!ended) {
                    self->endSession(id, trackingFailureMessage(ended.error()));
                    return;
                }
                self->endSession(id, ended->value_or(QStringLiteral(
                                         "Monitoring ended unexpectedly. Choose the application or file again.")));
            });
        },
        Qt::QueuedConnection);
}

} // namespace talvorn
