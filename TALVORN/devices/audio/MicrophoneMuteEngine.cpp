#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"

#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QJsonArray>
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

// Keeps the standing lease; false when it could not be stored.
bool storeLease(PeerChangeJournal* journal, const MicrophoneMuteEngine::Lease& lease) {
    return !journal || journal->record(MicrophoneMuteEngine::leaseChange(lease)).has_value();
}

// The lease on `uid` is over.
void dropLease(PeerChangeJournal* journal, const QString& uid) {
    if (journal)
        journal->forget(MicrophoneMuteEngine::holdKind, uid);
}

// The microphone's side of the journal: a hold to talk a run left standing is muted again by its
// input's name; this run's hold is the controller's, which ends it itself when the server returns.
class MicrophoneHoldChanges final : public PeerChangeAdapter {
public:
    MicrophoneHoldChanges(std::shared_ptr<MicrophoneMuteHardware> hardware, std::shared_ptr<MicrophoneHoldWatching> watch)
        : m_hardware(std::move(hardware))
        , m_watch(std::move(watch)) {}

    QString kind() const override { return MicrophoneMuteEngine::holdKind; }
    OnReturn onPeerReturn() const override { return OnReturn::leftToTool; }
    QStringList legacyKeys() const override { return {MicrophoneMuteEngine::holdKey}; }
    QList<PeerChange> adoptLegacy(const QString&, const QVariant& value) const override {
        // Damaged: adopted as nothing, so it is left for a look, never rewritten.
        if (value.typeId() != QMetaType::QByteArray)
            return {};
        const std::optional<MicrophoneMuteEngine::Lease> lease = MicrophoneMuteEngine::decodeLease(value.toByteArray());
        if (!lease)
            return {};
        return {MicrophoneMuteEngine::leaseChange(*lease)};
    }
    PeerChangeResult undo(const PeerChange& change) override {
        return MicrophoneMuteEngine::recoverNow(*m_hardware, change, m_watch.get());
    }
    // Never asked of a hold (the controller keeps its own at the server's return); muted is the safe end.
    PeerChangeResult reapply(const PeerChange& change) override { return undo(change); }

private:
    std::shared_ptr<MicrophoneMuteHardware> m_hardware;
    std::shared_ptr<MicrophoneHoldWatching> m_watch;
};

// What a recovery did, as its result's detail: whether the held input was muted, and the others.
QJsonObject leftHoldDetail(const MicrophoneLeftHold& done) {
    return {{QStringLiteral("heldMuted"), done.heldMuted}, {QStringLiteral("others"), QJsonArray::fromStringList(done.others)}};
}

void addLeftHold(MicrophoneLeftHold& into, const QJsonObject& detail) {
    into.heldMuted = into.heldMuted || detail.value(QStringLiteral("heldMuted")).toBool();
    for (const QJsonValue& other : detail.value(QStringLiteral("others")).toArray())
        into.addOther(other.toString());
}

} // namespace

PeerChange MicrophoneMuteEngine::leaseChange(const Lease& lease) {
    return PeerChange{PeerChange::soundServer,
                      holdKind,
                      lease.identity.uid,
                      QJsonObject{{QStringLiteral("object"), qint64(lease.identity.objectID)}},
                      lease.before,
                      lease.written,
                      false,
                      PeerChange::State::pending,
                      {}};
}

std::optional<MicrophoneMuteEngine::Lease> MicrophoneMuteEngine::changeLease(const PeerChange& change) {
    const double id = change.where.value(QStringLiteral("object")).toDouble(0);
    if (change.object.isEmpty() || !change.before.isBool() || !change.ours.isBool() || id < 0 ||
        id > double(0xffff'ffffu))
        return std::nullopt;
    return Lease{AudioRouteIdentity{quint32(id), change.object}, change.before.toBool(), change.ours.toBool()};
}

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

MicrophoneMuteEngine::MicrophoneMuteEngine(std::shared_ptr<MicrophoneMuteHardware> hardware, PeerChangeJournal* journal,
                                           std::shared_ptr<MicrophoneHoldWatching> watch)
    : m_hardware(std::move(hardware))
    , m_journal(journal)
    , m_watch(std::move(watch)) {
    registerWithJournal();
}

MicrophoneMuteEngine::MicrophoneMuteEngine(std::shared_ptr<MicrophoneMuteHardware> hardware,
                                           platform::Defaults* defaults,
                                           std::shared_ptr<MicrophoneHoldWatching> watch)
    : m_hardware(std::move(hardware))
    , m_ownJournal(defaults ? std::make_unique<PeerChangeJournal>(defaults) : nullptr)
    , m_journal(m_ownJournal.get())
    , m_watch(std::move(watch)) {
    registerWithJournal();
}

void MicrophoneMuteEngine::registerWithJournal() {
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("microphone mute"));
    if (m_journal)
        m_journal->addAdapter(std::make_shared<MicrophoneHoldChanges>(m_hardware, m_watch));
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
        return holdNow(*m_hardware, m_lease, action, shown, m_journal, m_watch.get());
    });
}

QFuture<std::expected<std::optional<bool>, MicrophoneMuteError>> MicrophoneMuteEngine::restore() {
    return QtConcurrent::run(&m_pool, [this] { return restoreNow(*m_hardware, m_lease, m_journal, m_watch.get()); });
}

QFuture<void> MicrophoneMuteEngine::forget() {
    return QtConcurrent::run(&m_pool, [this] {
        if (m_lease)
            dropLease(m_journal, m_lease->identity.uid);
        m_lease.reset();
        if (m_watch)
            m_watch->disarm();
    });
}

