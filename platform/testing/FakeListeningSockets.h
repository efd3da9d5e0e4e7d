#pragma once

#include "platform/sockets/ListeningSockets.h"

#include <QList>
#include <QSemaphore>
#include <atomic>
#include <mutex>

namespace talvorn::platform {

// Listening sockets as the test says, answered on whatever thread asks. A held scan waits until the
// test releases it, so scans can be made to finish out of order. Stops answer the scripted outcome and
// are logged.
class FakeListeningSockets final : public ListeningSockets {
public:
    std::expected<QList<OwnedSocket>, PlatformError> scan() override {
        std::expected<QList<OwnedSocket>, PlatformError> answer;
        bool hold = false;
        {
            std::lock_guard guard(m_lock);
            answer = m_scripted.isEmpty() ? m_answer : m_scripted.takeFirst();
            hold = m_holdNext;
            m_holdNext = false;
        }
        ++m_scans;
        if (hold)
            m_release.acquire();
        return answer;
    }

    StopOutcome stop(qint32 pid, quint64 launch) override {
        std::lock_guard guard(m_lock);
        m_stops.append({pid, launch});
        return m_outcome;
    }

    quint32 userId() const override { return 1000; }

    // What every scan answers from now on.
    void answer(std::expected<QList<OwnedSocket>, PlatformError> answer) {
        std::lock_guard guard(m_lock);
        m_answer = std::move(answer);
    }
    // What the next scans answer, in order, before the standing answer.
    void answerNext(std::expected<QList<OwnedSocket>, PlatformError> answer, bool hold = false) {
        std::lock_guard guard(m_lock);
        m_scripted.append(std::move(answer));
        m_holdNext = hold;
    }
    void release() { m_release.release(); }
    void setOutcome(StopOutcome outcome) {
        std::lock_guard guard(m_lock);
        m_outcome = outcome;
    }
    QList<std::pair<qint32, quint64>> stops() const {
        std::lock_guard guard(m_lock);
        return m_stops;
    }
    int scans() const { return m_scans; }

private:
    mutable std::mutex m_lock;
    std::expected<QList<OwnedSocket>, PlatformError> m_answer = QList<OwnedSocket>{};
    QList<std::expected<QList<OwnedSocket>, PlatformError>> m_scripted;
    bool m_holdNext = false;
    QSemaphore m_release;
    StopOutcome m_outcome = StopOutcome::stopped;
    QList<std::pair<qint32, quint64>> m_stops;
    std::atomic_int m_scans = 0;
};

} // namespace talvorn::platform
