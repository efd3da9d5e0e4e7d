#pragma once

#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
} // namespace talvorn::platform

namespace talvorn {

// The default input's mute on the main thread: follows the default input of every device read,
// publishes its state, flips it, and holds it open (talk) or shut (mute) while the user holds a
// global shortcut, one engine operation at a time. A hold always ends with what it changed put back
// (key-up, its time limit, sleep, a new default input, the module off, quitting), unless the user
// changed the mute meanwhile; a restore that fails stays until the user retries or gives up.
class MicrophoneMuteController final : public QObject {
    Q_OBJECT
public:
    static inline const QString shortcutsKey = QStringLiteral("talvorn.microphone.shortcuts.v1");
    static constexpr qsizetype maxShortcutBytes = 16384;
    static constexpr std::chrono::milliseconds standardHoldDuration{60000};
    // How long the input followed when the sound server went is waited for by its name once a server
    // answers again, before the default input it reports instead is followed.
    static constexpr std::chrono::milliseconds standardInputReturnWait{5000};
    static const QString holdTimedOut;
    static const QString shortcutsUnreadable;
    static const QString shortcutsNotSaved;
    static const QString inputLeftAsIs;
    static const QString leftHoldMutedAgain;
    // What the card says when the followed input is not back by its name within the wait (its name).
    static QString inputDidNotReturn(const QString& name);
    // What the page says of the inputs a crash mid-hold left muted again, naming every one of them.
    static QString leftHoldSentence(const MicrophoneLeftHold& done);

    // `defaults` null: no shortcuts are loaded or saved. `registry` null: there are no hot keys.
    explicit MicrophoneMuteController(std::shared_ptr<MicrophoneMuteOperating> engine,
                                      platform::Defaults* defaults = nullptr,
                                      std::unique_ptr<GlobalShortcutRegistering> registry = nullptr,
                                      std::chrono::milliseconds holdDuration = standardHoldDuration,
                                      QObject* parent = nullptr);
    ~MicrophoneMuteController() override;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isTerminating() const { return m_terminating; }
    const std::optional<MicrophoneMuteState>& state() const { return m_state; }
    const std::optional<QString>& issue() const { return m_issue; }
    // The hold in effect, kept until what it changed has been put back.
    const std::optional<MicrophoneAction>& heldAction() const { return m_heldAction; }
    // Why the mute before a hold was not put back; while set, nothing else changes the mute.
    const std::optional<QString>& restoreIssue() const { return m_restoreIssue; }
    const QMap<MicrophoneAction, KeyboardShortcut>& shortcuts() const { return m_shortcuts; }
    const QMap<QString, GlobalHotKeyRegistrationState>& shortcutStates() const { return m_shortcutStates; }

    void setEnabled(bool enabled);
    // The default input of the latest device read (nothing without a read).
    void observeInput(const std::optional<AudioRouteIdentity>& input);
    // Reads the input's mute again, now or when the running operation ends.
    void refresh();
    // The server told of a change of an input: a mute set elsewhere shows, and ends a hold.
    void inputMuteChanged();
    // The sound server went away (its watch was lost).
    void soundServerLost();
    // The sound server came back after it went away (its inputs may keep their object ids or not):
    // what we kept the input at stands again at the next read, not taken for the user's own change.
    void soundServerReturned();
    // A hold to talk an earlier run left was muted again later than the start (the server was away
    // then): said as the start says it. Nothing done says nothing.
    void tellLeftHold(const MicrophoneLeftHold& done);
    bool canToggleMute() const;
    void setInputReturnWait(std::chrono::milliseconds wait) { m_inputReturnWait = wait; }
    void toggleMute();
    // Ends the hold (putting back what it changed), or retries a restore that failed.
    void releaseHold();
    // Gives up a restore that failed: the input stays as it is.
    void keepInputAsIs();
    bool hasPendingWork() const { return m_busy || m_heldAction || m_restoreIssue; }

    // What a shortcut press and release do (the registry calls them with the action's id).
    void handleShortcut(const QString& id);
    void handleShortcutReleased(const QString& id);

