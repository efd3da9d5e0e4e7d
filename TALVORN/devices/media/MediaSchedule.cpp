/*
 * Supplies the real clock and cancellable one-shot waits, each backed by its own QTimer that
 * deletes itself after firing or cancelling.
 */
#include "TALVORN/devices/media/MediaSchedule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace talvorn {

MediaSchedule MediaSchedule::system() {
    MediaSchedule schedule;
    schedule.now = [] { return QDateTime::currentDateTimeUtc(); };
    schedule.after = [](int milliseconds, std::function<void()> action) -> std::function<void()> {
        QPointer<QTimer> timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            // Deletion waits for the event loop, so the captured action stays alive while it runs.
            timer->deleteLater();
            action();
        });
        timer->start(milliseconds);
        return [timer] {
            // The QPointer is null once the timer is gone, so a late cancel does nothing.
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        };
    };
    return schedule;
}

} // namespace talvorn
