/*
 * Keeps the current picture of the sound devices, changes the default ones and stores the user's
 * preferred devices. A device change heard by the watch goes through noteDeviceChange and a short
 * settling time to refresh and beginRead, whose answer becomes the snapshot and may lead to
 * runRoutes. Reads and route changes share m_busy, so one runs at a time and a refresh asked for
 * meanwhile waits in m_pendingRefresh. m_lifecycle grows with each switch on or off, which lets
 * late answers be recognised and ignored. Listeners are told through publish.
 */
#include "TALVORN/devices/audio/AudioDeviceController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace talvorn {

namespace {

const QString cancelledLine = QStringLiteral(
    "Remaining route changes cancelled. Any change already accepted by the sound server remains in effect.");

// Asked again every 20 ms until the last operation (a hold's restore, a few server round trips) ended.
void waitForQuit(QPointer<AudioDeviceController> self, std::function<void()> done,
                 std::chrono::steady_clock::time_point deadline) {
    const bool working = self && (self->isBusy() || (self->microphone() && self->microphone()->isBusy()));
    // A controller that is gone counts as finished, so `done` is called in that case too, as it is
    // at the deadline. With nothing under way it runs at once, inside the first call.
    if (!working || std::chrono::steady_clock::now() >= deadline)
        return done();
    // The timer belongs to the application, so the wait goes on if the controller is destroyed.
    // `done` is moved from one round to the next and called once.
    QTimer::singleShot(20, qApp, [self, done = std::move(done), deadline]() mutable {
        waitForQuit(self, std::move(done), deadline);
    });
}

QString roleTitle(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? QStringLiteral("Input") : QStringLiteral("Output");
}

} // namespace

// What holds meanwhile comes last, as it did when the watch stayed lost.
const QString AudioDeviceController::rewatchNote =
    QStringLiteral(" TALVORN tries again by itself until the sound server answers. Refresh manually; connection "
                   "rules are unavailable.");

const QString AudioDeviceController::preferencesUnreadable = QStringLiteral(
    "Saved audio preferences could not be read. Connection rules are off; review and save your preferences.");
const QString AudioDeviceController::preferencesNotSaved =
    QStringLiteral("Audio preferences could not be saved or validated. Review your choices and try again.");

// Loads the preferences but neither watches nor reads; setEnabled starts both. Without a
// microphone engine m_microphone stays null, which the other methods have to check for.
AudioDeviceController::AudioDeviceController(std::shared_ptr<AudioDeviceOperating> engine,
                                             std::shared_ptr<MicrophoneMuteOperating> microphoneEngine,
                                             std::shared_ptr<AudioDeviceMonitor> monitor, platform::Defaults* defaults,
                                             std::unique_ptr<GlobalShortcutRegistering> microphoneShortcuts,
                                             std::chrono::milliseconds holdDuration, QObject* parent)
    : AudioDeviceFollowing(parent)
    , m_engine(std::move(engine))
    , m_monitor(std::move(monitor))
    , m_rewatch([this] {
        // A retry can come due after sound was turned off or while the application quits, and must
        // not open a watch then.
        if (m_enabled && !m_terminating)
            startMonitoring();
    })
    , m_defaults(defaults) {
    if (microphoneEngine) {
        m_microphone = std::make_unique<MicrophoneMuteController>(std::move(microphoneEngine), defaults,
                                                                  std::move(microphoneShortcuts), holdDuration);
        connect(m_microphone.get(), &MicrophoneMuteController::changed, this, &AudioDeviceFollowing::microphoneChanged);
    }
    loadPreferences();
}

// No store or no stored value leaves the defaults without any message. A value of another type, or
// one that does not parse, also leaves the defaults but sets the issue text.
void AudioDeviceController::loadPreferences() {
    if (!m_defaults)
        return;
    const std::optional<QVariant> stored = m_defaults->value(AudioDevicePreferences::key);
    if (!stored)
        return;
    // Unusable data stays where it is until the user saves: reading never rewrites it.
    std::optional<AudioDevicePreferences> read;
    if (stored->typeId() == QMetaType::QByteArray)
        read = AudioDevicePreferences::fromJson(stored->toByteArray());
    if (read)
        m_preferences = std::move(*read);
    else
        m_preferencesIssue = preferencesUnreadable;
}

// Every change of the snapshot goes through here, so the microphone controller follows the default
// input. Clearing the snapshot tells it there is none.
void AudioDeviceController::setSnapshot(std::optional<AudioDeviceSnapshot> snapshot) {
    m_snapshot = std::move(snapshot);
    if (m_microphone)
        m_microphone->observeInput(m_snapshot ? m_snapshot->defaultInput : std::nullopt);
}

