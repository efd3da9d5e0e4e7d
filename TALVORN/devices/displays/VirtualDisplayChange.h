#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"

#include <QSize>

namespace talvorn {

namespace platform {
class DisplayServer;
} // namespace platform

// A virtual display in the journal of changes made outside the program: a monitor without an output,
// which the X server keeps after the process that made it ended, even by a crash. Found again by its
// monitor name; undoing removes it. Any thread: the
// server opens a connection per call.
class VirtualDisplayChange final : public PeerChangeAdapter {
public:
    static inline const QString kindName = QStringLiteral("virtualDisplay");

    explicit VirtualDisplayChange(platform::DisplayServer& server);

    // The entry for the monitor `name` of `pixels` and `millimetres`.
    static PeerChange change(const QString& name, QSize pixels, QSize millimetres);

    QString kind() const override { return kindName; }
    // The displays a run made go with it: none is made again on a peer's word.
    OnReturn onPeerReturn() const override { return OnReturn::undo; }
    PeerChangeResult undo(const PeerChange& change) override;
    PeerChangeResult reapply(const PeerChange& change) override { return undo(change); }

private:
    platform::DisplayServer& m_server;
};

} // namespace talvorn
