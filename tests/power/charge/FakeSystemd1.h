#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <optional>

namespace talvorn::testing {

// systemd's unit as its manager exports it: only the load state is read.
class FakeSystemdUnit final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString LoadState READ loadState)
public:
    QString state = QStringLiteral("loaded");
    QString loadState() const { return state; }
};

// systemd's manager on a private bus: the unit file state a test scripts (none: no such unit file) and
// one unit whose load state it scripts.
class FakeSystemd1 final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    std::optional<QString> unitFileState;
    FakeSystemdUnit unit;
    int loads = 0;

public slots:
    QString GetUnitFileState(const QString& name) {
        Q_UNUSED(name);
        if (!unitFileState) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), QStringLiteral("No such file"));
            return {};
        }
        return *unitFileState;
    }
    QDBusObjectPath LoadUnit(const QString& name) {
        Q_UNUSED(name);
        ++loads;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/unit/quorvel_2eservice"));
    }
};

} // namespace talvorn::testing
