/*
 * Collects the state that rule triggers are matched against and signals the owner when it may have
 * changed. Session reports pass straight through deliver if the monitor runs and, except for time
 * zone changes, if the rules need them. Sampled conditions come from a repeating chain: takeSample
 * asks the sampler, stores the answer in m_system, delivers an event and waits for the next round.
 * m_samplingGeneration ties that chain together, and raising it makes outstanding callbacks of the
 * old chain return without effect. Events carry no data, so the owner calls context() to read the
 * current values.
 */
#include "TALVORN/power/rules/KeepAwakeTriggerMonitor.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/power/awakerules/AwakeSystemSampling.h"
#include "platform/power/ContinuousClock.h"
#include "shared/BatterySnapshot.h"

#include <QFileInfo>
#include <QFuture>
#include <QCoreApplication>
#include <QPointer>
#include <chrono>

namespace talvorn {
namespace {

// Names the kinds answered by the system sampler. A kind left out is never requested in takeSample
// and does not start sampling; battery, application and display values are read directly in
// context() instead.
bool isSampled(AwakePredicateKind kind) {
    using K = AwakePredicateKind;
    switch (kind) {
    case K::mountedVolume:
    case K::networkInterface:
    case K::ipAddress:
    case K::usbDevice:
    case K::bluetoothDevice:
    case K::audioOutput:
    case K::cpuAbove:
    case K::idleAtLeast:
        return true;
    default:
        return false;
    }
}

} // namespace

KeepAwakeTriggerMonitor::KeepAwakeTriggerMonitor(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)) {}

KeepAwakeTriggerMonitor::~KeepAwakeTriggerMonitor() {
    // The handler goes first, so nothing can call back into the owner while the monitor is being
    // torn down.
    m_onEvent = {};
    stop();
}

void KeepAwakeTriggerMonitor::setOnEvent(std::function<void(KeepAwakeTriggerMonitorEvent)> handler) {
    m_onEvent = std::move(handler);
}

bool KeepAwakeTriggerMonitor::start(bool readsApplications, bool readsDisplays) {
    // stop() clears the sample, so it is carried across the restart. Without this, sampled
    // conditions would be unknown after a restart until the next sample arrived. The age check in
    // context() still applies to it.
    const AwakeSystemSnapshot kept = m_system;
    stop();
    m_system = kept;
    m_readsApplications = readsApplications;
    m_readsDisplays = readsDisplays;
    m_isRunning = true;
    startSampling();
    return true;
}

void KeepAwakeTriggerMonitor::stop() {
    m_readsApplications = false;
    m_readsDisplays = false;
    m_isRunning = false;
    cancelSampling();
    m_system = AwakeSystemSnapshot{};
}

// m_isRunning is left alone, so waking resumes sampling only if the monitor was running before.
void KeepAwakeTriggerMonitor::setSuspended(bool suspended) {
    cancelSampling();
    // Samples taken before sleep are never used after wake.
    m_system = AwakeSystemSnapshot{};
    if (!suspended && m_isRunning)
        startSampling();
}

void KeepAwakeTriggerMonitor::cancelSampling() {
    // Covers both a sample still being taken and a wait about to fire, since each compares its own
    // generation with this one.
    ++m_samplingGeneration;
    m_sampling = false;
    m_samplingWait.reset();
}

void KeepAwakeTriggerMonitor::startSampling() {
    cancelSampling();
    // Without a sampled kind no chain is started, and m_sampling stays false.
    if (std::none_of(m_kinds.begin(), m_kinds.end(), isSampled))
        return;
    m_sampling = true;
    takeSample(m_samplingGeneration);
}

void KeepAwakeTriggerMonitor::takeSample(quint64 generation) {
    QPointer<KeepAwakeTriggerMonitor> self(this);
    std::set<AwakePredicateKind> sampled;
    for (const AwakePredicateKind kind : m_kinds) {
        if (isSampled(kind))
            sampled.insert(kind);
    }
    // A sample that comes back after a stop, restart or suspension finds a newer generation and is dropped.
    // One that is there at once still comes after `start` returned: its owner counts the monitoring as
    // started, and an edited rule as seeded, only after that.
    const QFuture<AwakeSystemSnapshot> sampling = m_dependencies.sampler.sample(sampled, {});
    thenQueued(sampling, qApp, [self, generation](AwakeSystemSnapshot sample) {
        // The callback is bound to the application object and not to the monitor, so it can run
        // after the monitor is gone; self has to be tested first.
        if (!self || !self->m_isRunning || self->m_samplingGeneration != generation)
            return;
        self->m_system = sample;
        self->deliver(KeepAwakeTriggerMonitorEvent::changed);
        // The handler may have stopped or restarted the monitor during deliver. A restart has its
        // own chain, and going on here would leave two running.
        if (self->m_samplingGeneration != generation)
            return;
        auto& clock = self->m_dependencies.clock;
        // The interval counts from the arrival of a sample, not from its request: if sampling
        // takes 2 seconds, requests are about 12 seconds apart.
        self->m_samplingWait = clock.wakeAt(clock.continuousNow() + std::chrono::seconds(samplingSeconds), [self, generation] {
            if (!self || self->m_samplingGeneration != generation)
                return;
            // This code runs inside the wait's own callback, so the wait must not be destroyed
            // here. It is moved into a queued call and released after the callback has returned.
            QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_samplingWait, nullptr)] {},
                                      Qt::QueuedConnection);
            self->takeSample(generation);
        });
    });
}

