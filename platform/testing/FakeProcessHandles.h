#pragma once

#include "platform/processes/ProcessHandles.h"

#include <QHash>
#include <QList>

namespace talvorn::platform {

// Pretend processes: a test starts and ends them by pid. A pid started again after it ended is a new
// process, which the handles of the old one never reach. Every quit request that got through is
// logged; by default the process ends when asked.
class FakeProcessHandles final : public ProcessHandles {
public:
    std::expected<std::unique_ptr<Handle>, PlatformError> open(qint64 pid) override {
        ++m_opens;
        const auto it = m_live.constFind(pid);
        if (it == m_live.cend())
            return std::unexpected(PlatformError{QStringLiteral("There is no process %1.").arg(pid)});
        return std::make_unique<FakeHandle>(this, pid, *it);
    }

    void start(qint64 pid) { m_live.insert(pid, ++m_serial); }
    void end(qint64 pid) { m_live.remove(pid); }
    bool isRunning(qint64 pid) const { return m_live.contains(pid); }
    // Whether a process ends when it is asked to quit (an application may refuse).
    void setQuitsWhenAsked(bool quits) { m_quitsWhenAsked = quits; }
    // The pids asked to quit, in order; a request to a process that had ended is not listed.
    const QList<qint64>& quitRequests() const { return m_quitRequests; }
    // The pids ended by force, in order.
    const QList<qint64>& forceQuits() const { return m_forceQuits; }
    int opens() const { return m_opens; }

private:
    class FakeHandle final : public Handle {
    public:
        FakeHandle(FakeProcessHandles* owner, qint64 pid, quint64 serial)
            : m_owner(owner)
            , m_pid(pid)
            , m_serial(serial) {}

        qint64 pid() const override { return m_pid; }
        bool hasExited() const override { return m_owner->m_live.value(m_pid) != m_serial; }
        std::expected<void, PlatformError> requestQuit() override {
            if (hasExited())
                return std::unexpected(PlatformError{QStringLiteral("The application has already quit.")});
            m_owner->m_quitRequests.append(m_pid);
            if (m_owner->m_quitsWhenAsked)
                m_owner->end(m_pid);
            return {};
        }
        std::expected<void, PlatformError> forceQuit() override {
            if (hasExited())
                return std::unexpected(PlatformError{QStringLiteral("The application has already quit.")});
            m_owner->m_forceQuits.append(m_pid);
            m_owner->end(m_pid);
            return {};
        }

    private:
        FakeProcessHandles* m_owner;
        qint64 m_pid;
        quint64 m_serial;
    };

    QHash<qint64, quint64> m_live;
    quint64 m_serial = 0;
    bool m_quitsWhenAsked = true;
    QList<qint64> m_quitRequests;
    QList<qint64> m_forceQuits;
    int m_opens = 0;
};

} // namespace talvorn::platform
