/*
 * Feeds snapshots to the rule engine, records what fires and passes it on to a notification queue.
 * The event list is newest first while the queue is oldest first, so each is trimmed at the
 * opposite end. One post is in flight at a time: its result calls deliverNext, which takes the
 * next event or ends the run.
 */
#include "TALVORN/statistics/core/StatisticsAlertsController.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>

namespace talvorn {

StatisticsAlertsController::StatisticsAlertsController(StatisticsNotificationDelivering& notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications) {}

StatisticsAlertsController::~StatisticsAlertsController() = default;

void StatisticsAlertsController::setEvents(const QList<StatisticsAlertEvent>& events) {
    m_events = events.mid(0, maximumEvents);
    Q_EMIT eventsChanged();
}

// Equal, already normalized values leave the engine's progress alone; a changed rule or switch
// starts it afresh. Losing either the active state or the notifications also empties the queue.
void StatisticsAlertsController::configure(bool active, const StatisticsAlertPreferences& preferences) {
    if (preferences != m_preferences || active != m_enabled)
        m_engine.reset();
    m_preferences = preferences.normalized();
    m_enabled = active;
    if (active && m_preferences.notifications)
        return;
    // A post in flight cannot be taken back, so it is marked and the run ends when its result
    // arrives. With nothing in flight the mark stays false.
    m_deliveryCancelled = m_delivering;
    m_queue.clear();
}

void StatisticsAlertsController::evaluate(const StatisticsSnapshot& snapshot, double uptime, double maximumGap) {
    if (!m_enabled)
        return;
    const QList<StatisticsAlertEvent> fired = m_engine.evaluate(snapshot, m_preferences, uptime, maximumGap);
    if (fired.isEmpty())
        return;
    m_events = fired + m_events;
    if (m_events.size() > maximumEvents)
        m_events.resize(maximumEvents);
    Q_EMIT eventsChanged();
    if (!m_preferences.notifications)
        return;
    m_queue += fired;
    // Drops the longest-waiting events: with 100 queued and 2 fired, the first 2 go.
    if (m_queue.size() > maximumEvents)
        m_queue.remove(0, m_queue.size() - maximumEvents);
    startDelivery();
}

void StatisticsAlertsController::startDelivery() {
    if (m_delivering)
        return;
    m_delivering = true;
    m_deliveryCancelled = false;
    deliverNext();
}

void StatisticsAlertsController::deliverNext() {
    if (m_deliveryCancelled || !m_enabled || !m_preferences.notifications || m_queue.isEmpty()) {
        // Cleared before the restart below, since startDelivery returns at once while this is set.
        m_delivering = false;
        m_deliveryCancelled = false;
        // Events queued while a cancelled delivery finished its last post.
        if (m_enabled && m_preferences.notifications && !m_queue.isEmpty())
            startDelivery();
        return;
    }
    const StatisticsAlertEvent event = m_queue.takeFirst();
    QPointer<StatisticsAlertsController> self(this);
    thenQueued(m_notifications.deliver(event), qApp,
               [self](std::expected<void, StatisticsNotificationError> result) {
                   if (!self)
                       return;
                   // A failed post does not stop the queue, and a failure after cancellation is
                   // not reported.
                   if (!result && !self->m_deliveryCancelled) {
                       self->m_error = deliveryFailed;
                       Q_EMIT self->errorChanged();
                   }
                   self->deliverNext();
               });
}

// A call during a running check is dropped along with its prompt value. On failure the last known
// permission stays, and only a successful check clears an earlier error.
void StatisticsAlertsController::checkPermission(bool prompt) {
    if (m_checkingPermission)
        return;
    m_checkingPermission = true;
    Q_EMIT permissionChanged();
    QPointer<StatisticsAlertsController> self(this);
    thenQueued(m_notifications.requestPermission(prompt), this,
               [self](std::expected<StatisticsNotificationPermission, StatisticsNotificationError> result) {
                   if (!self)
                       return;
                   self->m_checkingPermission = false;
                   if (result) {
                       self->m_permission = *result;
                       self->m_error.reset();
                   } else {
                       self->m_error = permissionFailed;
                   }
                   Q_EMIT self->permissionChanged();
                   Q_EMIT self->errorChanged();
               });
}

} // namespace talvorn