// The running operation is asked to stop but not waited for. Its continuation holds a QPointer and
// does nothing once this object is gone.
AudioDeviceController::~AudioDeviceController() {
    m_stop.request_stop();
}

void AudioDeviceController::startMonitoring() {
    // Several paths call this, among them a retry, a manual refresh and a cancelled quit. The flag
    // for a start under way keeps them from opening a second watch before the first has answered.
    if (!m_monitor || m_monitoring || m_watchStarting)
        return;
    m_watchStarting = true;
    QPointer<AudioDeviceController> self(this);
    // The handlers and the answer keep the number of the period they belong to. One that arrives
    // after sound was turned off, or off and on again, no longer matches and is ignored.
    const quint64 lifecycle = m_lifecycle;
    platform::AudioSystem::DeviceWatchHandlers handlers;
    handlers.context = this;
    handlers.changed = [self, lifecycle](bool topology) {
        if (self && self->m_enabled && self->m_lifecycle == lifecycle)
            self->noteDeviceChange(topology);
    };
    handlers.inputChanged = [self, lifecycle] {
        if (self && self->m_enabled && self->m_lifecycle == lifecycle && self->m_microphone)
            self->m_microphone->inputMuteChanged();
    };
    handlers.ended = [self, lifecycle](const platform::PlatformError& error) {
        if (self && self->m_lifecycle == lifecycle)
            self->watchLost(error.message);
    };
    thenQueued(
        m_monitor->start(std::move(handlers)), qApp,
        [self, lifecycle](QFuture<std::expected<AudioDeviceMonitor::Watch, AudioDeviceError>> started) {
            if (!self)
                return;
            // Cleared before the early returns below; left set, it would block every later start.
            self->m_watchStarting = false;
            // A future that was cancelled holds no result, and taking one from it would be
            // invalid.
            if (started.resultCount() == 0)
                return;
            // Taken out of the ended work, not copied: the watch must stop when this controller lets go
            // of it, not when the pool gets round to dropping its own copy of the answer.
            std::expected<AudioDeviceMonitor::Watch, AudioDeviceError> watch = started.takeResult();
            // A watch for a period that ended is dropped here, which stops it.
            if (self->m_lifecycle != lifecycle || !self->m_enabled)
                return;
            if (!watch) {
                // A watch that could not be opened is handled like one that broke later, including
                // the retry.
                self->watchLost(watch.error().errorDescription());
                return;
            }
            self->m_watch = std::move(*watch);
            self->m_monitoring = true;
            self->m_monitoringIssue.reset();
            // Back after a loss: what the server has now (new object ids, a default it chose while we
            // did not hear) is read as a device-list change against the read from before, so a
            // preferred device that came meanwhile is switched to and the microphone finds its input.
            if (self->m_rewatch.opened()) {
                if (self->m_microphone)
                    self->m_microphone->soundServerReturned();
                emit self->soundServerReturned();
                self->noteDeviceChange(true);
            }
            self->publish();
        });
}

// Used for a watch that ended and for one that did not start. The last snapshot is kept, so the
// devices stay listed while the retries go on.
void AudioDeviceController::watchLost(const QString& why) {
    const QString issue = why + rewatchNote;
    // A try that failed as the last one did changes nothing the pages show.
    const bool told = !m_monitoring && m_monitoringIssue == issue;
    // The comparison above has to come before these lines, which overwrite the two fields it looks
    // at.
    m_watch.reset();
    m_monitoring = false;
    m_monitoringIssue = issue;
    if (m_microphone)
        m_microphone->soundServerLost();
    if (m_enabled && !m_terminating && m_monitor)
        m_rewatch.lost();
    if (!told)
        publish();
}

// The retry is stopped as well, so a wanted stop is not undone by it. The issue text goes too,
// since no watch is expected now.
void AudioDeviceController::stopMonitoring() {
    m_rewatch.stop();
    m_watch.reset();
    m_monitoring = false;
    m_monitoringIssue.reset();
}

