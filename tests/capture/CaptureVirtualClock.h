#pragma once

#include <QList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace talvorn {

// Waits on a virtual clock: work runs only when the test moves the clock past its time, in the order
// it was due (and asked, for the same time).
class CaptureVirtualClock {
public:
    // The scheduler the coordinator and the web session take.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> scheduler() {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            m_pending.push_back({m_now + delay, m_sequence++, std::move(work)});
            delays.append(delay);
        };
    }
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_pending.end() || next->due > until)
                break;
            m_now = next->due;
            auto work = std::move(next->work);
            m_pending.erase(next);
            work();
        }
        m_now = until;
    }
    QList<std::chrono::milliseconds> delays;

private:
    struct Pending {
        std::chrono::milliseconds due;
        quint64 sequence;
        std::function<void()> work;
    };
    std::chrono::milliseconds m_now{0};
    quint64 m_sequence = 0;
    std::vector<Pending> m_pending;
};

} // namespace talvorn
