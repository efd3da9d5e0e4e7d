#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace talvorn {

// What an adapter did with one entry.
struct PeerChangeResult {
    enum class Outcome {
        // Put back (or written again); the journal forgets an entry put back.
        done,
        // The object is not there by its name any more: the entry is kept as lost, with `sentence`.
        gone,
        // The peer does not answer now: the entry waits for the peer's return (or the next start).
        peerAway,
        // The peer refused: the entry is kept as it was, and `sentence` is said.
        failed,
    };
    Outcome outcome = Outcome::done;
    // For the user: what was put back, or why not; empty when nothing needs saying.
    QString sentence;
    // What the adapter learned while doing it (the object found under a new number); written into the
    // entry when it is kept.
    QJsonObject where;
    // What the adapter did, for its tool to tell in its own words (the inputs it muted).
    QJsonObject detail;
};

// One kind of change made in a peer: how to find its object again by name, put the value before back,
// and write ours again once the peer returned. One adapter per kind, registered with the journal by the
// tool that makes such changes.
//
// Threading: the journal calls find, undo and reapply on its own worker thread, one call at a time,
// never two of any adapters at once; they may block (each call should give up within a few seconds:
// the quit waits for them). legacyKeys and adoptLegacy are called once, on the main thread, by addAdapter.
class PeerChangeAdapter {
public:
    virtual ~PeerChangeAdapter() = default;

    // The kind of every entry this adapter handles (PeerChange::kind).
    virtual QString kind() const = 0;

    // What an entry made during this run needs when its peer comes back: our value written again
    // (reapply), the value before put back (undo), or nothing from the journal (leftToTool: the running
    // tool follows the peer's return itself and ends the change by its own rules, as a hold to talk
    // does; what an earlier run left is still put back by the journal).
    enum class OnReturn { reapply, undo, leftToTool };
    virtual OnReturn onPeerReturn() const { return OnReturn::reapply; }

    // The keys the tool kept such changes under before the journal, read once into it when the adapter
    // is added. `value` is the key's stored value; an empty answer adopts nothing, and the key is then
    // left as it is (a value that can't be read is never removed or written over).
    virtual QStringList legacyKeys() const { return {}; }
    virtual QList<PeerChange> adoptLegacy(const QString& key, const QVariant& value) const {
        (void)key;
        (void)value;
        return {};
    }

    // Puts `change.before` back on the object named `change.object` (only where it still holds
    // `change.ours`, when the adapter can tell: a value the user set since is theirs).
    virtual PeerChangeResult undo(const PeerChange& change) = 0;
    // Writes `change.ours` again on the object named `change.object`.
    virtual PeerChangeResult reapply(const PeerChange& change) = 0;
};

} // namespace talvorn
