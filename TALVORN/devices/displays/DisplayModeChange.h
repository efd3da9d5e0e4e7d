#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"

namespace talvorn {

namespace platform {
class DisplayServer;
struct DisplayTopology;
} // namespace platform

// A display mode on trial (the keep-or-revert countdown) in the journal of changes made outside the
// program: the display found again by its connector (its output id only as a hint that must agree),
// and the mode before put back only while the display still shows the mode we set, which both are
// checked by their size and timings as well as their ids, so a later server's reused numbers are
// never taken for ours. Durable before the mode is written: a kill within the second still has it put
// back at the next start. Any thread: the server opens a connection per call.
class DisplayModeChange final : public PeerChangeAdapter {
public:
    static inline const QString kindName = QStringLiteral("displayMode");
    // Where a build before the journal kept its one unconfirmed change.
    static inline const QString legacyKey = QStringLiteral("talvorn.displays.pendingMode.v1");

    explicit DisplayModeChange(platform::DisplayServer& server);

    // The entry for a change of `output` (on `connector`) from mode `previous` to `target`, both read
    // from `topology` for their sizes.
    static PeerChange change(quint32 output, const QString& connector, quint32 previous, quint32 target,
                             const platform::DisplayTopology& topology);

    QString kind() const override { return kindName; }
    // A mode on trial is never written again on a peer's word; its countdown is over with the run.
    OnReturn onPeerReturn() const override { return OnReturn::undo; }
    QStringList legacyKeys() const override { return {legacyKey}; }
    QList<PeerChange> adoptLegacy(const QString& key, const QVariant& value) const override;
    PeerChangeResult undo(const PeerChange& change) override;
    PeerChangeResult reapply(const PeerChange& change) override { return undo(change); }

    static const QString revertFailedSentence;

private:
    platform::DisplayServer& m_server;
};

} // namespace talvorn
