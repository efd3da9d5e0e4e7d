#pragma once

#include "TALVORN/automation/taskbridge/TaskCommandReport.h"
#include "platform/power/ContinuousClock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <expected>
#include <memory>

namespace talvorn {

class TaskCommandController;
class TaskCommandInboxActor;

// The one report worker of a terminal-connection session: opens the session in the inbox, polls it
// (once a second, four times while a command is connected, every 0.1 s while the application prepares
// to quit), hands each report to the controller and writes the answer, and closes the session when it
// is cancelled or fails. It checks that its session is still the controller's before every change, so
// a cancelled worker that has not yet stopped changes nothing. Main thread; a child of its controller,
// it deletes itself once its session is closed.
class TaskCommandWorker final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds idlePoll{1000};
    static constexpr std::chrono::milliseconds connectedPoll{250};
    static constexpr std::chrono::milliseconds pausedPoll{100};

    TaskCommandWorker(std::shared_ptr<TaskCommandInboxActor> inbox, QUuid session, bool includesWorkingFolder,
                      TaskCommandController* controller, platform::ContinuousClock& clock);
    ~TaskCommandWorker() override;

    void start();
    // Stops at the next step; the session is closed before `finished`.
    void cancel();

signals:
    void finished();

private:
    bool isCurrent() const;
    bool stopIfCancelled();
    void opened(const std::expected<void, QString>& result);
    void pass();
    void collected(const std::expected<QList<TaskCommandReport>, QString>& result);
    void handleNext();
    void prune();
    void sleep(std::chrono::milliseconds interval);
    void fail(const QString& message);
    void end();

    std::shared_ptr<TaskCommandInboxActor> m_inbox;
    QUuid m_session;
    bool m_includesWorkingFolder = false;
    QPointer<TaskCommandController> m_controller;
    platform::ContinuousClock& m_clock;
    QList<TaskCommandReport> m_pending;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_wakeup;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_ending = false;
};

} // namespace talvorn
