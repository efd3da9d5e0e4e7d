#pragma once

#include "TALVORN/power/lidawake/LidAwakeService.h"
#include "TALVORN/power/lidawake/LidAwakeState.h"
#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class ContinuousClock;
} // namespace platform

// Keeps the computer awake with its lid closed while sessions run and the user asked for it: asks
// Quorvel for a hold at once and then every 30 seconds (Quorvel ends a hold that is not renewed
// within its lease), checks the service's registration before every request, waits at most 10
// seconds on the continuous clock for each reply, and publishes one state.
//
// Main thread only. Requests go out one at a time, in order, so a release never overtakes a hold
// asked for later. Every wait re-checks the wish afterwards: a reply, a time-out or a diagnosis that
// arrives after the wish was turned off never replaces `off`.
class LidAwakeController final : public QObject {
    Q_OBJECT

public:
    static constexpr int renewalSeconds = 30;
    static constexpr int replySeconds = 10;
    static constexpr int repairPauseSeconds = 2;

    struct Dependencies {
        // Present only in the installed copy; none elsewhere.
        std::unique_ptr<LidAwakeService> service;
        // Must outlive the controller.
        platform::ContinuousClock& clock;
        // Why the application and Quorvel may not control hardware from where they run; none when they may.
        std::function<std::optional<QString>()> locationProblem;
    };

    explicit LidAwakeController(Dependencies dependencies, QObject* parent = nullptr);
    ~LidAwakeController() override;

    const LidAwakeState& state() const { return m_state; }
    bool wanted() const { return m_wanted; }
    bool hasService() const { return m_service != nullptr; }

    void setWanted(bool wanted);
    // "Install Service".
    void enableService();
    // "Repair Service"; only in needsRepair.
    void repairService();
    // "Open Login Items": where the user allows the service; offered only where the desktop has one.
    bool canOpenApprovalSettings() const { return m_service && m_service->canOpenApprovalSettings(); }
    void openApprovalSettings();

    // Whether the service manager's description shows a service that cannot start: its program
    // could not be run, or it ended with the configuration-error status 78.
    static bool needsRepair(const std::optional<QString>& output);

signals:
    void stateChanged();

private:
    struct Request {
        SleepGuardRequest::Operation operation;
        std::function<void(std::optional<SleepGuardReply>)> done;
    };

    void setState(const LidAwakeState& state);
    void renewalLoop(quint64 wish);
    void renewHold(std::function<void()> finished);
    void send(SleepGuardRequest::Operation operation, std::function<void(std::optional<SleepGuardReply>)> done);
    void sendNext();
    void releaseHold();
    void wait(int seconds, std::function<void()> fired);

    std::unique_ptr<LidAwakeService> m_service;
    platform::ContinuousClock& m_clock;
    std::function<std::optional<QString>()> m_locationProblem;

    LidAwakeState m_state;
    bool m_wanted = false;
    // Renewed by every change of the wish; what a wait started under an older wish finds changed.
    quint64 m_wish = 0;
    std::shared_ptr<void> m_renewalWait;
    std::shared_ptr<void> m_repairWait;
    std::deque<Request> m_queue;
    bool m_sending = false;
    // The request in flight and its time-out.
    std::shared_ptr<std::function<void(std::optional<QByteArray>)>> m_inFlight;
    std::shared_ptr<void> m_timeout;
    // Keeps late callbacks of the service from reaching a controller that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvorn
