#pragma once

#include "TALVORN/power/charge/NativeChargeLimitService.h"
#include "TALVORN/power/charge/ServiceRegistration.h"
#include "TALVORN/power/charge/SystemChargeLimitClient.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The model behind the charge-limit card: the battery's own limit as read directly, and every change
// through Quorvel while its service is enabled (the direct road refuses changes here). One operation at
// a time: a call while `busy` does nothing; every outcome is one published `message`. A message that tells
// of a state (the helper silent, no charge limit, a write-back or restore still due, the charge to full)
// goes at the first refresh that finds the state over; the outcome of an action stays until the next one.
// Main thread only.
class NativeChargeLimitController final : public QObject {
    Q_OBJECT

public:
    NativeChargeLimitController(NativeChargeLimitService service, std::unique_ptr<SystemChargeLimitClient> helper,
                                QObject* parent = nullptr);
    ~NativeChargeLimitController() override;

    const std::optional<NativeChargeLimitState>& state() const { return m_state; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    // The notice for the card's status line: the message, but for the one-time charge's own sentence
    // while that charge runs, which the charge's row already says.
    std::optional<QString> statusNotice() const;
    // A one-time charge to full is under way (as Quorvel reports it).
    bool calibrating() const { return m_calibrating; }
    // The helper could not put the user's limit back yet and keeps trying.
    bool writeBackPending() const { return m_writeBackPending; }
    // The previous settings are only partly back; the helper waits for `restore()` to try again.
    bool restorePending() const { return m_restorePending; }
    bool customAvailable() const { return m_customAvailable; }
    ServiceRegistration::Status serviceStatus() const { return m_serviceStatus; }
    SystemChargeLimitClient& helper() const { return *m_helper; }

    void refresh();
    void setLimit(int percentage);
    void restore();
    void chargeToFullOnce();
    void installService();

signals:
    void changed();

private:
    enum class NoticeCause { outcome, helperSilent, statusFailure, unavailable, toppingUp, writeBack, restore, approval };
    void publish(QString message, NoticeCause cause);
    static NoticeCause causeOf(const SystemChargeLimitReply& reply);
    // Drops the message when what it told of is over, judged on the state just published.
    void clearEndedNotice(bool helperAnswered, bool statusSucceeded);
    // Reads the registration anew, publishes it as `serviceStatus`, then decides with it.
    void withServiceStatus(std::function<void(bool enabled)> then);
    // Takes the gate and runs `body`, which must call `finish` exactly once.
    void runExclusive(bool clearMessage, std::function<void()> body);
    void finish();
    void performThroughQuorvel(SystemChargeLimitRequest::Operation operation, std::optional<qint64> limit,
                               std::function<void()> then);
    void readDirectly();

    NativeChargeLimitService m_service;
    std::unique_ptr<SystemChargeLimitClient> m_helper;
    std::optional<NativeChargeLimitState> m_state;
    bool m_busy = false;
    std::optional<QString> m_message;
    bool m_calibrating = false;
    bool m_writeBackPending = false;
    bool m_restorePending = false;
    NoticeCause m_noticeCause = NoticeCause::outcome;
    bool m_customAvailable = false;
    ServiceRegistration::Status m_serviceStatus = ServiceRegistration::Status::notRegistered;
};

} // namespace talvorn
