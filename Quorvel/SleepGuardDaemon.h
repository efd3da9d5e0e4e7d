#pragma once

#include "Quorvel/ReplayList.h"
#include "Quorvel/SleepSettingAccess.h"
#include "Quorvel/StateFolder.h"

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <optional>

namespace quorvel {

// Keeps the computer awake with its lid closed for one connected client. The journal file in the state
// folder records that the helper's own change is in force, so only that change is ever undone: on
// release, when the client's connection ends, when its 90-second lease lapses, at removal and at the
// next start. Lives on the helper's thread; every operation completes before the next one starts.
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

    // One request as JSON bytes in, the reply as JSON bytes out; never fails.
    QByteArray handle(const QByteArray& request, const QUuid& client);
    // The client's connection ended.
    void clientLeft(const QUuid& client);
    // Run by the 2-second tick: lets a lapsed hold go and retries a restore left pending.
    void expireLease();
    // Gives the helper's change back when it is in force; true when nothing is left to undo.
    bool restore();
    // The removal hand-back: nobody holds the guard any more, and the change is given back.
    bool prepareForRemoval();
    // Nobody holds the guard and nothing is left to undo.
    bool isIdle() const;

    const std::optional<QUuid>& owner() const { return m_owner; }
    double expires() const { return m_expires; }

private:
    QByteArray hold(const QUuid& id, const QUuid& client);
    QByteArray reply(const QUuid& id, const QUuid& client, bool success, const QString& message);
    bool journalExists() const;

    Services m_services;
    std::optional<QUuid> m_owner;
    double m_expires = 0;
    ReplayList m_replay;
};

} // namespace quorvel
