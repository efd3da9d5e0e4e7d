#pragma once

#include "Quorvel/ReplayList.h"
#include "Quorvel/SleepSettingAccess.h"
#include "Quorvel/StateFolder.h"

#include <QByteArray>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Keeps the computer awake with its lid closed for one connected client. The journal file in the state
// folder records that the helper's own change is in force, so only that change is ever undone: on
// release, when the client's connection ends, when its 90-second lease lapses, at removal and at the
// next start. Lives on the helper's thread. The setting answers later, so the guard's work waits in one
// queue: each piece runs to its end, its setting calls answered, before the next one starts, and
// meanwhile the thread serves charging and fans.
class SleepGuardDaemon final {
public:
    static constexpr double leaseSeconds = 90.0;
    static inline const QString journalName = QStringLiteral("sleep-guard");

    struct Services {
        SleepSettingAccess& setting;
        StateFolder folder;
        // Seconds on a clock that stops while the computer sleeps (CLOCK_MONOTONIC): the lease.
        std::function<double()> uptime;
    };

    explicit SleepGuardDaemon(Services services);
    ~SleepGuardDaemon();
    SleepGuardDaemon(const SleepGuardDaemon&) = delete;
    SleepGuardDaemon& operator=(const SleepGuardDaemon&) = delete;

    // One request as JSON bytes in, the reply as JSON bytes to `done`, once; never fails. A request that
    // is refused unread is answered before the call returns; the others once their turn is over.
    void handle(const QByteArray& request, const QUuid& client, std::function<void(const QByteArray&)> done);
    // The client's connection ended.
    void clientLeft(const QUuid& client);
    // Run by the 2-second tick: lets a lapsed hold go and retries a restore left pending. A tick that finds
    // the previous one still waiting adds nothing.
    void expireLease();
    // Gives the helper's change back when it is in force; `done` hears true when nothing is left to undo.
    void restore(std::function<void(bool restored)> done = {});
    // The removal hand-back: nobody holds the guard any more, and the change is given back.
    void prepareForRemoval(std::function<void(bool restored)> done);
    // Nobody holds the guard, nothing is left to undo and nothing waits in the queue.
    bool isIdle() const;
    // Work is running or waiting.
    bool working() const { return m_running || !m_work.empty(); }

    const std::optional<QUuid>& owner() const { return m_owner; }
    double expires() const { return m_expires; }

private:
    using Finished = std::function<void()>;
    using Reply = std::function<void(const QByteArray&)>;
    using Work = std::function<void(Finished finished)>;

    void enqueue(Work work);
    void runNext();
    void hold(const QUuid& id, const QUuid& client, Reply done, Finished finished);
    void confirmHold(const QUuid& id, const QUuid& client, Reply done, Finished finished);
    // Answers with the state `known`, or with the state read now when none is known.
    void answer(const QUuid& id, const QUuid& client, bool success, const QString& message,
                std::optional<SleepSettingState> known, Reply done, Finished finished);
    void answerRead(const QUuid& id, const QUuid& client, bool success, const QString& message, Reply done,
                    Finished finished);
    void restoreNow(std::function<void(bool)> done);
    bool journalExists() const;
    // `f` wrapped so that it does nothing once the guard is gone.
    template <typename F>
    auto whileAlive(F f) {
        return [alive = std::weak_ptr<bool>(m_alive), f = std::move(f)](auto&&... arguments) {
            if (!alive.expired())
                f(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    Services m_services;
    std::optional<QUuid> m_owner;
    double m_expires = 0;
    ReplayList m_replay;
    std::deque<Work> m_work;
    bool m_running = false;
    bool m_tickWaiting = false;
    quint64 m_turn = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel
