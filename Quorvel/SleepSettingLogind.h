#pragma once

#include "Quorvel/SleepSettingAccess.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

namespace quorvel {

// The lid-sleep setting through logind: the helper's change is a "handle-lid-switch:sleep" block
// inhibitor held as a descriptor (closing it gives the change back, and it dies with the process, so a
// crash never leaves sleep disabled). Sleep counts as disabled by others while another process holds a
// blocking lock that includes "sleep", or while logind ignores the lid both on battery and on external
// power. Calls are asynchronous D-Bus calls with a time-out, answered from the helper's event loop: a
// slow logind delays only the sleep guard. No child process. The bus address is injectable so tests can
// serve a fake login1 on a private bus; empty means the system bus. Answers still outstanding when the
// object goes are dropped.
class SleepSettingLogind final : public SleepSettingAccess {
public:
    explicit SleepSettingLogind(QString busAddress = {});
    ~SleepSettingLogind() override;
    SleepSettingLogind(const SleepSettingLogind&) = delete;
    SleepSettingLogind& operator=(const SleepSettingLogind&) = delete;

    void read(std::function<void(std::optional<SleepSettingState>)> done) override;
    void write(bool sleepDisabled, std::function<void(bool accepted)> done) override;

private:
    bool connected();
    void watch(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> then);

    QString m_address;
    QString m_connectionName;
    int m_lock = -1;
    // Counts the gives-up, so that a lock granted after one was asked for is closed at once.
    quint64 m_releases = 0;
    // The parent of the calls in progress; declared last, so their answers are dropped first.
    QObject m_calls;
};

} // namespace quorvel
