#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"

#include <QPointer>
#include <chrono>

namespace talvorn {

namespace platform {
class HyperKey;
struct KeyDefinition;
} // namespace platform

class PeerChangeJournal;

// Caps Lock as the hyper key in the journal of changes made outside the program: the key found again
// by its name in whatever keyboard map is loaded, what it did before kept with the entry. A map loaded
// afresh (a layout switch, setxkbmap) is the keymap's return: the key as that map has it becomes what
// to go back to, and the hyper key is made again. The key's map is the main thread's: the journal's
// worker hands each call there and waits at most `mainThreadWait`.
class HyperKeyChange final : public PeerChangeAdapter {
public:
    static inline const QString kindName = QStringLiteral("hyperKey");
    // The key's name in every XKB map.
    static inline const QString capsName = QStringLiteral("CAPS");
    // Where a build before the journal kept the change: a flag, and the key's definition before.
    static inline const QString legacyAppliedKey = QStringLiteral("talvorn.input.hyper.applied");
    static inline const QString legacyOriginalKey = QStringLiteral("talvorn.input.hyper.original");
    static constexpr std::chrono::milliseconds mainThreadWait{3000};
    static const QString remapFailed;
    static const QString putBackFailed;

    HyperKeyChange(platform::HyperKey& key, PeerChangeJournal& journal);

    static PeerChange change(const platform::KeyDefinition& before);

    QString kind() const override { return kindName; }
    // The original first: the flag alone only says the key was ours, so it stands for the standard key.
    QStringList legacyKeys() const override { return {legacyOriginalKey, legacyAppliedKey}; }
    QList<PeerChange> adoptLegacy(const QString& key, const QVariant& value) const override;
    PeerChangeResult undo(const PeerChange& change) override;
    PeerChangeResult reapply(const PeerChange& change) override;

    // Main thread. Makes Caps Lock the hyper key unless the live map has it already, noting first what
    // the key does now; a failure's sentence says why it is not in effect.
    PeerChangeResult applyNow();
    // Main thread. Puts the key of `change` back while the live map has the hyper key.
    PeerChangeResult undoNow(const PeerChange& change);

private:
    platform::HyperKey& m_key;
    QPointer<PeerChangeJournal> m_journal;
};

} // namespace talvorn
