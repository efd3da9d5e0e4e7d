#pragma once

#include "platform/power/ContinuousClock.h"

#include <map>

namespace talvorn::platform {

// A virtual clock: time moves only when a test advances it, and due wake-ups fire then, in deadline
// order. The wall clock moves with it unless a test sets it apart (as a user setting the clock would).
class FakeContinuousClock final : public ContinuousClock {
public:
    FakeContinuousClock();
    ~FakeContinuousClock() override;

    QDateTime wallNow() const override { return m_wall; }
    Instant continuousNow() const override { return m_continuous; }
    std::unique_ptr<Wakeup> wakeAt(Instant deadline, std::function<void()> fired) override;

    // Moves both clocks; fires every wake-up that falls due on the way, each at its own instant.
    void advance(std::chrono::milliseconds by);
    void setWall(const QDateTime& wall) { m_wall = wall; }
    // Fires the wake-ups already due (a wake-up asked for a past instant fires from the event loop).
    void fireDue();
    int pendingWakeups() const { return int(m_pending.size()); }

private:
    class FakeWakeup;
    friend class FakeWakeup;

    QDateTime m_wall;
    Instant m_continuous;
    quint64 m_nextSerial = 0;
    std::multimap<Instant, std::pair<quint64, std::function<void()>>> m_pending;
};

} // namespace talvorn::platform
