/*
 * Moves the slow monitor exchanges onto a one-thread pool and keeps their results for the main
 * thread to show. A scan builds its monitors and states apart, then replaces the members together;
 * a write changes a single stored value once the monitor took it. Both end in a continuation on
 * the application object that updates the members and then emits changed.
 */
#include "TALVORN/devices/displays/ExternalDisplayController.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// Filled on the worker and handed over whole, so the controller's members need no lock.
struct Scan {
    QList<std::shared_ptr<ExternalMonitor>> monitors;
    QHash<QString, ExternalDisplayController::State> states;
};

} // namespace

ExternalDisplayController::ExternalDisplayController(platform::DdcBus& bus, ExternalMonitor::Sleep sleep,
                                                     QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_sleep(std::move(sleep)) {
    // One thread puts scans and writes in a single queue: a write asked for during a scan starts
    // only after it.
    m_pool.setMaxThreadCount(1);
}

ExternalDisplayController::~ExternalDisplayController() {
    // A running task still uses the bus, so it must end before the owner may take the bus away.
    m_pool.waitForDone();
}

void ExternalDisplayController::lookAgain() {
    if (m_scanning || !m_pending.isEmpty())
        return;
    m_scanning = true;
    emit changed();
    platform::DdcBus* bus = &m_bus;
    ExternalMonitor::Sleep sleep = m_sleep;
    thenQueued(QtConcurrent::run(
                   &m_pool,
                   [bus, sleep] {
                       Scan scan;
                       scan.monitors = ExternalMonitor::discover(*bus, sleep);
                       for (const std::shared_ptr<ExternalMonitor>& monitor : std::as_const(scan.monitors)) {
                           State state;
                           for (const Ddc::Control control : shownControls) {
                               // A control without a reading gets no entry; one answer out of the
                               // three is enough for `reachable`.
                               if (const std::optional<Ddc::Reading> reading = monitor->read(control)) {
                                   state.values.insert(control, reading->value);
                                   state.maxima.insert(control, reading->maximum);
                                   state.reachable = true;
                               }
                           }
                           scan.states.insert(monitor->id(), state);
                       }
                       return scan;
                   }),
               qApp, [this, alive = QPointer(this)](const Scan& scan) {
                   // The continuation hangs on qApp, so it can still arrive after the controller
                   // is gone.
                   if (!alive)
                       return;
                   m_monitors = scan.monitors;
                   m_states = scan.states;
                   m_scanning = false;
                   m_message.reset();
                   emit changed();
               });
}

void ExternalDisplayController::setValue(const QString& monitorID, Ddc::Control control, int value) {
    if (m_pending.contains(monitorID))
        return;
    // The task shares ownership, so the monitor outlives a scan result that replaces the list
    // meanwhile.
    std::shared_ptr<ExternalMonitor> monitor;
    for (const std::shared_ptr<ExternalMonitor>& candidate : std::as_const(m_monitors)) {
        if (candidate->id() == monitorID)
            monitor = candidate;
    }
    if (!monitor)
        return;
    m_pending.insert(monitorID);
    emit changed();
    thenQueued(
        QtConcurrent::run(&m_pool, [monitor, control, value] { return monitor->write(control, value); }),
        qApp, [this, alive = QPointer(this), monitorID, control, value, name = monitor->name()](bool taken) {
            if (!alive)
                return;
            m_pending.remove(monitorID);
            if (taken) {
                // The value sent is stored without reading it back; after a refusal the old one
                // stays.
                m_states[monitorID].values.insert(control, value);
                m_message.reset();
            } else {
                m_message = QStringLiteral("%1 didn't take the new %2.")
                                .arg(name, Ddc::controlName(control).toLower());
            }
            emit changed();
        });
}

} // namespace talvorn
