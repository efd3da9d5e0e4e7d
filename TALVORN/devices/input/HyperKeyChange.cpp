#include "TALVORN/devices/input/HyperKeyChange.h"

#include "TALVORN/devices/input/MainThreadCall.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/input/HyperKey.h"
#include "platform/input/KeyDefinition.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

PeerChangeResult failed(const QString& sentence) {
    return {PeerChangeResult::Outcome::failed, sentence, {}, {}};
}

QJsonObject definitionValue(const platform::KeyDefinition& definition) {
    return QJsonDocument::fromJson(definition.toJson()).object();
}

} // namespace

const QString HyperKeyChange::remapFailed = QStringLiteral("Caps Lock couldn't be remapped.");
const QString HyperKeyChange::putBackFailed = QStringLiteral("Caps Lock couldn't be put back as it was.");

HyperKeyChange::HyperKeyChange(platform::HyperKey& key, PeerChangeJournal& journal)
    : m_key(key)
    , m_journal(&journal) {}

PeerChange HyperKeyChange::change(const platform::KeyDefinition& before) {
    PeerChange change;
    change.peer = PeerChange::keymap;
    change.kind = kindName;
    change.object = capsName;
    change.before = definitionValue(before);
    change.ours = QStringLiteral("hyper");
    return change;
}

QList<PeerChange> HyperKeyChange::adoptLegacy(const QString& key, const QVariant& value) const {
    if (key == legacyAppliedKey && !value.toBool())
        return {};
    // A record that can't be read puts back the standard Caps Lock rather than nothing.
    std::optional<platform::KeyDefinition> before;
    if (key == legacyOriginalKey && value.typeId() == QMetaType::QByteArray)
        before = platform::KeyDefinition::fromJson(value.toByteArray());
    PeerChange adopted = change(before.value_or(platform::KeyDefinition::standardCapsLock()));
    adopted.state = PeerChange::State::applied;
    return {adopted};
}

PeerChangeResult HyperKeyChange::applyNow() {
    const auto inForce = m_key.hyperInForce();
    if (!inForce)
        return failed(inForce.error().message);
    if (!m_journal)
        return failed(remapFailed);
    const std::optional<PeerChange> noted = m_journal->entry(kindName, capsName);
    if (*inForce) {
        // In force with nothing noted (the note was lost): Caps Lock as the maps ship it is what to go
        // back to. Noted again over one an earlier run left, so this run owns it (and keeps its before).
        if (const auto kept = m_journal->record(noted.value_or(change(platform::KeyDefinition::standardCapsLock())));
            !kept)
            return failed(kept.error().message);
        m_journal->setState(kindName, capsName, PeerChange::State::applied);
        return {};
    }
    // Not in force, whatever the journal says (a new session, a reloaded map): the key as it is now is
    // what to go back to, and an older note describes a map that is gone.
    const auto caps = m_key.capsDefinition();
    m_journal->forget(kindName, capsName);
    if (!caps)
        return failed(caps.error().message);
    if (const auto kept = m_journal->record(change(*caps)); !kept)
        return failed(kept.error().message);
    if (!m_key.makeHyper()) {
        m_journal->forget(kindName, capsName);
        return failed(remapFailed);
    }
    m_journal->setState(kindName, capsName, PeerChange::State::applied);
    return {};
}

PeerChangeResult HyperKeyChange::undoNow(const PeerChange& change) {
    const auto inForce = m_key.hyperInForce();
    if (!inForce)
        return {PeerChangeResult::Outcome::peerAway, {}, {}, {}};
    // Not in force: the map was loaded afresh since, and its Caps Lock is the desktop's own already.
    if (!*inForce)
        return {};
    const std::optional<platform::KeyDefinition> before =
        platform::KeyDefinition::fromJson(QJsonDocument(change.before.toObject()).toJson(QJsonDocument::Compact));
    if (!m_key.restore(before.value_or(platform::KeyDefinition::standardCapsLock())))
        return failed(putBackFailed);
    return {};
}

PeerChangeResult HyperKeyChange::undo(const PeerChange& change) {
    return onMainThread<PeerChangeResult>([this, change] { return undoNow(change); }, mainThreadWait)
        .value_or(PeerChangeResult{PeerChangeResult::Outcome::peerAway, {}, {}, {}});
}

PeerChangeResult HyperKeyChange::reapply(const PeerChange&) {
    return onMainThread<PeerChangeResult>([this] { return applyNow(); }, mainThreadWait)
        .value_or(PeerChangeResult{PeerChangeResult::Outcome::peerAway, {}, {}, {}});
}

} // namespace talvorn
