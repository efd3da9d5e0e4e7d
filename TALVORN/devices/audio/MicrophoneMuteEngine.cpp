#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

std::unexpected<MicrophoneMuteError> fail(MicrophoneMuteError::Kind kind) {
    return std::unexpected(MicrophoneMuteError::of(kind));
}

// The check before any write: the input the user saw, still the default, still showing what they saw,
// and no temporary change of ours standing. Answers the mute it shows.
std::expected<bool, MicrophoneMuteError> validate(MicrophoneMuteHardware& hardware, const MicrophoneMuteState& shown,
                                                  bool leased) {
    if (!shown.muted || !shown.writable)
        return fail(MicrophoneMuteError::Kind::unavailable);
    if (leased)
        return fail(MicrophoneMuteError::Kind::changed);
    auto current = hardware.defaultInput();
    if (!current)
        return std::unexpected(current.error());
    if (*current != shown.identity)
        return fail(MicrophoneMuteError::Kind::changed);
    auto before = hardware.state(shown.identity);
    if (!before)
        return std::unexpected(before.error());
    if (before->identity != shown.identity || before->name != shown.name || before->muted != shown.muted ||
        !before->writable)
        return fail(MicrophoneMuteError::Kind::changed);
    auto again = hardware.defaultInput();
    if (!again)
        return std::unexpected(again.error());
    if (*again != shown.identity)
        return fail(MicrophoneMuteError::Kind::changed);
    return *shown.muted;
}

// The read after a write: the input shows `expected` and is still the default.
std::expected<MicrophoneMuteState, MicrophoneMuteError> confirm(MicrophoneMuteHardware& hardware,
                                                                const AudioRouteIdentity& identity, bool expected) {
    auto after = hardware.state(identity);
    if (!after)
        return std::unexpected(after.error());
    if (after->muted != expected)
        return fail(MicrophoneMuteError::Kind::unconfirmed);
    auto still = hardware.defaultInput();
    if (!still || *still != identity)
        return fail(MicrophoneMuteError::Kind::unconfirmed);
    return after;
}

// A stored lease larger than this can only be damaged.
constexpr qsizetype maxStoredLease = 4096;

// Keeps (or, with none, removes) the standing lease; false when it could not be stored.
bool storeLease(platform::Defaults* journal, const std::optional<MicrophoneMuteEngine::Lease>& lease) {
    if (!journal)
        return true;
    if (!lease)
        return journal->remove(MicrophoneMuteEngine::holdKey).has_value();
    return journal->setValue(MicrophoneMuteEngine::holdKey, MicrophoneMuteEngine::encodeLease(*lease)).has_value();
}

} // namespace

QByteArray MicrophoneMuteEngine::encodeLease(const Lease& lease) {
    return QJsonDocument(QJsonObject{{QStringLiteral("uid"), lease.identity.uid},
                                     {QStringLiteral("object"), qint64(lease.identity.objectID)},
                                     {QStringLiteral("before"), lease.before},
                                     {QStringLiteral("written"), lease.written}})
        .toJson(QJsonDocument::Compact);
}

