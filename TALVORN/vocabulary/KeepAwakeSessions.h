#pragma once

#include "platform/power/PowerEvent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// What Keep Awake's environment monitor reports; the power events facility's own events.
using KeepAwakeEnvironmentEvent = platform::PowerEvent;

// Keep Awake's sessions as a tool other than Keep Awake holds them: a timed session of its own, started,
// ended and looked for, whether Keep Awake is on and has room, and the sentence that says why a start
// was refused. Keep Awake's controller implements it and the shell hands it to the tools that keep the
// computer awake for their own work, so they need nothing else of Keep Awake. Main thread: every call
// and every signal.
class KeepAwakeSessions : public QObject {
    Q_OBJECT

public:
    // A session running now.
    struct Active {
        QUuid id;
        // Started for a task, which ends it when the task ends.
        bool isTaskSession = false;
        friend bool operator==(const Active&, const Active&) = default;
    };

    using QObject::QObject;

    // Keep Awake is switched on.
    virtual bool isEnabled() const = 0;
    // Keep Awake is on and holds fewer sessions, running or waiting, than it can.
    virtual bool canStartSession() const = 0;
    // Why the last start or change failed, or what Keep Awake has to say; none when all is well.
    virtual const std::optional<QString>& message() const = 0;
    // The sessions running now, in the order they started.
    virtual QList<Active> activeSessions() const = 0;
    // A session of `seconds` that keeps the screens on too when `keepDisplayAwake`; its id, or none when
    // it did not start (the reason is in `message`).
    virtual std::optional<QUuid> startTimedSession(double seconds, bool keepDisplayAwake,
                                                   const std::optional<QString>& name = {},
                                                   bool isTaskSession = false) = 0;
    virtual void endSession(const QUuid& id, const std::optional<QString>& message = {}) = 0;
    virtual void endAllSessions(const std::optional<QString>& message = {}) = 0;

signals:
    // Any published state changed (the last step of every change).
    void changed();
    // Keep Awake was switched on or off, before the `changed` that follows.
    void enabledChanged();
    // All sessions are about to end at once, before anything changes.
    void allSessionsStopped();
    // Keep Awake has handled an event of its environment monitor.
    void environmentEventHandled(talvorn::KeepAwakeEnvironmentEvent event);
};

} // namespace talvorn
