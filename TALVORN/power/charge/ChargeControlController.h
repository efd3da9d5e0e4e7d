#pragma once

#include "TALVORN/power/charge/ChargeAutomation.h"
#include "TALVORN/power/charge/ChargeCompatibility.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "TALVORN/power/charge/QuorvelReleaseCheck.h"
#include "TALVORN/power/charge/ServiceRegistration.h"
#include "platform/power/ContinuousClock.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"

#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class BatterySettingsStore;
class QuorvelClient;
struct BatterySnapshot;

// The application's half of Quorvel's charge control: one status sentence and Quorvel's control state
// for the battery pages, one request at a time, the 10-second lease heartbeat, the profile rules applied
// to each battery sample, profile and rule editing, and installing, removing and recovering the service.
//
// Main thread only. `generation` counts disconnects: work started before one publishes nothing when it
// ends. The battery controller feeds `applyRules` after each sample and calls `disconnect` when monitoring
// stops and before sleep.
class ChargeControlController final : public QObject {
    Q_OBJECT

public:
    static constexpr int heartbeatSeconds = 10;
    static constexpr int replySeconds = 10;
    static constexpr int validationSeconds = 180;

    struct Dependencies {
        // Must outlive the controller.
        BatterySettingsStore& settings;
        ChargeCompatibility compatibility = ChargeCompatibility::unsupportedMac;
        // Only the installed copy has one; shared with the process's other clients of the helper.
        std::shared_ptr<ServiceRegistration> registration;
        // The controller's own connection to Quorvel.
        std::unique_ptr<QuorvelClient> client;
        // Must outlive the controller.
        platform::ContinuousClock& clock;
        // Why the application and Quorvel may not control hardware from where they run; none when they may.
        std::function<std::optional<QString>()> locationProblem;
        QuorvelReleaseCheck releaseCheck;
    };

    explicit ChargeControlController(Dependencies dependencies, QObject* parent = nullptr);
    ~ChargeControlController() override;

    ChargeCompatibility compatibility() const { return m_compatibility; }
    const QString& status() const { return m_status; }
    const QString& state() const { return m_state; }
    bool busy() const { return m_busy; }
    bool isChecking() const { return m_isChecking; }
    bool verified() const { return m_verified; }
    bool dischargeVerified() const { return m_dischargeVerified; }
    const std::optional<QString>& dischargeUnavailableReason() const { return m_dischargeUnavailableReason; }
    bool topUp() const { return m_topUp; }
    ServiceRegistration::Status serviceStatus() const { return m_serviceStatus; }
    int limit() const { return m_limit; }
    void setLimit(int limit);
    const std::optional<ChargeProfileLibrary>& profileLibrary() const { return m_profileLibrary; }
    const std::optional<QString>& profileError() const { return m_profileError; }
    const std::optional<ChargeAutomation>& automation() const { return m_automation; }
    const std::optional<QString>& automationError() const { return m_automationError; }
    bool automationPaused() const { return m_automationPaused; }
    // The rules page pauses and resumes the rules during a running limit; nothing is sent.
    void setAutomationPaused(bool paused);
    const std::optional<ChargeProfile>& activeProfile() const { return m_activeProfile; }
    const std::optional<ChargeCycleProgress>& cycle() const { return m_cycle; }
    const std::optional<QString>& cycleMessage() const { return m_cycleMessage; }
    int dischargeTarget() const { return m_dischargeTarget; }
    void setDischargeTarget(int target);
    const std::optional<QUuid>& lease() const { return m_lease; }
    quint64 generation() const { return m_generation; }
    bool hasRegistration() const { return m_registration != nullptr; }
    // Whether the desktop has a place where the user allows the background service, and opening it.
    bool canOpenApprovalSettings() const { return m_registration && m_registration->canOpenApprovalSettings(); }
    void openApprovalSettings();
    bool heartbeatPending() const { return m_heartbeat != nullptr; }

    bool canEditProfiles() const;
    std::optional<NamedChargeProfile> selectedProfile() const;
    std::optional<QString> activeProfileName() const;

    void send(ChargeRequest::Operation operation, std::optional<ChargeProfile> profile = std::nullopt);
    void disconnect();
    void applyRules(const BatterySnapshot& snapshot, bool externalDisplay, const QDateTime& now, const QTimeZone& zone);

    bool saveProfile(const NamedChargeProfile& profile);
    void selectProfile(const QUuid& id);
    void deleteSelectedProfile();
    bool saveAutomation(const ChargeAutomation& automation);

    void install();
    void remove();
    void returnToSystem();

    // One exchange with Quorvel: the accepted reply, or none (no answer in time, unreadable, another id).
    void rpc(const ChargeRequest& request, bool preparingRemoval, std::function<void(std::optional<ChargeReply>)> done);

signals:
    void changed();

private:
    void firstRegistrationCheck();
    void apply(const std::optional<ChargeReply>& reply);
    bool storeLibrary(const ChargeProfileLibrary& library);
    void setStatusText(const QString& text);
    void releaseForRemoval(std::function<void(bool released)> done);
    // Hands charging back to the system, then removes the helper's service; `removed` gets the outcome and
    // the generation the request began in, and only while the controller still exists.
    void releaseAndUnregister(
        const QString& unverified,
        std::function<void(std::expected<void, ServiceRegistration::Error> result, quint64 generation)> removed);
    void finishRecovery();
    QString registrationSentence() const;

    BatterySettingsStore& m_settings;
    ChargeCompatibility m_compatibility;
    std::shared_ptr<ServiceRegistration> m_registration;
    std::unique_ptr<QuorvelClient> m_client;
    platform::ContinuousClock& m_clock;
    std::function<std::optional<QString>()> m_locationProblem;
    QuorvelReleaseCheck m_releaseCheck;

    QString m_status = QStringLiteral("Charging control is not installed.");
    QString m_state = QStringLiteral("uninstalled");
    bool m_busy = false;
    bool m_isChecking = false;
    bool m_verified = false;
    bool m_dischargeVerified = false;
    std::optional<QString> m_dischargeUnavailableReason;
    bool m_topUp = false;
    ServiceRegistration::Status m_serviceStatus = ServiceRegistration::Status::notRegistered;
    int m_limit = 60;
    std::optional<ChargeProfileLibrary> m_profileLibrary;
    std::optional<QString> m_profileError;
    std::optional<ChargeAutomation> m_automation;
    std::optional<QString> m_automationError;
    bool m_automationPaused = false;
    std::optional<ChargeProfile> m_activeProfile;
    std::optional<ChargeCycleProgress> m_cycle;
    std::optional<QString> m_cycleMessage;
    int m_dischargeTarget = 40;
    std::optional<QUuid> m_lease;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_heartbeat;
    quint64 m_generation = 0;
};

} // namespace talvorn