std::optional<MicrophoneMuteEngine::Lease> MicrophoneMuteEngine::decodeLease(const QByteArray& data) {
    if (data.size() > maxStoredLease)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject object = document.object();
    const QJsonValue uid = object.value(QStringLiteral("uid"));
    const double id = object.value(QStringLiteral("object")).toDouble(-1);
    const QJsonValue before = object.value(QStringLiteral("before"));
    const QJsonValue written = object.value(QStringLiteral("written"));
    if (!document.isObject() || !uid.isString() || uid.toString().isEmpty() || id < 0 || id > double(0xffff'ffffu) ||
        id != double(qint64(id)) || !before.isBool() || !written.isBool())
        return std::nullopt;
    return Lease{AudioRouteIdentity{quint32(id), uid.toString()}, before.toBool(), written.toBool()};
}

QString microphoneActionID(MicrophoneAction action) {
    switch (action) {
    case MicrophoneAction::toggle:
        return QStringLiteral("toggle");
    case MicrophoneAction::talk:
        return QStringLiteral("talk");
    case MicrophoneAction::mute:
        break;
    }
    return QStringLiteral("mute");
}

std::optional<MicrophoneAction> microphoneActionFromID(const QString& id) {
    for (const MicrophoneAction action : {MicrophoneAction::toggle, MicrophoneAction::talk, MicrophoneAction::mute}) {
        if (microphoneActionID(action) == id)
            return action;
    }
    return std::nullopt;
}

QString MicrophoneMuteError::errorDescription() const {
    switch (kind) {
    case Kind::unavailable:
        return QStringLiteral(
            "This input does not expose a writable device-wide mute control. Choose a supported input and refresh.");
    case Kind::changed:
        return QStringLiteral("The input or its mute state changed. Refresh and review it before trying again.");
    case Kind::unconfirmed:
        return QStringLiteral("The mute request could not be confirmed. Refresh to check the actual input state.");
    case Kind::restore:
        return QStringLiteral("The previous input state could not be restored. Reconnect the original device and retry, "
                              "or review its mute state in the device's controls.");
    case Kind::device:
        break;
    }
    return deviceError.errorDescription();
}

std::expected<AudioRouteIdentity, MicrophoneMuteError> MicrophoneMuteHardware::defaultInput() {
    auto identity = m_devices.defaultDevice(AudioHardwareAccess::Route::input);
    if (!identity)
        return std::unexpected(MicrophoneMuteError::device(identity.error()));
    return *identity;
}

std::expected<AudioDeviceRecord, MicrophoneMuteError> MicrophoneMuteHardware::resolve(const AudioRouteIdentity& identity) {
    auto snapshot = m_devices.snapshot();
    if (!snapshot)
        return std::unexpected(MicrophoneMuteError::device(snapshot.error()));
    if (identity.objectID == 0)
        return fail(MicrophoneMuteError::Kind::changed);
    const std::optional<AudioDeviceRecord> record = snapshot->device(identity.uid);
    if (!record || record->objectID != identity.objectID || !record->alive || record->inputChannels.value_or(0) <= 0)
        return fail(MicrophoneMuteError::Kind::changed);
    return *record;
}

std::expected<AudioRouteIdentity, MicrophoneMuteError> MicrophoneMuteHardware::locate(const QString& uid,
                                                                                    bool orDefault) {
    auto snapshot = m_devices.snapshot();
    if (!snapshot)
        return std::unexpected(MicrophoneMuteError::device(snapshot.error()));
    if (const std::optional<AudioDeviceRecord> record = snapshot->device(uid);
        record && record->alive && record->inputChannels.value_or(0) > 0 && record->objectID != 0)
        return AudioRouteIdentity{record->objectID, uid};
    if (!orDefault)
        return fail(MicrophoneMuteError::Kind::changed);
    auto fallback = defaultInput();
    if (!fallback)
        return std::unexpected(fallback.error());
    if (fallback->objectID == 0 || fallback->uid.isEmpty())
        return fail(MicrophoneMuteError::Kind::changed);
    return *fallback;
}

QString MicrophoneMuteHardware::nameOf(const QString& uid) {
    auto snapshot = m_devices.snapshot();
    const std::optional<AudioDeviceRecord> record = snapshot ? snapshot->device(uid) : std::nullopt;
    return record && !record->name.isEmpty() ? record->name : uid;
}

std::expected<MicrophoneMuteState, MicrophoneMuteError> MicrophoneMuteHardware::state(const AudioRouteIdentity& identity) {
    auto record = resolve(identity);
    if (!record)
        return std::unexpected(record.error());
    auto muted = m_audio.sourceMuted(identity.uid, m_timeout);
    if (!muted)
        return std::unexpected(MicrophoneMuteError::device(AudioDeviceError::server(muted.error())));
    // Every input of this server has a mute, in the hardware or in software, and it can be set.
    return MicrophoneMuteState{identity, record->name, *muted, true};
}

std::expected<void, MicrophoneMuteError> MicrophoneMuteHardware::setMuted(bool muted, const AudioRouteIdentity& identity) {
    auto current = state(identity);
    if (!current)
        return std::unexpected(current.error());
    if (!current->muted || !current->writable)
        return fail(MicrophoneMuteError::Kind::unavailable);
    if (auto written = m_audio.setSourceMute(identity.uid, muted, m_timeout); !written) {
        AudioDeviceError error = AudioDeviceError::system(QStringLiteral("changing input mute"), -1);
        error.serverMessage = written.error().message;
        return std::unexpected(MicrophoneMuteError::device(error));
    }
    return {};
}

MicrophoneMuteEngine::MicrophoneMuteEngine(std::shared_ptr<MicrophoneMuteHardware> hardware,
                                           platform::Defaults* defaults,
                                           std::shared_ptr<MicrophoneHoldWatching> watch)
    : m_hardware(std::move(hardware))
    , m_defaults(defaults)
    , m_watch(std::move(watch)) {
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("microphone mute"));
}

