#pragma once

#include "Quorvel/SleepWakeEvents.h"

#include <QObject>
#include <QString>

namespace quorvel {

// Sleep and wake through logind: a "sleep" delay inhibitor taken at start and again after every wake,
// released (closed) as the acknowledgement of PrepareForSleep(true). The bus address is injectable so
// tests can serve a fake login1 on a private bus; empty means the system bus.
class PowerEventsLogind final : public QObject, public SleepWakeEvents {
    Q_OBJECT
public:
    explicit PowerEventsLogind(QString busAddress = {}, QObject* parent = nullptr);
    ~PowerEventsLogind() override;

    bool start(Handler handler) override;

private slots:
    void prepareForSleep(bool start);

private:
    bool takeDelayLock();
    void releaseDelayLock();

    QString m_address;
    QString m_connectionName;
    Handler m_handler;
    int m_lock = -1;
};

} // namespace quorvel
