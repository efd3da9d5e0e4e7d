// A stand-in tray host on the session bus, for the fault run: it owns the status-notifier watcher's
// name as a desktop's panel does and prints "registered SERVICE PATH" for each item that registers, so
// a script sees the tray item come back after the panel is replaced.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

class Watcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message) {
        QTextStream(stdout) << "registered " << message.service() << ' ' << item << Qt::endl;
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("talvorn_standin_tray: the watcher's name could not be had on the session bus\n", stderr);
        return 1;
    }
    QTextStream(stdout) << "ready" << Qt::endl;
    // A run that stopped before ending this panel must not leave it on the bus: it ends by itself.
    QTimer::singleShot(std::chrono::minutes(15), &application, [] {
        std::fputs("talvorn_standin_tray: nobody ended it within 15 minutes\n", stderr);
        QCoreApplication::exit(3);
    });
    return application.exec();
}

#include "StandInTrayHostProgram.moc"
