#pragma once

#include "TALVORN/power/rules/KeepAwakeTriggerMonitoring.h"
#include "platform/instances/RunningApplications.h"

#include <QObject>
#include <QUrl>
#include <memory>

namespace talvorn {

class AwakeSystemSampling;
struct BatterySnapshot;

namespace platform {
class ContinuousClock;
} // namespace platform

// Watches what the enabled rules test and tells the rule controller when something may have changed:
// applications launched, quit or came forward, the displays changed, a volume was mounted, the time
// zone changed, or a new system sample arrived (every 10 seconds on the continuous clock while a rule
// tests a sampled condition). It reads only what the rules need.
//
// Main thread only. The sampler works on its own executor; a sample that arrives after a stop, a
// restart or a suspension is dropped.
class KeepAwakeTriggerMonitor final : public QObject, public KeepAwakeTriggerMonitoring {
    Q_OBJECT

public:
    static constexpr int samplingSeconds = 10;
    static constexpr double sampleLifetime = 30;

    // What the displays show now.
    struct Displays {
        bool hasExternalDisplay = false;
        bool isMirroring = false;
    };

    struct Dependencies {
        // All must outlive the monitor.
        AwakeSystemSampling& sampler;
        platform::ContinuousClock& clock;
        // The session's running applications in its order, and the frontmost one; none when unknown.
        std::function<QList<platform::RunningApplication>()> runningApplications;
        std::function<std::optional<platform::RunningApplication>()> frontmost;
        std::function<Displays()> displays;
        // A battery reading no older than the given seconds.
        std::function<BatterySnapshot(double maxAge)> battery;
        // The desktop entry of an application identifier; none when it has none.
        std::function<std::optional<QUrl>(const QString& identifier)> desktopEntry;
        // This process.
        qint64 ownPid = 0;
    };

    explicit KeepAwakeTriggerMonitor(Dependencies dependencies, QObject* parent = nullptr);
    ~KeepAwakeTriggerMonitor() override;

    void setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)> handler) override;
    const std::set<AwakePredicateKind>& kinds() const override { return m_kinds; }
    void setKinds(const std::set<AwakePredicateKind>& kinds) override { m_kinds = kinds; }
    bool start(bool readsApplications, bool readsDisplays) override;
    void stop() override;
    void setSuspended(bool suspended) override;
    KeepAwakeTriggerContext context() const override;

    bool isRunning() const { return m_isRunning; }
    bool isSampling() const { return m_sampling; }

    // Reports from the session, delivered while the monitor watches them.
    void applicationsChanged();
    void displaysChanged();
    void timeZoneChanged();
    void volumesChanged();

    // The running regular applications, as rule targets with their process identity.
    QList<KeepAwakeTriggerContext::Application> runningApplications() const;
    std::optional<KeepAwakeTriggerContext::Application> application(const platform::RunningApplication& running) const;

signals:
    // The session reported applications launched, quit or activated; sent whether or not the monitor
    // watches, for views that list the running applications.
    void applicationsReported();

private:
    void startSampling();
    void cancelSampling();
    void takeSample(quint64 generation);
    void deliver(KeepAwakeTriggerMonitorEvent event);
    double uptime() const;

    Dependencies m_dependencies;
    std::function<void(KeepAwakeTriggerMonitorEvent)> m_onEvent;
    bool m_readsApplications = false;
    bool m_readsDisplays = false;
    std::set<AwakePredicateKind> m_kinds;
    AwakeSystemSnapshot m_system;
    bool m_isRunning = false;
    bool m_sampling = false;
    quint64 m_samplingGeneration = 0;
    std::shared_ptr<void> m_samplingWait;
};

} // namespace talvorn
