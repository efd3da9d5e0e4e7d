#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The program's one connection to the session bus (or to the bus at an address, as tests run their
// own). Qt's shared connection stays lost for good once the bus goes (a session bus restarted, a
// desktop's services restarted with it), so every tool that speaks on the session bus takes its
// connection from here: the call after the bus came back goes out on a new connection, and whoever
// follows it (signals, names owned, watches, inhibits held) is told to set them up again there.
//
// Thread-safe: calls may be made from the thread pool. Following needs a context with an event loop.
class SessionBus {
public:
    // How often a followed bus is checked, and how soon a failed connection is tried again.
    static constexpr std::chrono::milliseconds checkInterval{1000};
    static constexpr std::chrono::milliseconds retryPause{250};

    // The one owner of the bus at `address` in this process; empty: the session's own bus.
    static std::shared_ptr<SessionBus> of(const QString& address = {});

    explicit SessionBus(QString address);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The connection as it is now. When the bus went away, a new one is tried first (at most every
    // `retryPause`), and the followers are told once it stands.
    QDBusConnection connection();
    bool isConnected() { return connection().isConnected(); }
    // How many connections were made: a follower that saw another one held nothing on this one.
    quint64 generation();

    // `rejoin` runs on `context`'s thread, with the new connection, each time a connection was made
    // after the follower came: the bus came back, or was first reached. While anyone follows, the bus is checked every `checkInterval`,
    // so a follower hears of the return without making a call. Following ends with the handle or the
    // context, whichever goes first.
    using Following = std::shared_ptr<void>;
    [[nodiscard]] Following follow(QObject* context, std::function<void(const QDBusConnection&)> rejoin);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace talvorn::platform
