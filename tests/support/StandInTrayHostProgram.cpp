// A stand-in tray host on the session bus, for the fault run: it owns the status-notifier watcher's
// name as a desktop's panel does and prints "registered SERVICE PATH" for each item that registers, so
// a script sees the tray item come back after the panel is replaced.
#include "tests/support/StandInService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextStream>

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
    Watcher watcher;
    return talvorn::testing::runStandInService("talvorn_standin_tray", watcher, QStringLiteral("/StatusNotifierWatcher"),
                                               QStringLiteral("org.kde.StatusNotifierWatcher"),
                                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

#include "StandInTrayHostProgram.moc"
