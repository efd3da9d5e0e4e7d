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
    // `restartable`: the bus listens on a fixed path and `address` names it by the path alone, as a
    // desktop's user bus is named, so restart() gives a bus its clients can reach at the same address.
    explicit PrivateSessionBus(bool restartable = false);
    ~PrivateSessionBus();
    // Kills the daemon (as a crash would) and starts it again on its configuration; false when it
    // did not answer again within 5 s.
    bool restart();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address;

private:
    bool start();

    QString m_program;
    QString m_config;
    bool m_restartable = false;
    QProcess m_daemon;
};

} // namespace talvorn::testing
