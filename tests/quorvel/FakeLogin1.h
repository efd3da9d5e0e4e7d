#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel::testing {

// One row of ListInhibitors: what, who, why, mode, uid, pid.
struct FakeInhibitor {
    QString what, who, why, mode;
    uint uid = 0;
    uint pid = 0;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const FakeInhibitor& lock) {
    argument.beginStructure();
    argument << lock.what << lock.who << lock.why << lock.mode << lock.uid << lock.pid;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, FakeInhibitor& lock) {
    argument.beginStructure();
    argument >> lock.what >> lock.who >> lock.why >> lock.mode >> lock.uid >> lock.pid;
    argument.endStructure();
    return argument;
}

} // namespace quorvel::testing

Q_DECLARE_METATYPE(quorvel::testing::FakeInhibitor)

namespace quorvel::testing {

// A stand-in for logind's manager on a private bus: Inhibit hands out the write end of a pipe, so the
// test sees the lock released when the read end reports the hang-up; PrepareForSleep is sent on demand.
// ListInhibitors lists the locks still held (as the test process's) and the scripted foreign ones; the
// lid-switch settings are properties (export them with ExportAllProperties).
class FakeLogin1 final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(QString HandleLidSwitch MEMBER handleLidSwitch)
    Q_PROPERTY(QString HandleLidSwitchExternalPower MEMBER handleLidSwitchExternalPower)
public:
    explicit FakeLogin1(QDBusConnection bus)
        : m_bus(bus) {
        qDBusRegisterMetaType<FakeInhibitor>();
        qDBusRegisterMetaType<QList<FakeInhibitor>>();
    }
    ~FakeLogin1() override {
        for (const int fd : m_locks)
            ::close(fd);
    }

    std::atomic<int> inhibitCalls = 0;
    QString lastMode;
    QString lastWhat;
    QString handleLidSwitch = QStringLiteral("suspend");
    QString handleLidSwitchExternalPower = QStringLiteral("suspend");
    QList<FakeInhibitor> foreignLocks;

    // Whether the lock taken most recently is still held by its taker.
    bool lockHeld() const {
        if (m_locks.isEmpty())
            return false;
        pollfd entry{m_locks.last(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }
    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        m_bus.send(signal);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        Q_UNUSED(who);
        Q_UNUSED(why);
        ++inhibitCalls;
        lastMode = mode;
        lastWhat = what;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        m_locks.append(ends[0]);
        m_lockRows.append(FakeInhibitor{what, who, why, mode, uint(::getuid()), uint(::getpid())});
        QDBusUnixFileDescriptor handle(ends[1]);
        ::close(ends[1]);
        return handle;
    }

    QList<FakeInhibitor> ListInhibitors() {
        QList<FakeInhibitor> rows = foreignLocks;
        for (qsizetype i = 0; i < m_locks.size(); ++i) {
            pollfd entry{m_locks[i], POLLIN, 0};
            if (::poll(&entry, 1, 0) == 0)
                rows.append(m_lockRows[i]);
        }
        return rows;
    }

private:
    QDBusConnection m_bus;
    QList<int> m_locks;
    QList<FakeInhibitor> m_lockRows;
};

} // namespace quorvel::testing