void KeepAwakeTriggerMonitor::deliver(KeepAwakeTriggerMonitorEvent event) {
    if (m_onEvent)
        m_onEvent(event);
}

void KeepAwakeTriggerMonitor::applicationsChanged() {
    if (m_isRunning && m_readsApplications)
        deliver(KeepAwakeTriggerMonitorEvent::changed);
    emit applicationsReported();
}

void KeepAwakeTriggerMonitor::displaysChanged() {
    if (m_isRunning && m_readsDisplays)
        deliver(KeepAwakeTriggerMonitorEvent::changed);
}

void KeepAwakeTriggerMonitor::timeZoneChanged() {
    if (m_isRunning)
        deliver(KeepAwakeTriggerMonitorEvent::timeZoneChanged);
}

void KeepAwakeTriggerMonitor::volumesChanged() {
    if (m_isRunning && m_kinds.contains(AwakePredicateKind::mountedVolume))
        deliver(KeepAwakeTriggerMonitorEvent::changed);
}

double KeepAwakeTriggerMonitor::uptime() const {
    return std::chrono::duration<double>(m_dependencies.clock.continuousNow()).count();
}

// Returns nothing for a process that cannot be a rule target, this process included. The launch
// date is required because it forms the identity together with the pid, which the system can
// reuse.
std::optional<KeepAwakeTriggerContext::Application>
KeepAwakeTriggerMonitor::application(const platform::RunningApplication& running) const {
    if (running.terminated || running.pid == m_dependencies.ownPid || running.identifier.isEmpty() ||
        !running.launchDate)
        return std::nullopt;
    // A regular application is one with a desktop entry shown in menus; background programs have none.
    const auto entry = m_dependencies.desktopEntry ? m_dependencies.desktopEntry(running.identifier) : std::nullopt;
    if (!entry)
        return std::nullopt;
    // Without a reported name the entry's file name is used minus its last suffix, so
    // "org.example.App.desktop" gives "org.example.App".
    const QString name =
        !running.name.isEmpty() ? running.name : QFileInfo(entry->toLocalFile()).completeBaseName();
    KeepAwakeRuleApplication target{running.identifier, *entry, name};
    if (!target.isValid())
        return std::nullopt;
    return KeepAwakeTriggerContext::Application{target, {qint32(running.pid), *running.launchDate}};
}

QList<KeepAwakeTriggerContext::Application> KeepAwakeTriggerMonitor::runningApplications() const {
    QList<KeepAwakeTriggerContext::Application> list;
    if (!m_dependencies.runningApplications)
        return list;
    for (const platform::RunningApplication& running : m_dependencies.runningApplications()) {
        if (auto described = application(running))
            list.append(*described);
    }
    return list;
}

// Reads only what start() and setKinds() asked for. Everything else keeps the context's default
// value.
KeepAwakeTriggerContext KeepAwakeTriggerMonitor::context() const {
    KeepAwakeTriggerContext context;
    if (m_readsApplications) {
        context.applications = runningApplications();
        if (m_dependencies.frontmost) {
            if (const auto front = m_dependencies.frontmost(); front && !front->identifier.isEmpty())
                context.frontmostBundleID = front->identifier;
        }
    }
    if (m_readsDisplays && m_dependencies.displays) {
        const Displays displays = m_dependencies.displays();
        context.hasExternalDisplay = displays.hasExternalDisplay;
        context.isMirroring = displays.isMirroring;
    }
    using K = AwakePredicateKind;
    if ((m_kinds.contains(K::batteryAtLeast) || m_kinds.contains(K::batteryCharging)) && m_dependencies.battery) {
        const BatterySnapshot battery = m_dependencies.battery(1);
        context.batteryPercentage = battery.percentage;
        context.batteryCharging = battery.isCharging;
    }
    if (m_system.uptime) {
        // Both times are seconds on the continuous clock. A sample taken at 100 is used at 125
        // (age 25) but left out at 131 (age 31), and a negative age is refused too. The limit of
        // 30 spans three sampling intervals, so a late sample does not blank the conditions at
        // once.
        const double age = uptime() - *m_system.uptime;
        if (age >= 0 && age <= sampleLifetime)
            context.system = m_system;
    }
    return context;
}

} // namespace talvorn