MicrophoneMuteEngine::~MicrophoneMuteEngine() {
    m_pool.waitForDone();
}

QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> MicrophoneMuteEngine::currentState() {
    return QtConcurrent::run(&m_pool, [hardware = m_hardware]() -> std::expected<MicrophoneMuteState, MicrophoneMuteError> {
        auto identity = hardware->defaultInput();
        if (!identity)
            return std::unexpected(identity.error());
        return hardware->state(*identity);
    });
}

QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> MicrophoneMuteEngine::toggle(MicrophoneMuteState shown) {
    return QtConcurrent::run(&m_pool, [hardware = m_hardware, shown = std::move(shown)] { return toggleNow(*hardware, shown); });
}

std::expected<MicrophoneMuteState, MicrophoneMuteError> MicrophoneMuteEngine::toggleNow(MicrophoneMuteHardware& hardware,
                                                                                       const MicrophoneMuteState& shown) {
    auto old = validate(hardware, shown, false);
    if (!old)
        return std::unexpected(old.error());
    if (auto written = hardware.setMuted(!*old, shown.identity); !written)
        return std::unexpected(written.error());
    return confirm(hardware, shown.identity, !*old);
}

QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> MicrophoneMuteEngine::hold(MicrophoneAction action,
                                                                                            MicrophoneMuteState shown) {
    return QtConcurrent::run(&m_pool, [this, action, shown = std::move(shown)] {
        return holdNow(*m_hardware, m_lease, action, shown, m_defaults, m_watch.get());
    });
}

QFuture<std::expected<void, MicrophoneMuteError>> MicrophoneMuteEngine::restore() {
    return QtConcurrent::run(&m_pool, [this] { return restoreNow(*m_hardware, m_lease, m_defaults, m_watch.get()); });
}

QFuture<void> MicrophoneMuteEngine::forget() {
    return QtConcurrent::run(&m_pool, [this] {
        m_lease.reset();
        storeLease(m_defaults, std::nullopt);
        if (m_watch)
            m_watch->disarm();
    });
}

QFuture<MicrophoneLeftHold> MicrophoneMuteEngine::recoverLeftHold() {
    // Nothing left, as at every start but one after a crash mid-hold: answered here, without a thread
    // started for it while the first window is built.
    if (!m_defaults || (!m_defaults->data(holdKey) && !(m_watch && m_watch->hasMutedAgain())))
        return QtFuture::makeReadyFuture(MicrophoneLeftHold{});
    return QtConcurrent::run(&m_pool, [this] {
        if (!m_defaults || m_lease)
            return MicrophoneLeftHold{};
        return recoverNow(*m_hardware, *m_defaults, m_watch.get());
    });
}

