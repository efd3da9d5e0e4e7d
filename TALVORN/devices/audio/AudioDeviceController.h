#pragma once

#include "TALVORN/devices/audio/AudioDeviceEngine.h"
#include "TALVORN/devices/audio/AudioDeviceMonitor.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/vocabulary/AudioDeviceFollowing.h"
#include "TALVORN/vocabulary/AudioDevicePreferences.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
#include "platform/audio/WatchRestart.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talvorn::platform {
class Defaults;
class Pasteboard;
} // namespace talvorn::platform

namespace talvorn {


// The Audio Devices module on the main thread: reads the devices through the engine, publishes the
// last read and its messages, and makes devices the defaults one request after another, each checked
// by the engine and reported in one line. Work started for an earlier period of the module (switched
// off and on meanwhile) never publishes. It is followed by the tools that follow the devices.
class AudioDeviceController final : public AudioDeviceFollowing {
    Q_OBJECT
public:
    struct RouteRequest {
        AudioDeviceRole role = AudioDeviceRole::output;
        AudioDeviceRecord device;
    };

    // `microphoneEngine` null: the module has no microphone mute. `defaults` null: the preferences are
    // the standard ones and cannot be saved. `microphoneShortcuts` is the microphone's own hot-key
    // registry (none: no microphone shortcuts).
    explicit AudioDeviceController(std::shared_ptr<AudioDeviceOperating> engine,
                                   std::shared_ptr<MicrophoneMuteOperating> microphoneEngine = nullptr,
                                   std::shared_ptr<AudioDeviceMonitor> monitor = nullptr,
                                   platform::Defaults* defaults = nullptr,
                                   std::unique_ptr<GlobalShortcutRegistering> microphoneShortcuts = nullptr,
                                   std::chrono::milliseconds holdDuration = MicrophoneMuteController::standardHoldDuration,
                                   QObject* parent = nullptr);
    ~AudioDeviceController() override;

