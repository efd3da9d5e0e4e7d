// A stand-in notification service on the session bus, for the fault run: it owns the service's name as
// a desktop's notification daemon does and prints "notify SUMMARY" for each notification it is asked
// to show, so a script sees notifications reach a service that replaced the first, or one on a bus
// that came back.
#include "tests/support/StandInService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>

namespace {

class Service final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("TALVORN tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("talvorn_standin_notifications");
    }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString&,
                const QStringList&, const QVariantMap&, int) {
        QTextStream(stdout) << "notify " << summary << Qt::endl;
        return replaces != 0 ? replaces : ++m_last;
    }
    void CloseNotification(uint) {}

private:
    uint m_last = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Service service;
    return talvorn::testing::runStandInService("talvorn_standin_notifications", service,
                                               QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QDBusConnection::ExportAllSlots);
}

#include "StandInNotificationsProgram.moc"
