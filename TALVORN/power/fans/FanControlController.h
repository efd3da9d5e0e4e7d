#pragma once

#include "TALVORN/power/fans/FanServiceAccess.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
#include "platform/power/ContinuousClock.h"
#include "shared/FanProfileLibrary.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"

#include <QObject>
#include <QStringList>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

// The application's part of fan control. It keeps the user's fan profiles, installs and removes
// Quorvel, sends one request of its own at a time and turns each reply into published state and one
// status line. While a reply carries a lease it renews it 2 seconds after every reply; Quorvel hands the
// fans back when a lease goes 10 seconds without renewal, so switching the module off (a disconnect)
// sends nothing and the running profile simply lapses. Work that outlives a disconnect is recognised by
// a generation counter and dropped. Main thread only.
class FanControlController final : public QObject {
    Q_OBJECT

public:
    using Operation = FanRequest::Operation;
    using ServiceStatus = ServiceRegistration::Status;
    static constexpr std::chrono::seconds heartbeatInterval{2};
    static constexpr double maximumRPM = 30000;

    struct Dependencies {
        FanServiceAccess& service;
        platform::ContinuousClock& clock;
        // The stored library bytes ("talvorn.fanProfiles.v1"); none when nothing is stored, an error
        // when the stored value cannot be read as bytes.
        std::function<std::expected<std::optional<QByteArray>, QString>()> readProfiles;
        std::function<std::expected<void, QString>(const QByteArray&)> writeProfiles;
        // Whether this machine has fans Quorvel can drive (1–8 fans with an RPM reading and target).
        bool eligible = false;
        // Why hardware may not be controlled from where this copy runs; none when it may.
        std::optional<QString> locationFailure;
        // The other fan programs running now; called off the main thread.
        std::function<QStringList()> detectOtherFanApps;
    };

    explicit FanControlController(Dependencies dependencies, QObject* parent = nullptr);
    ~FanControlController() override;

    const std::optional<FanReply>& reply() const { return m_reply; }
    const QString& status() const { return m_status; }
    bool busy() const { return m_busy; }
    std::optional<Operation> pendingOperation() const { return m_pendingOperation; }
    bool loadingInitialState() const { return m_loadingInitialState; }
    bool enabled() const { return m_enabled; }
    ServiceStatus serviceStatus() const { return m_serviceStatus; }
    const std::optional<FanProfileLibrary>& library() const { return m_library; }
    const std::optional<QString>& profileError() const { return m_profileError; }
    const QStringList& otherFanApps() const { return m_otherFanApps; }
    bool eligible() const { return m_eligible; }
    const std::optional<QString>& locationFailure() const { return m_locationFailure; }
    const std::optional<QUuid>& lease() const { return m_lease; }

    bool isRunning() const;
    bool holdsLease() const;
    std::map<qint64, FanLimits> fanLimits() const;
    bool canApplySpeed() const;
    bool canStart(const FanProfile& profile) const;
    bool canEditProfiles() const;
    QString statusTitle() const;
    ModuleRuntimeState runtimeState() const;

    // Written by the application model when the user switches the module; off disconnects.
    void setEnabled(bool enabled);
    // Sends one request. `replacing` (quick controls only) lets a start replace this application's
    // running profile: a stop goes first. `done` runs when the request ended or was refused.
    void perform(Operation operation, std::optional<FanProfile> profile = std::nullopt, bool replacing = false,
                 std::function<void()> done = {});
    void installService();
    void removeService(std::function<void()> done = {});
    void disconnect();
    void loadProfiles();
    bool saveProfile(const FanProfile& profile);
    void deleteProfile(const QUuid& id);

Q_SIGNALS:
    // Any published state changed.
    void changed();
    // The module's run state may have changed.
    void stateChanged();

private:
    bool startAllowed(const std::optional<FanProfile>& profile, bool replacing) const;
    void runRequest(quint64 generation, bool replacing, Operation operation, std::optional<FanProfile> profile,
                    std::function<void()> done);
    void exchange(Operation operation, std::optional<FanProfile> profile, std::function<void()> done);
    void accept(const FanReply& reply);
    void armHeartbeat();
    void refreshOtherFanApps();
    void setOtherFanApps(const QStringList& names);
    bool persistLibrary(qint64 version, const QList<FanProfile>& profiles);
    void afterInFlight(std::function<void()> work);
    void setStatus(const QString& status);

    Dependencies m_dependencies;
    std::optional<FanReply> m_reply;
    QString m_status;
    bool m_busy = false;
    std::optional<Operation> m_pendingOperation;
    bool m_loadingInitialState = false;
    bool m_enabled = false;
    ServiceStatus m_serviceStatus = ServiceStatus::notRegistered;
    std::optional<FanProfileLibrary> m_library;
    std::optional<QString> m_profileError;
    QStringList m_otherFanApps;
    bool m_eligible;
    std::optional<QString> m_locationFailure;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_heartbeat;
    quint64 m_generation = 0;
    std::optional<quint64> m_inFlight;
    quint64 m_nextTask = 1;
    std::vector<std::function<void()>> m_waitingForInFlight;
    std::optional<QUuid> m_lease;
};

} // namespace talvorn