// Gathers a burst of changes into one read. If three list changes arrive within the settling time,
// one read follows, compared with the snapshot from before the first of them.
void AudioDeviceController::noteDeviceChange(bool topology) {
    m_pendingRefresh = true;
    // Later list changes before the read keep the first baseline.
    if (topology && !m_pendingTopology) {
        m_topologyBaseline = m_snapshot;
        m_pendingTopology = true;
    }
    // The window counts from the first change: later ones in it don't move it.
    if (m_settling)
        return;
    m_settling = true;
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    QTimer::singleShot(settleMilliseconds, this, [self, lifecycle] {
        if (!self || self->m_lifecycle != lifecycle)
            return;
        // Cleared before the read starts, so a change heard during the read opens a new settling
        // time. If an operation is running, refresh returns with the request still pending, and
        // the end of that operation picks it up.
        self->m_settling = false;
        self->refresh();
    });
}

// Does nothing unless a read was asked for, so callers may try it after any operation. While busy
// it leaves the request and the baseline untouched for a later call.
void AudioDeviceController::refresh() {
    if (!m_enabled || m_busy || m_terminating || !m_pendingRefresh)
        return;
    // Baseline and flag are taken out together, so the next list change records a baseline of its
    // own.
    std::optional<AudioDeviceSnapshot> baseline = std::exchange(m_topologyBaseline, std::nullopt);
    const bool topology = std::exchange(m_pendingTopology, false);
    m_pendingRefresh = false;
    beginRead(std::move(baseline), topology);
}

// The order matters: a failure left by the last operation is hidden while a new one runs, and
// being off hides both.
ModuleRuntimeState AudioDeviceController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_busy)
        return ModuleRuntimeState::active;
    if (m_failed)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

const QString AudioDeviceController::noMicrophone = QStringLiteral("No microphone is connected.");

AudioDeviceController::Availability AudioDeviceController::availability() const {
    if (!m_enabled)
        return Availability::off;
    // An existing snapshot counts as ready even during another read, so the page does not fall
    // back to "reading" at each refresh.
    if (m_snapshot)
        return Availability::ready;
    // Without a read, only work under way or about to start is "reading": a read that failed or was
    // cancelled waits for the user, and must not look as if it still runs.
    if (m_busy || m_pendingRefresh || m_settling)
        return Availability::reading;
    return Availability::unavailable;
}

// Device trouble is answered first. Past the switch a snapshot is known to exist, so the code
// below may use it without a check.
AudioDeviceController::MicrophoneAvailability AudioDeviceController::microphoneAvailability() const {
    switch (availability()) {
    case Availability::off:
        return MicrophoneAvailability::off;
    case Availability::reading:
        return MicrophoneAvailability::reading;
    case Availability::unavailable:
        return MicrophoneAvailability::unavailable;
    case Availability::ready:
        break;
    }
    if (!m_microphone)
        return MicrophoneAvailability::unavailable;
    const std::optional<MicrophoneMuteState>& state = m_microphone->state();
    if (!state) {
        // An object id of 0 means there is no input device. Waiting makes sense just when there is
        // one and the microphone controller is still at work on it.
        const std::optional<AudioRouteIdentity> input = m_snapshot->defaultOf(AudioDeviceRole::input);
        const bool hasInput = input && input->objectID != 0;
        return hasInput && m_microphone->isBusy() ? MicrophoneAvailability::reading
                                                  : MicrophoneAvailability::unavailable;
    }
    // This asks whether the mute state is known, not whether it is on. An unknown state ends here,
    // which makes the dereference below valid.
    if (!state->muted || !state->writable)
        return MicrophoneAvailability::cannotMute;
    return *state->muted ? MicrophoneAvailability::muted : MicrophoneAvailability::on;
}

// Goes from the widest cause to the narrowest. For devices an empty text means nothing is wrong,
// but for the microphone some text is returned even when it works, so ask after
// microphoneAvailability has reported trouble.
QString AudioDeviceController::unavailableReason(bool microphone) const {
    if (!m_enabled)
        return QStringLiteral("Sound is turned off.");
    if (!m_snapshot) {
        if (m_failed && m_message)
            return *m_message;
        return QStringLiteral("Sound devices could not be read. Refresh to try again.");
    }
    if (!microphone)
        return {};
    if (!m_microphone)
        return QStringLiteral("Microphone mute isn't available here.");
    const std::optional<AudioRouteIdentity> input = m_snapshot->defaultOf(AudioDeviceRole::input);
    if (!input || input->objectID == 0)
        return noMicrophone;
    return m_microphone->issue().value_or(QStringLiteral("The microphone could not be read."));
}

// Listeners run inside this call and may call back into the controller, so the state has to be
// complete beforehand.
void AudioDeviceController::publish() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

