#include "TALVORN/devices/audio/AudioDeviceController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace talvorn {

namespace {

const QString cancelledLine = QStringLiteral(
    "Remaining route changes cancelled. Any change already accepted by the sound server remains in effect.");

QString roleTitle(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? QStringLiteral("Input") : QStringLiteral("Output");
}

} // namespace

AudioDeviceController::AudioDeviceController(std::shared_ptr<AudioDeviceOperating> engine,
                                             std::shared_ptr<MicrophoneMuteOperating> microphoneEngine,
                                             std::shared_ptr<AudioDeviceMonitor> monitor, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_monitor(std::move(monitor)) {
    if (microphoneEngine)
        m_microphone = std::make_unique<MicrophoneMuteController>(std::move(microphoneEngine));
}

void AudioDeviceController::setSnapshot(std::optional<AudioDeviceSnapshot> snapshot) {
    m_snapshot = std::move(snapshot);
    if (m_microphone)
        m_microphone->observeInput(m_snapshot ? m_snapshot->defaultInput : std::nullopt);
}

AudioDeviceController::~AudioDeviceController() {
    m_stop.request_stop();
}

void AudioDeviceController::startMonitoring() {
    if (!m_monitor || m_monitoring || m_watchStarting)
        return;
    m_watchStarting = true;
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    platform::AudioSystem::DeviceWatchHandlers handlers;
    handlers.context = this;
    handlers.changed = [self, lifecycle](bool topology) {
        if (self && self->m_enabled && self->m_lifecycle == lifecycle)
            self->noteDeviceChange(topology);
    };
    handlers.ended = [self, lifecycle](const platform::PlatformError& error) {
        if (!self || self->m_lifecycle != lifecycle)
            return;
        self->m_watch.reset();
        self->m_monitoring = false;
        self->m_monitoringIssue = error.message + QStringLiteral(" Refresh manually; connection rules are unavailable.");
        self->publish();
    };
    m_monitor->start(std::move(handlers))
        .then(qApp, [self, lifecycle](std::expected<AudioDeviceMonitor::Watch, AudioDeviceError> watch) {
            if (!self)
                return;
            self->m_watchStarting = false;
            // A watch for a period that ended is dropped here, which stops it.
            if (self->m_lifecycle != lifecycle || !self->m_enabled)
                return;
            if (watch) {
                self->m_watch = std::move(*watch);
                self->m_monitoring = true;
                self->m_monitoringIssue.reset();
            } else {
                self->m_monitoringIssue =
                    watch.error().errorDescription() + QStringLiteral(" Refresh manually; connection rules are unavailable.");
            }
            self->publish();
        });
}

void AudioDeviceController::stopMonitoring() {
    m_watch.reset();
    m_monitoring = false;
    m_monitoringIssue.reset();
}

void AudioDeviceController::noteDeviceChange(bool) {
    m_pendingRefresh = true;
    // The window counts from the first change: later ones in it don't move it.
    if (m_settling)
        return;
    m_settling = true;
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    QTimer::singleShot(settleMilliseconds, this, [self, lifecycle] {
        if (!self || self->m_lifecycle != lifecycle)
            return;
        self->m_settling = false;
        if (self->m_pendingRefresh && !self->m_busy && self->m_enabled) {
            self->m_pendingRefresh = false;
            self->beginRead();
        }
    });
}

ModuleRuntimeState AudioDeviceController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_busy)
        return ModuleRuntimeState::active;
    if (m_failed)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

void AudioDeviceController::publish() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

void AudioDeviceController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    ++m_lifecycle;
    if (m_microphone)
        m_microphone->setEnabled(enabled);
    m_settling = false;
    if (!enabled) {
        stopMonitoring();
        cancel();
        setSnapshot(std::nullopt);
        m_message.reset();
        m_actionMessage.reset();
        m_failed = false;
    } else if (m_busy) {
        startMonitoring();
        m_pendingRefresh = true;
    } else {
        startMonitoring();
        beginRead();
    }
    publish();
}

void AudioDeviceController::refreshNow() {
    if (!m_enabled)
        return;
    // A watch that was lost is tried again with the read.
    startMonitoring();
    if (m_busy) {
        m_pendingRefresh = true;
        return;
    }
    m_actionMessage.reset();
    beginRead();
}

void AudioDeviceController::cancel() {
    m_pendingRefresh = false;
    if (!m_busy)
        return;
    m_cancelling = true;
    m_stop.request_stop();
    publish();
}

