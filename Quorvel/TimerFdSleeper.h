#pragma once

#include "Quorvel/Sleeper.h"

#include <QObject>

namespace quorvel {

// Waits through timerfds on CLOCK_BOOTTIME, so time spent asleep counts toward the wait (a QTimer stops
// during suspend). Every wait has its own timerfd watched by the thread's event loop; destroying the
// sleeper cancels the waits still open.
class TimerFdSleeper final : public QObject, public Sleeper {
    Q_OBJECT
public:
    explicit TimerFdSleeper(QObject* parent = nullptr);
    ~TimerFdSleeper() override;

    void after(double seconds, std::function<void(bool completed)> done) override;

private:
    struct Wait;
    std::vector<Wait*> m_waits;
};

} // namespace quorvel