void AudioDeviceController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // From here on, answers, handlers and timers of the earlier period no longer match.
    ++m_lifecycle;
    if (m_microphone)
        m_microphone->setEnabled(enabled);
    // The settling timer of the old period returns before it clears this flag. Left set, it would
    // keep noteDeviceChange from ever starting another timer.
    m_settling = false;
    m_pendingTopology = false;
    m_topologyBaseline.reset();
    if (!enabled) {
        stopMonitoring();
        cancel();
        setSnapshot(std::nullopt);
        m_message.reset();
        m_actionMessage.reset();
        m_failed = false;
    } else if (m_busy) {
        startMonitoring();
        // An operation from before the switch has not ended yet, so a read cannot begin. Its end
        // finds this request and starts the read.
        m_pendingRefresh = true;
    } else {
        startMonitoring();
        beginRead();
    }
    publish();
}

// The user's own refresh passes no baseline, so a read started here does not switch devices by
// itself. During an operation it is noted and follows when that ends.
void AudioDeviceController::refreshNow() {
    if (!m_enabled || m_terminating)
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

// A waiting refresh is dropped even when nothing runs. A running operation stays busy until its
// answer arrives, as the stop is just a request.
void AudioDeviceController::cancel() {
    m_pendingRefresh = false;
    if (!m_busy)
        return;
    m_cancelling = true;
    m_stop.request_stop();
    publish();
}

// Work under way is not stopped here; hasPendingWork tells of it and finishForQuit waits for it.
// The terminating flag keeps new operations from beginning.
void AudioDeviceController::prepareForQuit() {
    m_terminating = true;
    m_pendingRefresh = false;
    stopMonitoring();
    if (m_microphone)
        m_microphone->prepareForQuit();
    publish();
}

bool AudioDeviceController::hasPendingWork() const {
    return m_busy || (m_microphone && m_microphone->hasPendingWork());
}

// The limit becomes a fixed point in time here, so the repeated checks do not extend it.
void AudioDeviceController::finishForQuit(std::function<void()> done, std::chrono::milliseconds limit) {
    waitForQuit(QPointer<AudioDeviceController>(this), std::move(done), std::chrono::steady_clock::now() + limit);
}

void AudioDeviceController::resumeAfterQuitCancelled() {
    m_terminating = false;
    if (m_microphone)
        m_microphone->resumeAfterQuitCancelled();
    if (!m_enabled)
        return;
    startMonitoring();
    // The watch was closed for the quit, so changes may have gone unheard; a new read catches up.
    // If an operation is still running, the read follows it.
    m_pendingRefresh = true;
    refresh();
}

// The gate for reads and route changes. A caller that gets true must see to it that endOperation
// runs on every path, or the controller stays busy.
bool AudioDeviceController::beginOperation() {
    if (!m_enabled || m_busy || m_terminating)
        return false;
    m_busy = true;
    m_cancelling = false;
    // A requested stop cannot be taken back, so each operation needs a new source; with the old
    // one it would count as cancelled from the start.
    m_stop = std::stop_source();
    return true;
}

// The busy flag is cleared before the listeners are told, so they see the finished state and may
// begin something new. Pending work is started after that.
void AudioDeviceController::endOperation(bool runPending) {
    m_busy = false;
    m_cancelling = false;
    publish();
    if (runPending)
        refresh();
}

// `topology` says that the read follows a device-list change, and `baseline` is the snapshot from
// before it. Together they decide whether preferred devices are switched to.
void AudioDeviceController::beginRead(std::optional<AudioDeviceSnapshot> baseline, bool topology) {
    if (!beginOperation())
        return;
    m_message = QStringLiteral("Reading audio devices…");
    publish();
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    // Continued on the application, not on this object: a controller that goes first is checked below.
    thenQueued(m_engine->snapshot(m_stop.get_token()), qApp,
               [self, lifecycle, baseline = std::move(baseline),
                topology](std::expected<AudioDeviceSnapshot, AudioDeviceError> read) {
                   if (!self)
                       return;
                   QList<RouteRequest> switches;
                   // An answer from an earlier period is thrown away, but the operation is still
                   // ended below, since m_busy would otherwise stay set.
                   if (lifecycle == self->m_lifecycle) {
                       if (!read && read.error().kind == AudioDeviceError::Kind::cancelled) {
                           self->m_failed = false;
                           self->m_message = QStringLiteral("Refresh cancelled.");
                       } else if (!read) {
                           // The earlier snapshot is kept after a failed read, so the devices last
                           // seen stay available next to the error.
                           self->m_failed = true;
                           self->m_message = read.error().errorDescription();
                       } else if (self->m_enabled) {
                           self->m_failed = false;
                           // Only a read after a device-list change, heard by the watch, switches by itself.
                           if (topology && self->m_monitoring) {
                               for (const auto& [role, device] :
                                    self->m_preferences.switchesForConnected(baseline, *read))
                                   switches.push_back({role, device});
                           }
                           // This moves the snapshot out of the answer, so the switches above have
                           // to be worked out first.
                           self->setSnapshot(std::move(*read));
                           self->m_message.reset();
                       }
                   }
                   // Passes false because the switches for a connected device go ahead of a
                   // waiting refresh. That refresh then runs when the switches are done.
                   self->endOperation(false);
                   // Tested again because a listener told by endOperation may have turned sound
                   // off or begun another operation.
                   if (!switches.isEmpty() && self->m_enabled && !self->m_busy)
                       self->applyPreferencesForConnected(switches, true);
                   else
                       self->refresh();
               });
}

// False as well when the device already is the default, so a true answer means that a change would
// do something.
bool AudioDeviceController::canMakeDefault(const AudioDeviceRecord& device, AudioDeviceRole role) const {
    if (!m_enabled || m_busy || m_terminating || !m_snapshot)
        return false;
    const std::optional<AudioRouteIdentity> current = m_snapshot->defaultOf(role);
    if (!current || !m_snapshot->canChange(role) || !device.canServe(role))
        return false;
    const std::optional<AudioDeviceRecord> listed = m_snapshot->device(device.uid);
    // A device can come back under the same uid with a new object id. A record holding id 40 is
    // refused when the list now shows 52, since it describes an object that is gone.
    if (!listed || listed->objectID != device.objectID)
        return false;
    return current->objectID != device.objectID || current->uid != device.uid;
}

// Each request is paired with the default of its role as it is now, which goes to the engine along
// with the device. A role without a known default is left out; if none remain, runRoutes ends the
// operation at once with no message.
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

// Does nothing when no preferred device is found or when it already is the default.
void AudioDeviceController::usePreferredDevice(AudioDeviceRole role) {
    if (!m_snapshot)
        return;
    const std::optional<AudioDeviceRecord> preferred = m_preferences.preferredDevice(role, *m_snapshot);
    if (preferred && canMakeDefault(*preferred, role))
        applyPreferencesForConnected({{role, *preferred}}, false);
}

void AudioDeviceController::addPreferred(const AudioDeviceRecord& device, AudioDeviceRole role) {
    if (!m_enabled || m_busy || !device.canServe(role) || !m_snapshot)
        return;
    const std::optional<AudioDeviceRecord> listed = m_snapshot->device(device.uid);
    if (!listed || listed->objectID != device.objectID)
        return;
    // The edit is made on a copy, here and in the methods below. If it cannot be saved, the
    // preferences in use stay as they were.
    AudioDevicePreferences changed = m_preferences;
    QList<AudioPreferredDevice>& entries = changed.list(role);
    // A full list or a uid already in it is left as it is, without a message.
    if (entries.size() >= AudioDevicePreferences::maxDevices ||
        std::any_of(entries.cbegin(), entries.cend(), [&](const AudioPreferredDevice& e) { return e.uid == device.uid; }))
        return;
    entries.push_back({device.uid, device.name});
    savePreferences(changed);
}

// Goes by uid alone, so a device that is not connected can be removed, even with sound turned off.
// An unknown uid changes nothing, but the list is saved all the same.
void AudioDeviceController::removePreferred(const QString& uid, AudioDeviceRole role) {
    AudioDevicePreferences changed = m_preferences;
    changed.list(role).removeIf([&](const AudioPreferredDevice& e) { return e.uid == uid; });
    savePreferences(changed);
}

// An offset of -1 moves the device one place forward and 1 one place back. In A, B, C, moving B by
// 1 gives A, C, B; moving C by 1 would lead to place 3, past the end, and is ignored.
void AudioDeviceController::movePreferred(const QString& uid, AudioDeviceRole role, int offset) {
    if (offset != -1 && offset != 1)
        return;
    AudioDevicePreferences changed = m_preferences;
    QList<AudioPreferredDevice>& entries = changed.list(role);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const AudioPreferredDevice& e) { return e.uid == uid; });
    if (found == entries.end())
        return;
    const qsizetype from = found - entries.begin();
    const qsizetype to = from + offset;
    if (to < 0 || to >= entries.size())
        return;
    entries.swapItemsAt(from, to);
    savePreferences(changed);
}

