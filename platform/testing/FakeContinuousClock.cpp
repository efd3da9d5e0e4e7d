/*
 * Runs a wall clock and a continuous clock that move only when advance() is called, firing pending
 * wakeups on the caller's thread in order of deadline. Destroying a wakeup takes its entry out, so
 * the clock must outlive its wakeups.
 */
#include "platform/testing/FakeContinuousClock.h"

namespace talvorn::platform {

class FakeContinuousClock::FakeWakeup final : public ContinuousClock::Wakeup {
public:
    FakeWakeup(FakeContinuousClock* clock, quint64 serial)
        : m_clock(clock)
        , m_serial(serial) {}
    ~FakeWakeup() override {
        // Entries are keyed by deadline, hence the search by serial; a wakeup that has fired finds
        // nothing.
        for (auto it = m_clock->m_pending.begin(); it != m_clock->m_pending.end(); ++it) {
            if (it->second.first == m_serial) {
                m_clock->m_pending.erase(it);
                break;
            }
        }
    }

private:
    FakeContinuousClock* m_clock;
    quint64 m_serial;
};

FakeContinuousClock::FakeContinuousClock()
    : m_wall(QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC))
    , m_continuous(std::chrono::hours(1)) {}

FakeContinuousClock::~FakeContinuousClock() = default;

std::unique_ptr<ContinuousClock::Wakeup> FakeContinuousClock::wakeAt(Instant deadline, std::function<void()> fired) {
    const quint64 serial = ++m_nextSerial;
    m_pending.emplace(deadline, std::make_pair(serial, std::move(fired)));
    return std::make_unique<FakeWakeup>(this, serial);
}

void FakeContinuousClock::fireDue() {
    while (!m_pending.empty() && m_pending.begin()->first <= m_continuous) {
        // Taken out before the call, so the callback can destroy its own wakeup or set new ones.
        auto node = m_pending.extract(m_pending.begin());
        if (node.mapped().second)
            node.mapped().second();
    }
}

void FakeContinuousClock::advance(std::chrono::milliseconds by) {
    const Instant target = m_continuous + by;
    while (!m_pending.empty() && m_pending.begin()->first <= target) {
        // Stops at each deadline: advancing 10 s with a wakeup that rearms every 3 s fires at 3, 6
        // and 9. An overdue deadline never turns the clock back.
        const Instant at = std::max(m_pending.begin()->first, m_continuous);
        m_wall = m_wall.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(at - m_continuous).count());
        m_continuous = at;
        fireDue();
    }
    m_wall = m_wall.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(target - m_continuous).count());
    m_continuous = target;
}

} // namespace talvorn::platform
