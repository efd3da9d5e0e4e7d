#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"
#include "platform/PlatformError.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace talvorn::platform {
class Defaults;
} // namespace talvorn::platform

namespace talvorn {

// What one pass did with one entry.
struct PeerChangeReport {
    enum class Pass {
        // The program started: what a previous run left (killed, or its peer away at its quit) is put back.
        start,
        // The peer came back: this run's entries are written again (or put back, as the kind says),
        // and what a previous run left is put back.
        peerReturn,
        // The program quits: every entry is put back.
        quit,
    };
    Pass pass = Pass::start;
    PeerChange change;
    PeerChangeResult result;
    // The entry was made by an earlier run of the program.
    bool leftover = false;
    // Our value was written again (else the value before was put back).
    bool reapplied = false;
};

// The one journal of changes the program made outside itself, and their one owner: every change is
// recorded here before it is written to the peer, is written again or put back when the peer comes
// back, is put back when the program quits, and what a killed run left is put back at the next start.
// Kept in the user defaults under `key`, as one list.
//
// Threading: record, setState, forget, entry and entries may be called from any thread (the tools'
// engines record from their own). addAdapter, start, peerReturned and finishForQuit are main-thread
// calls; the adapters run on the journal's worker, and the reports come back on the main thread.
class PeerChangeJournal final : public QObject {
    Q_OBJECT

public:
    static const QString key;
    // A stored journal larger than this is not read (it can only be damaged) and is kept aside.
    static constexpr qsizetype maxStoredBytes = 1 << 20;

    // `defaults` null keeps the journal in memory only.
    explicit PeerChangeJournal(platform::Defaults* defaults, QObject* parent = nullptr);
    ~PeerChangeJournal() override;

    // Registers the adapter of one kind and reads its old keys into the journal (once each). Added after
    // start(), what an earlier run left of its kind is put back at once.
    void addAdapter(std::shared_ptr<PeerChangeAdapter> adapter);
    // Waits for the pass out and lets go of every adapter, so none is called once the tools behind
    // them go; the entries stay. Main thread.
    void closeAdapters();

    // Records `change` (replacing the entry of the same kind and object) before the caller writes it
    // to the peer; a durable-first change is on disk for good when this returns. When an entry a
    // previous run left is replaced, its `before` is kept: that, not our earlier value, is what the
    // object held before us. An error means nothing was recorded, and the caller must not make the
    // change.
    std::expected<void, platform::PlatformError> record(PeerChange change);
    // The entry's state (pending → applied once the peer holds our value).
    void setState(const QString& kind, const QString& object, PeerChange::State state);
    // The change is over (the tool put it back itself, or the user's own value replaced ours).
    void forget(const QString& kind, const QString& object);
    // Every entry of `kind` at once, for a tool that keeps its changes as one list (per-app volume);
    // an error means the journal holds what it held, and the caller must not make the change.
    std::expected<void, platform::PlatformError> replaceKind(const QString& kind, QList<PeerChange> changes);
    // Reads an old key of `kind` into the journal (see PeerChangeAdapter::adoptLegacy), for a tool that
    // keeps its entries without an adapter. Main thread, or before the journal is shared.
    void adopt(const QString& kind, const QString& legacyKey,
               const std::function<QList<PeerChange>(const QVariant& value)>& read);
    std::optional<PeerChange> entry(const QString& kind, const QString& object) const;
    // Every entry, or those of one kind.
    QList<PeerChange> entries(const QString& kind = {}) const;
    // Whether the entry was made by an earlier run and not yet put back.
    bool isLeftover(const QString& kind, const QString& object) const;

    // Puts back on the worker what a previous run left; `startFinished` follows. Call once every tool
    // running at start added its adapter.
    void start();
    // Puts back now what an earlier run left of one kind, for a tool that must have that done before it
    // touches the objects itself; the reports are also told through passFinished. An entry already
    // being put back by another pass is not taken twice.
    QFuture<QList<PeerChangeReport>> putBackLeftovers(const QString& kind);
    bool hasStarted() const { return m_startFinished; }
    // A peer (PeerChange::soundServer, …) came back after it went away.
    void peerReturned(const QString& peer);
    // Puts every entry back, then calls `done` on the main thread. An entry whose peer is away stays
    // for the next start.
    void finishForQuit(std::function<void()> done);
    // Whether the quit has anything to put back (main thread).
    bool hasPendingWork() const;
    // The entries whose object could not be found again, with their sentences.
    QList<PeerChange> lost() const;

signals:
    // One pass ended; `reports` holds what it did with each entry it took.
    void passFinished(PeerChangeReport::Pass pass, const QList<PeerChangeReport>& reports);
    void startFinished();
    // The lost entries changed.
    void lostChanged();

private:
    struct Task {
        PeerChange change;
        bool leftover = false;
        bool reapply = false;
    };

    std::shared_ptr<PeerChangeAdapter> adapter(const QString& kind) const;
    void adoptLegacy(PeerChangeAdapter& adapter);
    bool storeLocked();
    QFuture<QList<PeerChangeReport>> runPass(PeerChangeReport::Pass pass, std::vector<Task> tasks,
                                             std::function<void()> done);
    void settle(PeerChangeReport::Pass pass, const QList<PeerChangeReport>& reports, const QStringList& taken);

    platform::Defaults* m_defaults = nullptr;
    std::vector<std::shared_ptr<PeerChangeAdapter>> m_adapters;
    mutable std::mutex m_mutex;
    QList<PeerChange> m_entries;
    // kind + '\n' + object of the entries an earlier run left.
    QSet<QString> m_leftovers;
    // Of the entries a pass has taken and not yet settled.
    QSet<QString> m_inFlight;
    // The quit's `done`, while it waits for a pass still out.
    std::function<void()> m_quitAfterPasses;
    bool m_started = false;
    bool m_startFinished = false;
    QThreadPool m_pool;
};

} // namespace talvorn