bool AudioDeviceController::beginOperation() {
    if (!m_enabled || m_busy)
        return false;
    m_busy = true;
    m_cancelling = false;
    m_stop = std::stop_source();
    return true;
}

void AudioDeviceController::endOperation(bool runPending) {
    m_busy = false;
    m_cancelling = false;
    publish();
    if (runPending && m_pendingRefresh && m_enabled) {
        m_pendingRefresh = false;
        beginRead();
    }
}

void AudioDeviceController::beginRead() {
    if (!beginOperation())
        return;
    m_message = QStringLiteral("Reading audio devices…");
    publish();
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    // Continued on the application, not on this object: a controller that goes first is checked below.
    m_engine->snapshot(m_stop.get_token())
        .then(qApp, [self, lifecycle](std::expected<AudioDeviceSnapshot, AudioDeviceError> read) {
            if (!self)
                return;
            if (lifecycle == self->m_lifecycle) {
                if (!read && read.error().kind == AudioDeviceError::Kind::cancelled) {
                    self->m_failed = false;
                    self->m_message = QStringLiteral("Refresh cancelled.");
                } else if (!read) {
                    self->m_failed = true;
                    self->m_message = read.error().errorDescription();
                } else if (self->m_enabled) {
                    self->m_failed = false;
                    self->setSnapshot(std::move(*read));
                    self->m_message.reset();
                }
            }
            self->endOperation(true);
        });
}

bool AudioDeviceController::canMakeDefault(const AudioDeviceRecord& device, AudioDeviceRole role) const {
    if (!m_enabled || m_busy || !m_snapshot)
        return false;
    const std::optional<AudioRouteIdentity> current = m_snapshot->defaultOf(role);
    if (!current || !m_snapshot->canChange(role) || !device.canServe(role))
        return false;
    const std::optional<AudioDeviceRecord> listed = m_snapshot->device(device.uid);
    if (!listed || listed->objectID != device.objectID)
        return false;
    return current->objectID != device.objectID || current->uid != device.uid;
}

void AudioDeviceController::applyPreferencesForConnected(const QList<RouteRequest>& requests, bool automatic) {
    if (!m_snapshot || !beginOperation())
        return;
    QList<PendingRoute> routes;
    for (const RouteRequest& request : requests) {
        if (const std::optional<AudioRouteIdentity> expected = m_snapshot->defaultOf(request.role))
            routes.push_back({request, *expected});
    }
    m_actionMessage.reset();
    m_message = automatic ? QStringLiteral("Applying preferences for a newly connected device…")
                          : QStringLiteral("Changing the default audio device…");
    publish();
    runRoutes(std::move(routes), 0, {}, false);
}

void AudioDeviceController::runRoutes(QList<PendingRoute> routes, qsizetype next, QStringList lines, bool failure) {
    if (next >= routes.size() || m_stop.stop_requested()) {
        if (next < routes.size())
            lines << cancelledLine;
        m_failed = failure;
        m_message = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(QLatin1Char('\n')));
        endOperation(true);
        return;
    }
    const PendingRoute route = routes[next];
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    m_engine->setDefault(route.request.device, route.request.role, route.expected, m_stop.get_token())
        .then(qApp, [self, routes = std::move(routes), next, lines, failure, lifecycle,
                     role = route.request.role](std::expected<AudioRouteResult, AudioDeviceError> result) mutable {
            if (!self)
                return;
            if (lifecycle != self->m_lifecycle) {
                self->endOperation(true);
                return;
            }
            if (!result && result.error().kind == AudioDeviceError::Kind::cancelled) {
                lines << cancelledLine;
                self->m_failed = failure;
                self->m_message = lines.join(QLatin1Char('\n'));
                self->endOperation(true);
                return;
            }
            if (!result) {
                lines << roleTitle(role) + QStringLiteral(": ") + result.error().errorDescription();
                failure = true;
            } else {
                self->setSnapshot(result->snapshot);
                if (result->confirmed()) {
                    lines << QStringLiteral("Default %1 confirmed: %2.").arg(audioRoleText(role), result->name);
                } else {
                    lines << QStringLiteral("The sound server accepted the %1 request for %2, but the route could "
                                            "not be confirmed. Refresh to check the current device.")
                                 .arg(audioRoleText(role), result->name);
                    failure = true;
                }
            }
            self->runRoutes(std::move(routes), next + 1, std::move(lines), failure);
        });
}

} // namespace talvorn