MicrophoneLeftHold MicrophoneMuteEngine::recoverNow(MicrophoneMuteHardware& hardware, platform::Defaults& journal,
                                                    MicrophoneHoldWatching* watch) {
    // One account of what the crash left muted, whoever muted it: the watcher the moment the run
    // died, and this start for what still stood; neither's word replaces the other's.
    MicrophoneLeftHold done = watch ? watch->takeMutedAgain() : MicrophoneLeftHold{};
    const auto told = [&] {
        for (QString& input : done.others)
            input = hardware.nameOf(input);
        return done;
    };
    const std::optional<QByteArray> stored = journal.data(holdKey);
    if (!stored)
        return told();
    // Damaged: left for a look, never rewritten, and nothing is changed on its word.
    std::optional<Lease> left = decodeLease(*stored);
    if (!left)
        return told();
    // Only a hold to talk is put back: a hold to mute left the microphone shut, and opening it on our
    // own would make it live when nobody asked.
    if (!left->before || left->written) {
        storeLease(&journal, std::nullopt);
        return told();
    }
    // By the input's name, whatever its object id is now; where it is gone, the default input stands
    // in, since a live microphone is what the hold must not leave.
    auto now = hardware.locate(left->identity.uid, true);
    // The server does not answer, or there is no input at all: a later start tries again.
    if (!now)
        return told();
    auto shown = hardware.state(*now);
    if (!shown)
        return told();
    // Muted meanwhile (by the user, the device, or the watcher): nothing of ours stands.
    if (shown->muted != std::optional<bool>(left->written)) {
        storeLease(&journal, std::nullopt);
        return told();
    }
    std::optional<Lease> lease = Lease{*now, left->before, left->written};
    if (!restoreNow(hardware, lease, &journal))
        return told();
    auto after = hardware.state(*now);
    if (!after || after->muted != std::optional<bool>(true))
        return told();
    if (now->uid == left->identity.uid)
        done.heldMuted = true;
    else
        done.addOther(now->uid);
    return told();
}

std::expected<MicrophoneMuteState, MicrophoneMuteError>
MicrophoneMuteEngine::holdNow(MicrophoneMuteHardware& hardware, std::optional<Lease>& lease, MicrophoneAction action,
                              const MicrophoneMuteState& shown, platform::Defaults* journal,
                              MicrophoneHoldWatching* watch) {
    auto current = validate(hardware, shown, lease.has_value());
    if (!current)
        return std::unexpected(current.error());
    if (action == MicrophoneAction::toggle)
        return fail(MicrophoneMuteError::Kind::changed);
    const bool target = action == MicrophoneAction::mute;
    // An input that already shows the held value is not written and leaves nothing to put back.
    if (target != *current) {
        // Recorded before the write, here and on disk: a write that half-happened, or one a crash
        // left standing, is still put back.
        lease = Lease{shown.identity, *current, target};
        if (!storeLease(journal, lease)) {
            lease.reset();
            return fail(MicrophoneMuteError::Kind::unconfirmed);
        }
        // Armed before the input opens: a run killed between the two still leaves it muted.
        if (watch && !target && !watch->arm(shown.identity.uid))
            qWarning("Nothing watches this hold to talk: should TALVORN end during it, the microphone is muted "
                     "again at the next start.");
        if (auto written = hardware.setMuted(target, shown.identity); !written)
            return std::unexpected(written.error());
    }
    return confirm(hardware, shown.identity, target);
}

std::expected<void, MicrophoneMuteError> MicrophoneMuteEngine::restoreNow(MicrophoneMuteHardware& hardware,
                                                                           std::optional<Lease>& lease,
                                                                           platform::Defaults* journal,
                                                                           MicrophoneHoldWatching* watch) {
    if (!lease)
        return {};
    const auto done = [&] {
        lease.reset();
        storeLease(journal, std::nullopt);
        if (watch)
            watch->disarm();
    };
    // The held input by its name: a module reload or a replug during the hold gives it a new object id,
    // and it comes back open.
    // Gone, it is not replaced by another input here: the hold still runs, and ends by its own rules.
    if (auto located = hardware.locate(lease->identity.uid, false))
        lease->identity = *located;
    auto now = hardware.state(lease->identity);
    if (!now)
        return std::unexpected(now.error());
    if (!now->muted)
        return fail(MicrophoneMuteError::Kind::restore);
    // Someone changed the mute since the hold: theirs stands.
    if (*now->muted != lease->written) {
        done();
        return {};
    }
    if (!now->writable)
        return fail(MicrophoneMuteError::Kind::restore);
    if (auto written = hardware.setMuted(lease->before, lease->identity); !written)
        return std::unexpected(written.error());
    auto after = hardware.state(lease->identity);
    if (!after)
        return std::unexpected(after.error());
    if (after->muted != lease->before)
        return fail(MicrophoneMuteError::Kind::restore);
    done();
    return {};
}

} // namespace talvorn