void AudioDeviceController::setAutomaticSwitching(bool on, AudioDeviceRole role) {
    // Switching on needs the watch that tells a connection; switching off always goes through.
    if (on && (!m_enabled || !m_monitoring))
        return;
    AudioDevicePreferences changed = m_preferences;
    changed.setAutomatic(role, on);
    savePreferences(changed);
}

// The way by which every edit is stored. During an operation, without a store, or with invalid or
// too large data nothing is written, and the issue text asks the user to try again.
void AudioDeviceController::savePreferences(const AudioDevicePreferences& preferences) {
    const QByteArray data = preferences.toJson();
    const bool storable = !m_busy && m_defaults && preferences.isValid() && data.size() <= AudioDevicePreferences::maxStoredBytes;
    // Adopted only once the store gives back exactly what was written.
    if (storable && m_defaults->setValue(AudioDevicePreferences::key, data) &&
        m_defaults->data(AudioDevicePreferences::key) == data) {
        m_preferences = preferences;
        m_preferencesIssue.reset();
    } else {
        m_preferencesIssue = preferencesNotSaved;
    }
    publish();
}

void AudioDeviceController::copyDetails(const AudioDeviceRecord& device, platform::Pasteboard& pasteboard) {
    if (!m_enabled || m_busy || !m_snapshot)
        return;
    const std::optional<AudioDeviceRecord> listed = m_snapshot->device(device.uid);
    if (!listed || listed->objectID != device.objectID)
        return;
    // A count that is not known reads "Unavailable", while a known count of zero reads "0".
    const auto channels = [](const std::optional<int>& count) {
        return count ? QString::number(*count) : QStringLiteral("Unavailable");
    };
    const QString text = device.name + QLatin1Char('\n') + device.manufacturer + QStringLiteral(" · ") +
                         device.transport + QStringLiteral("\nUID: ") + device.uid +
                         QStringLiteral("\nInput channels: ") + channels(device.inputChannels) +
                         QStringLiteral("\nOutput channels: ") + channels(device.outputChannels);
    const platform::Pasteboard::Item item{{{QString::fromLatin1(platform::Pasteboard::plainTextType), text.toUtf8()}}};
    // Kept apart from m_message, which each read overwrites.
    m_actionMessage = pasteboard.write(item) ? QStringLiteral("Device details copied.")
                                             : QStringLiteral("Device details could not be copied. Try again.");
    publish();
}

