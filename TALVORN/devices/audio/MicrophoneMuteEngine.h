#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "TALVORN/devices/audio/MicrophoneAction.h"
#include "TALVORN/devices/audio/MicrophoneHoldWatch.h"

#include <QFuture>
#include <QThreadPool>
#include <memory>

namespace talvorn::platform {
class Defaults;
} // namespace talvorn::platform

namespace talvorn {

class PeerChangeJournal;
struct PeerChange;
struct PeerChangeResult;
struct PeerChangeReport;

// The default input's mute as the user sees it.
struct MicrophoneMuteState {
    AudioRouteIdentity identity;
    QString name;
    // Nothing when the input has no mute; on this server every input has one.
    std::optional<bool> muted;
    bool writable = false;
    friend bool operator==(const MicrophoneMuteState&, const MicrophoneMuteState&) = default;
};

// Why a mute read or change failed.
struct MicrophoneMuteError {
    enum class Kind { unavailable, changed, unconfirmed, restore, device };

    Kind kind = Kind::changed;
    // For `device`: the device read's or the server's failure.
    AudioDeviceError deviceError;

    static MicrophoneMuteError of(Kind kind) { return MicrophoneMuteError{kind, {}}; }
    static MicrophoneMuteError device(AudioDeviceError error) { return MicrophoneMuteError{Kind::device, std::move(error)}; }
    // The sound server could not be asked at all (it went away, or is not there yet).
    bool serverUnanswered() const {
        return kind == Kind::device && deviceError.kind == AudioDeviceError::Kind::system && deviceError.operation.isEmpty();
    }
    QString errorDescription() const;
};

// The default input's mute on the sound server: every write checked against what the user saw and
// confirmed by reading it back. Blocks on the server: never on the main thread.
class MicrophoneMuteHardware {
public:
    explicit MicrophoneMuteHardware(platform::AudioSystem& audio,
                                    platform::AudioSystem::Timeout timeout = platform::AudioSystem::defaultTimeout)
        : m_audio(audio)
        , m_timeout(timeout)
        , m_devices(audio, timeout) {}

    std::expected<AudioRouteIdentity, MicrophoneMuteError> defaultInput();
    std::expected<MicrophoneMuteState, MicrophoneMuteError> state(const AudioRouteIdentity& identity);
    std::expected<void, MicrophoneMuteError> setMuted(bool muted, const AudioRouteIdentity& identity);
    // The input the server names `uid` as it is now, whatever its object id became (a module reload, a
    // replug, a server restart), else (with `orDefault`) the default input; `changed` when neither is.
    std::expected<AudioRouteIdentity, MicrophoneMuteError> locate(const QString& uid, bool orDefault);
    // The name the user sees for the input the server names `uid`; `uid` itself when it is not listed.
    QString nameOf(const QString& uid);

private:
    std::expected<AudioDeviceRecord, MicrophoneMuteError> resolve(const AudioRouteIdentity& identity);

    platform::AudioSystem& m_audio;
    platform::AudioSystem::Timeout m_timeout;
    AudioServerHardware m_devices;
};

// What the microphone controller asks: the current default input's state, and a flip of its mute.
class MicrophoneMuteOperating {
public:
    virtual ~MicrophoneMuteOperating() = default;
    virtual QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> currentState() = 0;
    // Flips the mute of the input `shown` names, provided it still is the default and still shows
    // `shown`'s mute; the result is the state read back.
    virtual QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> toggle(MicrophoneMuteState shown) = 0;
    // Holds the input `shown` names unmuted (`talk`) or muted (`mute`) until restore; a write is
    // recorded before it is made, so that restore can put back what it overwrote. The hold standing on
    // that input can be written again (a server that restarted under it), keeping what it overwrote.
    virtual QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> hold(MicrophoneAction action,
                                                                                  MicrophoneMuteState shown) = 0;
    // Puts back what the hold overwrote, only while the input still shows the held value; a mute the
    // user changed meanwhile is left as they set it. The answer is the mute the input is left at (none
    // when no hold stood).
    virtual QFuture<std::expected<std::optional<bool>, MicrophoneMuteError>> restore() = 0;
    // Gives up putting anything back.
    virtual QFuture<void> forget() = 0;
    // A hold to talk that a previous run left standing (it ended without putting the mute back, as in
    // a crash): when its input still shows the held value, it is muted again. Answers what was done,
    // here or by the watcher while the program was not running.
    virtual QFuture<MicrophoneLeftHold> recoverLeftHold() = 0;
};

// Runs the mute work one operation at a time on a thread of its own.
class MicrophoneMuteEngine final : public MicrophoneMuteOperating {
public:
    // One temporary write: the input, what it showed before, what was written.
    struct Lease {
        AudioRouteIdentity identity;
        bool before = false;
        bool written = false;
        friend bool operator==(const Lease&, const Lease&) = default;
    };

