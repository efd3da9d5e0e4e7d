#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace talvorn::files {

// The clock of the watch loop: one pending wake-up at a time. Time the computer spends asleep counts,
// so a folder is checked at once after a resume that passed the due time.
class FileRuleWatchClock {
public:
    virtual ~FileRuleWatchClock() = default;
    // Replaces any pending wake-up.
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void disarm() = 0;
    virtual bool isArmed() const = 0;
};

// A timerfd on CLOCK_BOOTTIME, read on the main thread: a QTimer would stop while the system sleeps.
class BootClockWatchClock final : public QObject, public FileRuleWatchClock {
public:
    BootClockWatchClock();
    ~BootClockWatchClock() override;
    void arm(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void disarm() override;
    bool isArmed() const override { return static_cast<bool>(m_fire); }

private:
    void expired();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_fire;
};

} // namespace talvorn::files
