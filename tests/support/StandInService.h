#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace talvorn::testing {

// Runs a fault run's stand-in for a desktop service: `object` at `path` under the service's `name` on
// the session bus, "ready" printed once it is there. A run that stopped before ending the stand-in
// must not leave it on the bus: it ends by itself after 15 minutes.
inline int runStandInService(const char* program, QObject& object, const QString& path, const QString& name,
                             QDBusConnection::RegisterOptions options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &object, options) || !bus.registerService(name)) {
        std::fprintf(stderr, "%s: the name %s could not be had on the session bus\n", program, qPrintable(name));
        return 1;
    }
    QTextStream(stdout) << "ready" << Qt::endl;
    QTimer::singleShot(std::chrono::minutes(15), QCoreApplication::instance(), [program] {
        std::fprintf(stderr, "%s: nobody ended it within 15 minutes\n", program);
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}

} // namespace talvorn::testing
