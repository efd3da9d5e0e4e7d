#pragma once

#include "TALVORN/automation/profiles/ProfileAudioEngine.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "platform/power/ContinuousClock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class PowerEvents;
} // namespace platform

class AudioDeviceFollowing;
class KeepAwakeSessions;

// The keep-awake operations a profile needs, main thread only.
class ProfileAwakeAccess {
public:
    virtual ~ProfileAwakeAccess() = default;
    // Keep Awake is on and has room for one more session (active and pending below 32).
    virtual bool canStartSession() const = 0;
    // A timed session of the profile's length named "Profile: <name>"; none when Keep Awake refused.
    virtual std::optional<QUuid> startSession(const TalvornProfile& profile) = 0;
    virtual void endSession(const QUuid& id, const QString& message) = 0;
    // An active (not pending) session carries the id.
    virtual bool hasSession(const QUuid& id) const = 0;
    // Why Keep Awake refused the last start, in its own sentence; none when it gave no reason.
    virtual std::optional<QString> refusal() const { return std::nullopt; }
};

// The access as Keep Awake's sessions serve it; none while they are gone.
class KeepAwakeProfileAccess final : public ProfileAwakeAccess {
public:
    explicit KeepAwakeProfileAccess(KeepAwakeSessions* controller);
    bool canStartSession() const override;
    std::optional<QUuid> startSession(const TalvornProfile& profile) override;
    void endSession(const QUuid& id, const QString& message) override;
    bool hasSession(const QUuid& id) const override;
    std::optional<QString> refusal() const override;

private:
    QPointer<KeepAwakeSessions> m_controller;
};

// The one controller of profiles, on the main thread for the life of the program: the saved library,
// the one edit draft, the preview of a saved profile's audio changes, the devices the editor offers,
// and the profile that runs. A profile only ever starts from a preview the user confirmed; it ends at
// its duration on the continuous clock (time asleep counts), by hand, when a module it uses goes off,
// before sleep, when the session goes inactive and at quit, and puts back only the routes still its own.
class TalvornProfileController final : public QObject {
    Q_OBJECT
public:
    static const QString savedMessage;
    static const QString deletedMessage;
    static const QString endedReason;

    struct Dependencies {
        platform::Defaults* defaults = nullptr;
        ProfileAudioOperating* engine = nullptr;
        std::unique_ptr<ProfileAwakeAccess> awake;
        // Whether the audio devices module can take a profile's route changes now.
        std::function<bool()> audioAvailable;
        platform::ContinuousClock* clock = nullptr;
        // False: a run gets no duration timer.
        bool timers = true;
        // Sleep and the session going inactive end a run; the channel runs only while one does, and its
        // delay lock holds the sleep until the routes are back. May be null.
        platform::PowerEvents* sleepEvents = nullptr;
    };

    explicit TalvornProfileController(Dependencies dependencies, QObject* parent = nullptr);
    ~TalvornProfileController() override;

    const QList<TalvornProfile>& profiles() const { return m_profiles; }
    const std::optional<TalvornProfile>& draft() const { return m_draft; }
    const std::optional<ProfileAudioPreview>& preview() const { return m_preview; }
    const std::optional<TalvornProfile>& active() const { return m_active; }
    const QList<AudioDeviceRecord>& devices() const { return m_devices; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& restorationIssue() const { return m_restorationIssue; }
    const std::optional<QString>& libraryIssue() const { return m_libraryIssue; }
    const std::optional<QDateTime>& endsAt() const { return m_endsAt; }
    bool isTerminating() const { return m_terminating; }
    // The keep-awake session this run started and has not yet seen end.
    const std::optional<QUuid>& ownedAwake() const { return m_ownedAwake; }

    void reloadLibrary();
    // A draft of a saved profile, or of a new one named "New Profile" when none is given.
    void beginDraft(const std::optional<TalvornProfile>& profile = std::nullopt);
    // The editor's changes, field by field.
    void editDraft(const std::function<void(TalvornProfile&)>& change);
    void discardDraft();
    void saveDraft();
    void deleteProfile(const QUuid& id);
    bool hasUnsavedDraft() const;
    void refreshDevices();
    void previewProfile(const QUuid& id);
    void cancelPreview();
    bool canEdit() const;
    bool canStart() const;
    std::optional<QString> startBlocker() const;

    void start();
    // Ends the run, or tries an incomplete end again; every user command passes endedReason.
    void end(const QString& reason);
    // After an incomplete end: stop trying to put audio back.
    void leaveCurrentAudio();
    // Follows the modules a run depends on; called once after creation.
    void observe(AudioDeviceFollowing* audio, KeepAwakeSessions* awake);
    // The settings store's unsaved changes may have changed: a line saying the last save or delete is
    // not on disk yet becomes the one it stood for once the store holds nothing unsaved.
    void settingsSaveChanged();

    // The coordinated quit.
    bool hasPendingWork() const;
    void beginTermination();
    // Ends whatever still runs, then calls `done` on the main thread.
    void endForQuit(std::function<void()> done);

signals:
    void changed();

private:
    void publish();
    void setBusy(bool busy);
    void scheduleExpiration(platform::ContinuousClock::Instant deadline, const QUuid& run);
    void expire(const QUuid& run);
    // Ends the run's keep-awake session and puts the audio back; `done` follows on the main thread.
    void finishEnd(const QString& reason, std::function<void()> done);
    void finishOperation();
    void followSleep(bool running);

    platform::Defaults* m_defaults = nullptr;
    ProfileAudioOperating* m_engine = nullptr;
    std::unique_ptr<ProfileAwakeAccess> m_awake;
    std::function<bool()> m_audioAvailable;
    platform::ContinuousClock* m_clock = nullptr;
    bool m_timers = true;
    platform::PowerEvents* m_sleepEvents = nullptr;

    QList<TalvornProfile> m_profiles;
    std::optional<TalvornProfile> m_draft;
    std::optional<TalvornProfile> m_originalDraft;
    std::optional<ProfileAudioPreview> m_preview;
    std::optional<TalvornProfile> m_active;
    QList<AudioDeviceRecord> m_devices;
    bool m_busy = false;
    std::optional<QString> m_message;
    // The "not saved to disk yet" line shown, and the line it stands for once the store has saved.
    std::optional<std::pair<QString, QString>> m_unsavedLine;
    std::optional<QString> m_restorationIssue;
    std::optional<QString> m_libraryIssue;
    std::optional<QDateTime> m_endsAt;
    bool m_terminating = false;
    std::optional<QUuid> m_ownedAwake;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_expiration;
    bool m_endRequested = false;
    bool m_accepting = false;
    std::optional<QUuid> m_runID;
    // Bumped when an operation's result must be dropped (a cancelled preview or device read).
    quint64 m_operation = 0;
    bool m_operationRunning = false;
    std::vector<std::function<void()>> m_afterOperation;
    bool m_sleepHeld = false;
};

} // namespace talvorn
