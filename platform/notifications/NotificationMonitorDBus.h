#pragma once

#include "platform/notifications/NotificationMonitor.h"

#include <QDBusConnection>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct DBusMessage;

namespace talvorn::platform {

// What one monitor connection's messages tell, kept apart from the connection so it can be fed any
// message. A Notify call waits for the service's answer, which carries its id; a call the service
// never answers is still told, without an id, once its wait is over.
class MonitoredNotifications final {
public:
    static constexpr std::chrono::milliseconds replyWait{1000};
    // Notify calls waiting for their answer at most; a flood pushes the oldest out untold.
    static constexpr int waitingAtMost = 64;

    // `server`: the service's unique name (empty while none owns it); `ownName`: ours, whose
    // notifications are not told.
    MonitoredNotifications(QString server, QString ownName);

    // The match rules the monitor asks for: the three ways a notification is posted, the service's
    // own answers and signals, and the service changing hands. Nothing another program answers.
    QStringList rules() const;

    std::vector<NotificationMonitor::Event> read(DBusMessage* message, std::chrono::steady_clock::time_point now);
    // The Notify calls whose wait ended by `now`, told without an id.
    std::vector<NotificationMonitor::Event> expire(std::chrono::steady_clock::time_point now);

private:
    struct Waiting {
        NotificationMonitor::Posted posted;
        std::chrono::steady_clock::time_point until;
        quint64 order = 0;
    };
    using CallKey = QPair<QString, quint32>;

    QString m_server;
    QString m_ownName;
    QHash<CallKey, Waiting> m_waiting;
    quint64 m_order = 0;
};

// Monitors the session bus with a connection of its own (libdbus: a monitor connection must never
// send, and QtDBus answers calls by itself), read on a thread of its own; events reach the main
// thread. Closing goes through the ordinary session connection.
class NotificationMonitorDBus final : public NotificationMonitor {
public:
    // An empty address means the session bus.
    explicit NotificationMonitorDBus(QString busAddress = {});
    ~NotificationMonitorDBus() override;
    NotificationMonitorDBus(const NotificationMonitorDBus&) = delete;
    NotificationMonitorDBus& operator=(const NotificationMonitorDBus&) = delete;

    std::unique_ptr<Watch> watch(std::function<void(const Event& event)> event) override;
    void close(const QString& id, std::function<void(bool closed)> done) override;

    // Other programs' messages the monitor connections have received so far, of any kind.
    quint64 receivedMessages() const { return m_received->load(); }

private:
    class DBusWatch;
    // The ordinary connection: ours to close notifications through, and whose own are not told.
    QDBusConnection bus() const;

    QString m_address;
    std::shared_ptr<class SessionBus> m_session;
    std::shared_ptr<std::atomic<quint64>> m_received = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace talvorn::platform
