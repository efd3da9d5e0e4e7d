#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel::testing {

// A stand-in for logind's manager on a private bus: Inhibit hands out the write end of a pipe, so the
// test sees the lock released when the read end reports the hang-up; PrepareForSleep is sent on demand.
class FakeLogin1 final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogin1(QDBusConnection bus)
        : m_bus(bus) {}
    ~FakeLogin1() override {
        for (const int fd : m_locks)
            ::close(fd);
    }

    std::atomic<int> inhibitCalls = 0;
    QString lastMode;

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
        Q_UNUSED(what);
        Q_UNUSED(who);
        Q_UNUSED(why);
        ++inhibitCalls;
        lastMode = mode;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        m_locks.append(ends[0]);
        QDBusUnixFileDescriptor handle(ends[1]);
        ::close(ends[1]);
        return handle;
    }

private:
    QDBusConnection m_bus;
    QList<int> m_locks;
};

} // namespace quorvel::testing