    bool isEnabled() const override { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isCancelling() const { return m_cancelling; }
    bool failed() const { return m_failed; }
    const std::optional<AudioDeviceSnapshot>& snapshot() const override { return m_snapshot; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& actionMessage() const { return m_actionMessage; }
    ModuleRuntimeState runtimeState() const;

    // The one answer every view gives about the devices and the microphone, so the page, its tiles
    // and Home never tell the same absence three ways. `unavailable` comes with unavailableReason().
    enum class Availability { off, reading, unavailable, ready };
    enum class MicrophoneAvailability { off, reading, unavailable, cannotMute, on, muted };
    Availability availability() const;
    MicrophoneAvailability microphoneAvailability() const;
    // Why the devices (or, with `microphone`, the microphone) can't be had, in a sentence.
    QString unavailableReason(bool microphone = false) const;
    static const QString noMicrophone;
    // Device changes are heard (else the user refreshes by hand), and why not when they are not.
    bool isMonitoring() const { return m_monitoring; }
    const std::optional<QString>& monitoringIssue() const { return m_monitoringIssue; }
    // A watch that ended (the sound server went away) or could not start is tried again by itself,
    // first after the shortest pause, each time after twice the last, never after more than the
    // longest; once it runs again, the devices and the default input are read again.
    static constexpr std::chrono::milliseconds rewatchShortest = platform::WatchRestart::shortest;
    static constexpr std::chrono::milliseconds rewatchLongest = platform::WatchRestart::longest;
    static const QString rewatchNote;
    // A change the monitor told: a burst of them gives one read, 250 ms after the first.
    void noteDeviceChange(bool topology);
    static constexpr int settleMilliseconds = 250;
    // The default input's mute, switched with the module and following every read's default input.
    MicrophoneMuteController* microphone() const { return m_microphone.get(); }

    // The preferred devices and the automatic switches, and why they could not be read or saved.
    const AudioDevicePreferences& preferences() const { return m_preferences; }
    const std::optional<QString>& preferencesIssue() const { return m_preferencesIssue; }
    static const QString preferencesUnreadable;
    static const QString preferencesNotSaved;

    void setEnabled(bool enabled);
    // Reads the devices now, or as soon as the running work ends.
    void refreshNow();
    // Stops what runs; a change the server already took stays.
    void cancel();
    // Whether `device` may be made the default of `role` now: the module idle, the device listed as
    // it is in the last read, able to serve the role, and not the default already.
    bool canMakeDefault(const AudioDeviceRecord& device, AudioDeviceRole role) const;
    // Makes each device the default of its role, in order, against the defaults of the last read.
    void applyPreferencesForConnected(const QList<RouteRequest>& requests, bool automatic);
    // Makes the best connected preferred device of `role` the default, unless it already is.
    void usePreferredDevice(AudioDeviceRole role);

    // Preference edits: each saves a changed copy, adopted only once it reads back as written.
    void addPreferred(const AudioDeviceRecord& device, AudioDeviceRole role);
    void removePreferred(const QString& uid, AudioDeviceRole role);
    // `offset` -1 moves the entry one place up, +1 one place down; anything else does nothing.
    void movePreferred(const QString& uid, AudioDeviceRole role, int offset);
    void setAutomaticSwitching(bool on, AudioDeviceRole role);
    void savePreferences(const AudioDevicePreferences& preferences);

    // Quitting: nothing new starts, the watch ends and a microphone hold is put back. `done` runs once
    // the last operation (the hold's restore) has ended, or after `limit` at the latest.
    void prepareForQuit();
    void finishForQuit(std::function<void()> done, std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool hasPendingWork() const;
    // The quit was cancelled: watching and reading start again.
    void resumeAfterQuitCancelled();
    bool isTerminating() const { return m_terminating; }

    // Copies a listed device's name, maker, transport, UID and channel counts as plain text.
    void copyDetails(const AudioDeviceRecord& device, platform::Pasteboard& pasteboard);

    // Called after every change that can alter runtimeState (the model records it).
    std::function<void()> onStateChanged;

signals:
    // The sound server's watch opened again after the server went away (it restarted or was replaced):
    // what the program had changed there is to be written again.
    void soundServerReturned();

private:
    struct PendingRoute {
        RouteRequest request;
        AudioRouteIdentity expected;
    };

    bool beginOperation();
    void endOperation(bool runPending);
    // The read a change (or a running task) left pending, with the baseline of its device-list change.
    void refresh();
    void beginRead(std::optional<AudioDeviceSnapshot> baseline = std::nullopt, bool topology = false);
    void loadPreferences();
    void runRoutes(QList<PendingRoute> routes, qsizetype next, QStringList lines, bool failure);
    void publish();
    void setSnapshot(std::optional<AudioDeviceSnapshot> snapshot);
    void startMonitoring();
    void stopMonitoring();
    void watchLost(const QString& why);

    std::shared_ptr<AudioDeviceOperating> m_engine;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_cancelling = false;
    bool m_failed = false;
    bool m_pendingRefresh = false;
    quint64 m_lifecycle = 0;
    std::stop_source m_stop;
    std::optional<AudioDeviceSnapshot> m_snapshot;
    std::optional<QString> m_message;
    std::optional<QString> m_actionMessage;
    std::unique_ptr<MicrophoneMuteController> m_microphone;
    std::shared_ptr<AudioDeviceMonitor> m_monitor;
    AudioDeviceMonitor::Watch m_watch;
    bool m_monitoring = false;
    bool m_watchStarting = false;
    // Tries the watch again after it ended or failed.
    platform::WatchRestart m_rewatch;
    bool m_settling = false;
    std::optional<QString> m_monitoringIssue;
    // The read before the first device-list change of a burst: newly connected devices are told by it.
    bool m_terminating = false;
    bool m_pendingTopology = false;
    std::optional<AudioDeviceSnapshot> m_topologyBaseline;
    platform::Defaults* m_defaults = nullptr;
    AudioDevicePreferences m_preferences;
    std::optional<QString> m_preferencesIssue;
};

} // namespace talvorn
