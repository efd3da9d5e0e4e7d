#pragma once

#include <QProcess>
#include <QString>

namespace talvorn::testing {

// A dbus-daemon of the test's own with no service files, so only what a test registers answers there.
// `address` stays empty when dbus-daemon is missing or did not start. Its policy lets clients receive
// as well as send: without a receive rule the daemon withholds even the reply to Hello, the client
// cannot register, and Qt 6.4 then drops the half-open connection without closing it, which libdbus
// punishes by aborting the whole process.
class PrivateSessionBus final {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address;

private:
    QProcess m_daemon;
};

} // namespace talvorn::testing
