#pragma once

#include "TALVORN/shell/entry/ContinuousTimer.h"

#include <QObject>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace talvorn {

// A ContinuousTimer on CLOCK_BOOTTIME: a timerfd watched by the event loop. A QTimer would stop
// counting while the machine is suspended, so a deadline of "60 s after launch" could come hours late.
class BootClockTimer final : public QObject, public ContinuousTimer {
    Q_OBJECT

public:
    explicit BootClockTimer(QObject* parent = nullptr);
    ~BootClockTimer() override;

    void start(std::chrono::milliseconds delay, std::function<void()> fired) override;

private:
    void expire();

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Only when the kernel refuses a timerfd: better late than never.
    std::unique_ptr<QTimer> m_fallback;
    std::function<void()> m_fired;
};

} // namespace talvorn
