/*
 * Runs battery reads on a pool thread and brings each answer back through the application object's
 * event loop. The reader's own state changes only in request, start and that returned call, so
 * m_reading and m_queued need no lock.
 */
#include "TALVORN/power/battery/AsyncBatteryReader.h"

#include "shared/BatteryReadCoordinator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace talvorn {

AsyncBatteryReader::AsyncBatteryReader(std::shared_ptr<BatteryReadCoordinator> readings, QObject* parent)
    : QObject(parent)
    , m_readings(std::move(readings)) {}

AsyncBatteryReader::~AsyncBatteryReader() {
    // A pool of the reader's own would wait for a stalled read here, on the main thread.
    *m_alive = false;
}

void AsyncBatteryReader::request(double maxAge) {
    if (m_reading) {
        // The strictest age wins: waiting requests for 30 and 5 seconds become one read at 5,
        // which satisfies both.
        m_queued = m_queued ? std::min(*m_queued, maxAge) : maxAge;
        return;
    }
    start(maxAge);
}

void AsyncBatteryReader::start(double maxAge) {
    m_reading = true;
    QPointer<AsyncBatteryReader> self(this);
    QThreadPool::globalInstance()->start([readings = m_readings, maxAge, self, alive = m_alive] {
        const BatterySnapshot snapshot = readings->snapshot(maxAge);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, snapshot] {
                if (!*alive || !self)
                    return;
                // The queued read starts before the signal goes out, so a slot that calls request
                // then joins the queue instead of starting a second read alongside.
                self->m_reading = false;
                if (const auto queued = std::exchange(self->m_queued, std::nullopt))
                    self->start(*queued);
                emit self->readingArrived(snapshot);
            },
            Qt::QueuedConnection);
    });
}

} // namespace talvorn
