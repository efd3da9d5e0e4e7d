#pragma once

#include "platform/notifications/NotificationScheduler.h"

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace talvorn::platform {

class Notifications;

// Pending notifications kept in a JSON file, so they outlive the process, and shown through
// `notifications` when due. The wake-up is a CLOCK_REALTIME timerfd armed for the earliest request,
// cancelled by the kernel whenever the wall clock is set; logind's PrepareForSleep(false) re-arms too.
// A request whose moment passed while no process ran is shown once, at the next start.
class NotificationSchedulerFile final : public QObject, public NotificationScheduler {
    Q_OBJECT

public:
    // `now` reads the wall clock when empty; `systemBusAddress` empty means the system bus (logind).
    NotificationSchedulerFile(QString path, Notifications& notifications, std::function<QDateTime()> now = {},
                              const QString& systemBusAddress = {}, QObject* parent = nullptr);
    ~NotificationSchedulerFile() override;

    void add(const ScheduledNotification& request) override;
    QList<ScheduledNotification> pending() const override;
    void remove(const QStringList& identifiers) override;

    // Shows every request whose moment has come and arms the timer for the next; after a resume, a
    // change of the clock or of the time zone.
    void deliverDue();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void load();
    void save() const;
    void arm();

    QString m_path;
    Notifications& m_notifications;
    std::function<QDateTime()> m_now;
    QList<ScheduledNotification> m_pending;
    // The private connection's name when a bus address was given.
    QString m_busName;
    int m_timer = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace talvorn::platform