QFuture<MicrophoneLeftHold> MicrophoneMuteEngine::recoverLeftHold() {
    bool left = false;
    if (m_journal)
        for (const PeerChange& change : m_journal->entries(holdKind))
            left = left || m_journal->isLeftover(change.kind, change.object);
    // Nothing left, as at every start but one after a crash mid-hold: answered here, without a thread
    // started for it while the first window is built.
    if (!left && !(m_watch && m_watch->hasMutedAgain()))
        return QtFuture::makeReadyFuture(MicrophoneLeftHold{});
    if (!left) {
        // The watcher's word alone (the lease was given up before it acted): told as it is.
        return QtConcurrent::run(&m_pool, [hardware = m_hardware, watch = m_watch] {
            MicrophoneLeftHold done = watch->takeMutedAgain();
            for (QString& input : done.others)
                input = hardware->nameOf(input);
            return done;
        });
    }
    // The journal's one recovery of the entry, which takes the watcher's word with it.
    return m_journal->putBackLeftovers(holdKind).then([](const QList<PeerChangeReport>& reports) { return leftHold(reports); });
}

MicrophoneLeftHold MicrophoneMuteEngine::leftHold(const QList<PeerChangeReport>& reports) {
    MicrophoneLeftHold done;
    for (const PeerChangeReport& report : reports)
        if (report.leftover && report.change.kind == holdKind)
            addLeftHold(done, report.result.detail);
    return done;
}

PeerChangeResult MicrophoneMuteEngine::recoverNow(MicrophoneMuteHardware& hardware, const PeerChange& left,
                                                  MicrophoneHoldWatching* watch) {
    // One account of what the crash left muted, whoever muted it: the watcher the moment the run
    // died, and this start for what still stood; neither's word replaces the other's.
    MicrophoneLeftHold done = watch ? watch->takeMutedAgain() : MicrophoneLeftHold{};
    const auto told = [&](PeerChangeResult::Outcome outcome) {
        for (QString& input : done.others)
            input = hardware.nameOf(input);
        return PeerChangeResult{outcome, {}, {}, leftHoldDetail(done)};
    };
    // Damaged: kept for a look, and nothing is changed on its word.
    const std::optional<Lease> lease = changeLease(left);
    if (!lease)
        return told(PeerChangeResult::Outcome::failed);
    // Only a hold to talk is put back: a hold to mute left the microphone shut, and opening it on our
    // own would make it live when nobody asked.
    if (!lease->before || lease->written)
        return told(PeerChangeResult::Outcome::done);
    // By the input's name, whatever its object id is now; where it is gone, the default input stands
    // in, since a live microphone is what the hold must not leave.
    auto now = hardware.locate(lease->identity.uid, true);
    // The server does not answer, or there is no input at all: tried again when it returns, or at a
    // later start.
    if (!now)
        return told(PeerChangeResult::Outcome::peerAway);
    auto shown = hardware.state(*now);
    if (!shown)
        return told(PeerChangeResult::Outcome::peerAway);
    // Muted meanwhile (by the user, the device, or the watcher): nothing of ours stands.
    if (shown->muted != std::optional<bool>(lease->written))
        return told(PeerChangeResult::Outcome::done);
    std::optional<Lease> standing = Lease{*now, lease->before, lease->written};
    if (!restoreNow(hardware, standing))
        return told(PeerChangeResult::Outcome::peerAway);
    auto after = hardware.state(*now);
    if (!after || after->muted != std::optional<bool>(true))
        return told(PeerChangeResult::Outcome::peerAway);
    if (now->uid == lease->identity.uid)
        done.heldMuted = true;
    else
        done.addOther(now->uid);
    return told(PeerChangeResult::Outcome::done);
}

std::expected<MicrophoneMuteState, MicrophoneMuteError>
MicrophoneMuteEngine::holdNow(MicrophoneMuteHardware& hardware, std::optional<Lease>& lease, MicrophoneAction action,
                              const MicrophoneMuteState& shown, PeerChangeJournal* journal,
                              MicrophoneHoldWatching* watch) {
    const bool target = action == MicrophoneAction::mute;
    // The hold standing on this input written again (the server restarted under it): what the input
    // showed before the hold is still what its end puts back.
    const bool again = lease && lease->identity.uid == shown.identity.uid && lease->written == target;
    auto current = validate(hardware, shown, lease.has_value() && !again);
    if (!current)
        return std::unexpected(current.error());
    if (action == MicrophoneAction::toggle)
        return fail(MicrophoneMuteError::Kind::changed);
    // An input that already shows the held value is not written and leaves nothing to put back.
    if (target != *current) {
        // Recorded before the write, here and on disk: a write that half-happened, or one a crash
        // left standing, is still put back.
        lease = Lease{shown.identity, again ? lease->before : *current, target};
        if (!storeLease(journal, *lease)) {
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

std::expected<std::optional<bool>, MicrophoneMuteError>
MicrophoneMuteEngine::restoreNow(MicrophoneMuteHardware& hardware, std::optional<Lease>& lease, PeerChangeJournal* journal,
                                 MicrophoneHoldWatching* watch) {
    if (!lease)
        return std::optional<bool>{};
    const auto done = [&] {
        dropLease(journal, lease->identity.uid);
        lease.reset();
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
        return now->muted;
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
    return after->muted;
}

} // namespace talvorn