// Handles one route per call, and the continuation calls it again for the next, so the changes run
// one after another. The report lines and the failure flag are passed along and stored at the end.
void AudioDeviceController::runRoutes(QList<PendingRoute> routes, qsizetype next, QStringList lines, bool failure) {
    if (next >= routes.size() || m_stop.stop_requested()) {
        // The cancelled line is added when routes remain; a stop that comes after the last one
        // changes nothing in the report.
        if (next < routes.size())
            lines << cancelledLine;
        m_failed = failure;
        m_message = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(QLatin1Char('\n')));
        endOperation(true);
        return;
    }
    // A copy is needed because `routes` is moved into the continuation within the same call that
    // reads the route.
    const PendingRoute route = routes[next];
    QPointer<AudioDeviceController> self(this);
    const quint64 lifecycle = m_lifecycle;
    thenQueued(
        m_engine->setDefault(route.request.device, route.request.role, route.expected, m_stop.get_token()),
        qApp,
        [self, routes = std::move(routes), next, lines, failure, lifecycle,
         role = route.request.role](std::expected<AudioRouteResult, AudioDeviceError> result) mutable {
            if (!self)
                return;
            if (lifecycle != self->m_lifecycle) {
                // Sound was switched off or on meanwhile, so the result is not shown. Ending the
                // operation still matters: it starts the read that setEnabled left waiting.
                self->endOperation(true);
                return;
            }
            if (!result && result.error().kind == AudioDeviceError::Kind::cancelled) {
                lines << cancelledLine;
                // Being cancelled is no failure in itself; the flag tells whether an earlier route
                // failed.
                self->m_failed = failure;
                self->m_message = lines.join(QLatin1Char('\n'));
                self->endOperation(true);
                return;
            }
            if (!result) {
                lines << roleTitle(role) + QStringLiteral(": ") + result.error().errorDescription();
                // The remaining routes are still tried. If the output is refused and the input
                // then confirmed, the message has two lines and the operation counts as failed.
                failure = true;
            } else {
                // The answer brings its own snapshot, so the page shows the devices after the
                // change without another read, even if the route was not confirmed.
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