    // Assigns (or, with nothing, clears) the shortcut of `action` and saves them all.
    void setShortcut(const std::optional<KeyboardShortcut>& shortcut, MicrophoneAction action);
    // The shortcuts keyed by action id, as the application's conflict check takes them.
    QMap<QString, KeyboardShortcut> shortcutAssignments() const;
    // Whether a recorder is recording, and which action ids the application found taken twice.
    void applyShortcutContext(bool recording, const QSet<QString>& conflicts);
    // Called after the set of active shortcuts may have changed (the application model sets it).
    std::function<void()> onShortcutConfigurationChanged;

    // Quitting: no more hot keys or reads; a hold is put back.
    void prepareForQuit();
    void resumeAfterQuitCancelled();

signals:
    void changed();

private:
    void beginHold(MicrophoneAction action);
    // The end of a toggle's or a hold's write.
    void finishWrite(const std::expected<MicrophoneMuteState, MicrophoneMuteError>& result, bool hold);
    void finishOperation();
    void applyShortcutRegistration();
    void loadShortcuts();
    // `input` is the followed input's name under a new object id (the sound server came back, or its
    // module was loaded again): followed as the same input, and what we kept it at stands again.
    bool followReturned(const AudioRouteIdentity& input);
    void keepAfterReturn();
    // A server answers again after the loss: told by the watch, or by a read of the followed input.
    void serverBack();
    // The followed input was read again by its name, or the wait for it ran out (`timedOut`).
    void endInputWait(bool timedOut);
    // `fromRead`: the issue is a failed read's, which the next read that succeeds takes back.
    void setIssue(std::optional<QString> issue, bool fromRead = false);

    std::shared_ptr<MicrophoneMuteOperating> m_engine;
    platform::Defaults* m_defaults = nullptr;
    std::unique_ptr<GlobalShortcutRegistering> m_registry;
    std::chrono::milliseconds m_holdDuration;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_terminating = false;
    bool m_pendingRefresh = false;
    bool m_pendingRelease = false;
    std::optional<AudioRouteIdentity> m_input;
    std::optional<MicrophoneMuteState> m_state;
    // The last state confirmed on the server, kept through failed reads and an input that went for a
    // while; a mute it shows is put back when the same input returns live.
    std::optional<MicrophoneMuteState> m_confirmed;
    bool m_muteOnReturn = false;
    // Between the server's loss and its return, and the input's mute when it went.
    bool m_serverAway = false;
    std::optional<bool> m_mutedWhenLost;
    // The server's losses so far: a read or write begun before the latest one spoke to a server now gone.
    quint64 m_serverLosses = 0;
    // The uid of the input followed when the server went, while it is waited for by that name: a
    // server that is still loading reports another default input first (or none), and that is
    // neither the user's choice nor their mute. Its name as the card says it, and the default input
    // reported meanwhile, followed should the wait run out.
    std::optional<QString> m_awaitedInput;
    QString m_awaitedName;
    std::optional<AudioRouteIdentity> m_inputMeanwhile;
    // The input the wait ran out for, until it is read again: the card's word that it did not come back
    // is taken back then.
    std::optional<QString> m_unreturnedInput;
    QTimer m_inputWait;
    std::chrono::milliseconds m_inputReturnWait = standardInputReturnWait;
    // A toggle's write under way: the mute the user asked for and the losses when it or the hold's write
    // began. Should the server go during it, that mute is the one kept through the return, confirmed or not.
    std::optional<bool> m_writeTarget;
    quint64 m_writeLosses = 0;
    // What the input showed when the hold began: what the hold's end keeps it at, should the server's
    // going take the hold's own write with it.
    std::optional<bool> m_holdBefore;
    // A hold's put-back made at the server's return, until it succeeds or is tried once more.
    bool m_restoreAfterReturn = false;
    bool m_issueFromRead = false;
    std::optional<QString> m_issue;
    std::optional<MicrophoneAction> m_heldAction;
    std::optional<QString> m_restoreIssue;
    QTimer m_holdTimer;
    QMap<MicrophoneAction, KeyboardShortcut> m_shortcuts;
    QMap<QString, GlobalHotKeyRegistrationState> m_shortcutStates;
    bool m_recording = false;
    QSet<QString> m_conflicts;
    bool m_contextApplied = false;
};

} // namespace talvorn