    // The standing lease is an entry of this kind in the journal of changes made in peers, named by
    // its input, kept before its write and until it is put back or given up, so the next start finds a
    // hold a crash left. The watcher's note of what it muted is folded into that entry's one recovery.
    static inline const QString holdKind = QStringLiteral("microphoneHold");
    // Where earlier builds kept the lease; read once into the journal.
    static inline const QString holdKey = QStringLiteral("talvorn.microphone.hold.v1");

    // The lease is kept in `journal` (the program's one journal; null: in memory only); `watch` null
    // leaves a hold to talk a crash leaves to the next start.
    MicrophoneMuteEngine(std::shared_ptr<MicrophoneMuteHardware> hardware, PeerChangeJournal* journal,
                         std::shared_ptr<MicrophoneHoldWatching> watch);
    // The same over a journal of the engine's own in `defaults`, for an engine that runs alone (tests).
    explicit MicrophoneMuteEngine(std::shared_ptr<MicrophoneMuteHardware> hardware,
                                  platform::Defaults* defaults = nullptr,
                                  std::shared_ptr<MicrophoneHoldWatching> watch = nullptr);
    ~MicrophoneMuteEngine() override;

    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> currentState() override;
    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> toggle(MicrophoneMuteState shown) override;
    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> hold(MicrophoneAction action,
                                                                          MicrophoneMuteState shown) override;
    QFuture<std::expected<std::optional<bool>, MicrophoneMuteError>> restore() override;
    QFuture<void> forget() override;
    QFuture<MicrophoneLeftHold> recoverLeftHold() override;

    // The same work, run on the caller's thread (the engine's own, or a test's).
    static std::expected<MicrophoneMuteState, MicrophoneMuteError> toggleNow(MicrophoneMuteHardware& hardware,
                                                                             const MicrophoneMuteState& shown);
    static std::expected<MicrophoneMuteState, MicrophoneMuteError>
    holdNow(MicrophoneMuteHardware& hardware, std::optional<Lease>& lease, MicrophoneAction action,
            const MicrophoneMuteState& shown, PeerChangeJournal* journal = nullptr,
            MicrophoneHoldWatching* watch = nullptr);
    static std::expected<std::optional<bool>, MicrophoneMuteError>
    restoreNow(MicrophoneMuteHardware& hardware, std::optional<Lease>& lease, PeerChangeJournal* journal = nullptr,
               MicrophoneHoldWatching* watch = nullptr);
    // The one recovery of a hold to talk an earlier run left (`left`, the journal's entry), with what
    // the watcher did meanwhile, on the caller's thread (the journal's worker).
    static PeerChangeResult recoverNow(MicrophoneMuteHardware& hardware, const PeerChange& left,
                                       MicrophoneHoldWatching* watch);
    // What the journal's reports of left holds say was muted again.
    static MicrophoneLeftHold leftHold(const QList<PeerChangeReport>& reports);
    static PeerChange leaseChange(const Lease& lease);
    static std::optional<Lease> changeLease(const PeerChange& change);

    static QByteArray encodeLease(const Lease& lease);
    static std::optional<Lease> decodeLease(const QByteArray& data);

private:
    void registerWithJournal();

    std::shared_ptr<MicrophoneMuteHardware> m_hardware;
    std::unique_ptr<PeerChangeJournal> m_ownJournal;
    PeerChangeJournal* m_journal = nullptr;
    std::shared_ptr<MicrophoneHoldWatching> m_watch;
    // Touched only on the engine's one thread.
    std::optional<Lease> m_lease;
    QThreadPool m_pool;
};

} // namespace talvorn
