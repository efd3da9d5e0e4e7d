#pragma once

#include <gtest/gtest.h>

#include "TALVORN/devices/media/MediaSchedule.h"

#include <QList>
#include <algorithm>
#include <memory>

namespace talvorn::testing {

// A virtual clock for the media feature: waits run only when the test advances time, in order.
class ManualMediaSchedule {
public:
    struct Wait {
        qint64 due = 0;
        std::function<void()> action;
        bool cancelled = false;
    };

    QDateTime now() const { return m_start.addMSecs(m_elapsed); }
    qint64 elapsed() const { return m_elapsed; }
    // The lengths of every wait asked for, in order.
    const QList<int>& requested() const { return m_requested; }
    qsizetype pending() const {
        return std::count_if(m_waits.cbegin(), m_waits.cend(), [](const auto& wait) { return !wait->cancelled; });
    }

    MediaSchedule schedule() {
        MediaSchedule schedule;
        schedule.now = [this] { return now(); };
        schedule.after = after();
        return schedule;
    }
    MediaSchedule::After after() {
        return [this](int milliseconds, std::function<void()> action) -> std::function<void()> {
            m_requested.append(milliseconds);
            auto wait = std::make_shared<Wait>(Wait{m_elapsed + milliseconds, std::move(action), false});
            m_waits.append(wait);
            return [wait] { wait->cancelled = true; };
        };
    }

    // Moves the clock on by `milliseconds`, running each wait that comes due on the way.
    void advance(qint64 milliseconds) {
        const qint64 end = m_elapsed + milliseconds;
        // A wait that keeps scheduling another at once would never let the clock pass: a bound fails
        // the test instead of hanging it.
        for (int ran = 0;; ++ran) {
            if (ran == maximumWaitsPerAdvance) {
                ADD_FAILURE() << "more than " << maximumWaitsPerAdvance << " waits came due in one advance";
                break;
            }
            auto next = std::min_element(m_waits.begin(), m_waits.end(),
                                         [](const auto& a, const auto& b) { return a->due < b->due; });
            if (next == m_waits.end() || (*next)->due > end)
                break;
            const std::shared_ptr<Wait> wait = *next;
            m_waits.erase(next);
            m_elapsed = std::max(m_elapsed, wait->due);
            if (!wait->cancelled)
                wait->action();
        }
        m_elapsed = end;
    }

private:
    static constexpr int maximumWaitsPerAdvance = 100000;

    QDateTime m_start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    qint64 m_elapsed = 0;
    QList<std::shared_ptr<Wait>> m_waits;
    QList<int> m_requested;
};

} // namespace talvorn::testing
