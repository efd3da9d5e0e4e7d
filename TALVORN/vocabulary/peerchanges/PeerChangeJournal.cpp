/*
 * Keeps a stored list of values changed in peers and runs passes that undo them, or write them
 * again, through the adapter of their kind. The pass starters copy entries into tasks under
 * m_mutex, runPass claims them in m_inFlight and gives them to a one-thread pool, and settle,
 * queued back to the journal's thread, updates the list and releases the claims. The lock is not
 * held while an adapter undoes or reapplies, so a tool may record the same object meanwhile; the
 * worker and settle look at m_leftovers again for that reason. The mutex is not recursive: code
 * that holds it must not call a method that locks it.
 */
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace talvorn {

const QString PeerChangeJournal::key = QStringLiteral("talvorn.peerChanges.v1");

namespace {

// The newline keeps two pairs apart that would otherwise join to the same text: "a" with "bc"
// gives "a\nbc", "ab" with "c" gives "ab\nc". replaceKind relies on the same form for its prefix
// match, so no kind may contain a newline.
QString identity(const QString& kind, const QString& object) {
    return kind + QLatin1Char('\n') + object;
}

// Why a change was not made: the journal could not keep it first.
platform::PlatformError notNoted() {
    return {QStringLiteral("TALVORN could not keep a note of the change it was about to make, so it did not make "
                           "it. Check that the disk has free space, then try again."),
            platform::PlatformError::Reason::failed};
}

QString identity(const PeerChange& change) {
    return identity(change.kind, change.object);
}

} // namespace

PeerChangeJournal::PeerChangeJournal(platform::Defaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    // One thread makes the pool a queue: passes run in the order they were submitted, and no two
    // adapter calls overlap.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("peer changes"));
    if (!m_defaults)
        return;
    const std::optional<QByteArray> stored = m_defaults->data(key);
    if (!stored)
        return;
    std::optional<QList<PeerChange>> changes;
    // A journal over the limit (1 << 20, or 1,048,576 bytes) is not decoded, so it takes the same
    // path as one that fails to decode.
    if (stored->size() <= maxStoredBytes)
        changes = PeerChange::decode(*stored);
    if (!changes) {
        // Never written over: kept aside, and the journal starts empty.
        qWarning("The journal of changes made outside TALVORN could not be read; it is kept as %s.recovery.",
                 qPrintable(key));
        (void)m_defaults->setValue(key + QStringLiteral(".recovery"), *stored);
        return;
    }
    // Whatever is in storage at construction came from an earlier run, so each entry is marked as
    // a leftover. The mark itself is not stored; it lives in m_leftovers until the entry is put
    // back, forgotten or taken over by record or replaceKind.
    m_entries = std::move(*changes);
    for (const PeerChange& change : m_entries)
        m_leftovers.insert(identity(change));
}

PeerChangeJournal::~PeerChangeJournal() {
    // The worker calls isLeftover and entry through a plain `this`, so the members must outlive
    // any pass still running.
    m_pool.waitForDone();
}

void PeerChangeJournal::closeAdapters() {
    // The wait comes first so that no adapter is in use when the journal drops it. Passes started
    // afterwards find no adapter and leave the entries where they are.
    m_pool.waitForDone();
    m_adapters.clear();
}

void PeerChangeJournal::addAdapter(std::shared_ptr<PeerChangeAdapter> adapter) {
    if (!adapter)
        return;
    // The old keys are read before the adapter is registered, so a late adapter's pass below
    // already covers what was just adopted.
    adoptLegacy(*adapter);
    const QString kind = adapter->kind();
    m_adapters.push_back(std::move(adapter));
    // Before start() nothing is put back here, because start() gathers the leftovers of all kinds
    // in one pass.
    if (m_started)
        (void)putBackLeftovers(kind);
}

// Takes no lock, since runPass, peerReturned and hasPendingWork call it with m_mutex held. The
// first adapter registered for a kind wins.
std::shared_ptr<PeerChangeAdapter> PeerChangeJournal::adapter(const QString& kind) const {
    for (const auto& adapter : m_adapters)
        if (adapter->kind() == kind)
            return adapter;
    return nullptr;
}

// The caller must hold m_mutex. With no defaults this counts as success, which lets the
// memory-only journal accept changes; an empty list removes the key instead of storing an empty
// journal.
bool PeerChangeJournal::storeLocked() {
    if (!m_defaults)
        return true;
    if (m_entries.isEmpty())
        return m_defaults->remove(key).has_value();
    return m_defaults->setValue(key, PeerChange::encode(m_entries)).has_value();
}

std::expected<void, platform::PlatformError> PeerChangeJournal::record(PeerChange change) {
    std::lock_guard lock(m_mutex);
    // Both collections are copied before any edit so that refuse can restore them together; an
    // entry brought back without its leftover mark would be treated as this run's own.
    const QList<PeerChange> previous = m_entries;
    const QSet<QString> previousLeftovers = m_leftovers;
    const QString id = identity(change);
    // Read now because `change` is moved from below.
    const bool durableFirst = change.durableFirst;
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const PeerChange& entry) { return entry.sameObject(change); });
    if (found != m_entries.end()) {
        // Removing the mark both tests for a leftover and hands the entry to this run. If the
        // leftover says before 30, ours 50, and the tool now records before 50, ours 70, the entry
        // becomes before 30, ours 70, so a later undo returns to 30. For an entry of this run, the
        // caller's `before` is taken as given.
        if (m_leftovers.remove(id))
            change.before = found->before;
        *found = std::move(change);
    } else {
        m_entries.append(std::move(change));
    }
    // Puts memory back first, then writes that older list again, because the new one may already
    // have been stored when makeDurable failed.
    const auto refuse = [&] {
        m_entries = previous;
        m_leftovers = previousLeftovers;
        (void)storeLocked();
        return std::unexpected(notNoted());
    };
    if (!storeLocked())
        return refuse();
    // Only changes that ask for it pay for the flush; the others count as recorded once the
    // defaults accept them.
    if (durableFirst && m_defaults && !m_defaults->makeDurable())
        return refuse();
    return {};
}

void PeerChangeJournal::setState(const QString& kind, const QString& object, PeerChange::State state) {
    std::lock_guard lock(m_mutex);
    // An entry already in the wanted state is skipped, which saves a write to the defaults when a
    // tool repeats the call.
    for (PeerChange& entry : m_entries)
        if (entry.kind == kind && entry.object == object && entry.state != state) {
            entry.state = state;
            (void)storeLocked();
        }
}

void PeerChangeJournal::forget(const QString& kind, const QString& object) {
    std::lock_guard lock(m_mutex);
    const qsizetype removed =
        m_entries.removeIf([&](const PeerChange& entry) { return entry.kind == kind && entry.object == object; });
    // The mark goes too; otherwise a later entry for the same object would be taken for one from
    // an earlier run and be undone when its peer returns.
    m_leftovers.remove(identity(kind, object));
    if (removed > 0)
        (void)storeLocked();
}

std::optional<PeerChange> PeerChangeJournal::entry(const QString& kind, const QString& object) const {
    std::lock_guard lock(m_mutex);
    for (const PeerChange& entry : m_entries)
        if (entry.kind == kind && entry.object == object)
            return entry;
    return std::nullopt;
}

QList<PeerChange> PeerChangeJournal::entries(const QString& kind) const {
    std::lock_guard lock(m_mutex);
    if (kind.isEmpty())
        return m_entries;
    QList<PeerChange> found;
    for (const PeerChange& entry : m_entries)
        if (entry.kind == kind)
            found.append(entry);
    return found;
}

// The worker also calls this, between adapter calls, to see whether a tool has taken an entry
// over.
bool PeerChangeJournal::isLeftover(const QString& kind, const QString& object) const {
    std::lock_guard lock(m_mutex);
    return m_leftovers.contains(identity(kind, object));
}

QList<PeerChange> PeerChangeJournal::lost() const {
    std::lock_guard lock(m_mutex);
    QList<PeerChange> found;
    for (const PeerChange& entry : m_entries)
        if (entry.state == PeerChange::State::lost)
            found.append(entry);
    return found;
}

// onPeerReturn is not consulted, so entries left to their tool count here as well: the quit puts
// those back too.
bool PeerChangeJournal::hasPendingWork() const {
    std::lock_guard lock(m_mutex);
    // What no adapter can put back (a tool that keeps its own list) gives the quit nothing to do.
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [this](const PeerChange& entry) { return adapter(entry.kind) != nullptr; });
}

void PeerChangeJournal::adoptLegacy(PeerChangeAdapter& adapter) {
    for (const QString& legacyKey : adapter.legacyKeys())
        adopt(adapter.kind(), legacyKey,
              [&](const QVariant& value) { return adapter.adoptLegacy(legacyKey, value); });
}

// The reader runs before the lock is taken, so it may call the journal. If storing fails, the old
// key stays and the next run adopts it again; the check for known entries then prevents
// duplicates.
void PeerChangeJournal::adopt(const QString& kind, const QString& legacyKey,
                              const std::function<QList<PeerChange>(const QVariant& value)>& read) {
    if (!m_defaults)
        return;
    const std::optional<QVariant> value = m_defaults->value(legacyKey);
    if (!value)
        return;
    const QList<PeerChange> found = read(*value);
    // Says nothing the journal can use (or can't be read): left as it is.
    if (found.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    // Each adopted entry is appended before the next is checked, so if the old value names one
    // object twice, the first mention stands.
    for (PeerChange change : found) {
        change.kind = kind;
        // Read before, by a run killed before it removed the key: the journal's entry stands.
        const bool known = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                       [&](const PeerChange& entry) { return entry.sameObject(change); });
        if (known)
            continue;
        // Adopted entries count as left by an earlier run: they get undone, and a tool that
        // records over one inherits its `before`.
        m_leftovers.insert(identity(change));
        m_entries.append(std::move(change));
    }
    // The old key goes only once the journal holds what it said for good.
    if (storeLocked() && m_defaults->makeDurable())
        (void)m_defaults->remove(legacyKey);
}

std::expected<void, platform::PlatformError> PeerChangeJournal::replaceKind(const QString& kind, QList<PeerChange> changes) {
    std::lock_guard lock(m_mutex);
    const QList<PeerChange> previous = m_entries;
    m_entries.removeIf([&](const PeerChange& entry) { return entry.kind == kind; });
    for (PeerChange& change : changes) {
        change.kind = kind;
        m_entries.append(std::move(change));
    }
    // The leftover marks are dropped only after the store succeeds, so on failure the list is all
    // that has to be restored in memory.
    if (!storeLocked()) {
        m_entries = previous;
        return std::unexpected(notNoted());
    }
    // The whole list now belongs to the running tool, so a leftover pass already queued skips
    // these entries. With the newline in the prefix, kind "vol" does not match an identity that
    // starts with "volume\n".
    m_leftovers.removeIf([&](const QString& id) { return id.startsWith(kind + QLatin1Char('\n')); });
    return {};
}

// Setting m_started first makes any adapter added from now on put back its own leftovers. Entries
// that have no adapter yet are passed over by runPass and wait for that.
void PeerChangeJournal::start() {
    m_started = true;
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        for (const PeerChange& change : m_entries)
            if (m_leftovers.contains(identity(change)))
                tasks.push_back({change, true, false});
    }
    (void)runPass(PeerChangeReport::Pass::start, std::move(tasks), [this] {
        m_startFinished = true;
        emit startFinished();
    });
}

// The future can finish before settle has run on the journal's thread. A caller that blocks that
// thread on it gets the reports, but still finds the entries in the journal.
QFuture<QList<PeerChangeReport>> PeerChangeJournal::putBackLeftovers(const QString& kind) {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        for (const PeerChange& change : m_entries)
            if (change.kind == kind && m_leftovers.contains(identity(change)))
                tasks.push_back({change, true, false});
    }
    return runPass(PeerChangeReport::Pass::start, std::move(tasks), {});
}

void PeerChangeJournal::peerReturned(const QString& peer) {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        for (const PeerChange& change : m_entries) {
            if (change.peer != peer)
                continue;
            const bool leftover = m_leftovers.contains(identity(change));
            // onPeerReturn is called with m_mutex held, so an implementation that called back into
            // the journal would deadlock.
            const auto kindAdapter = adapter(change.kind);
            const auto onReturn = kindAdapter ? kindAdapter->onPeerReturn() : PeerChangeAdapter::OnReturn::undo;
            if (!leftover && onReturn == PeerChangeAdapter::OnReturn::leftToTool)
                continue;
            // Leftovers are undone whatever the kind says, since the setting that produced them
            // belonged to an earlier run. A current entry is reapplied or undone as its adapter
            // asks.
            tasks.push_back({change, leftover, !leftover && onReturn == PeerChangeAdapter::OnReturn::reapply});
        }
    }
    if (!tasks.empty())
        (void)runPass(PeerChangeReport::Pass::peerReturn, std::move(tasks), {});
}

// With nothing to put back and no pass out, `done` is called before this method returns; otherwise
// it is called after settle.
void PeerChangeJournal::finishForQuit(std::function<void()> done) {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        // A pass still out (the peer's return, the start's) would keep its entries from the quit's:
        // the quit takes them all once it settled.
        if (!m_inFlight.isEmpty()) {
            // A quit asked again meanwhile is answered with the first.
            m_quitAfterPasses = [first = std::move(m_quitAfterPasses), done = std::move(done)] {
                if (first)
                    first();
                if (done)
                    done();
            };
            return;
        }
        for (const PeerChange& change : m_entries)
            tasks.push_back({change, m_leftovers.contains(identity(change)), false});
    }
    (void)runPass(PeerChangeReport::Pass::quit, std::move(tasks), std::move(done));
}

QFuture<QList<PeerChangeReport>> PeerChangeJournal::runPass(PeerChangeReport::Pass pass, std::vector<Task> tasks,
                                                            std::function<void()> done) {
    std::vector<std::pair<Task, std::shared_ptr<PeerChangeAdapter>>> work;
    {
        std::lock_guard lock(m_mutex);
        // The check and the claim happen under one lock, so two passes cannot both take an entry.
        // The copied shared_ptr keeps the adapter alive for as long as the pass needs it.
        for (Task& task : tasks) {
            // An entry whose tool is not running this time (turned off, or not built) waits for it; one
            // another pass has taken is that pass's.
            auto kindAdapter = adapter(task.change.kind);
            if (!kindAdapter || m_inFlight.contains(identity(task.change)))
                continue;
            m_inFlight.insert(identity(task.change));
            work.emplace_back(std::move(task), std::move(kindAdapter));
        }
    }
    // An empty pass settles at once on the calling thread, so passFinished is still emitted and a
    // waiting `done` still runs.
    if (work.empty()) {
        settle(pass, {}, {});
        if (done)
            done();
        return QtFuture::makeReadyFuture(QList<PeerChangeReport>{});
    }
    // Lists everything claimed, including entries the worker later skips; without that their
    // claims would never be released, and a quit would wait forever.
    QStringList taken;
    for (const auto& item : work)
        taken.append(identity(item.first.change));
    // The destructor waits for the worker, so the journal outlives this run.
    QPointer<PeerChangeJournal> self(this);
    return QtConcurrent::run(&m_pool, [this, self, pass, work = std::move(work), taken, done = std::move(done)] {
        QList<PeerChangeReport> reports;
        for (const auto& [task, kindAdapter] : work) {
            // A tool that took a leftover over since the pass was queued keeps it: not undone.
            if (task.leftover && !isLeftover(task.change.kind, task.change.object))
                continue;
            PeerChangeReport report{pass, task.change, {}, task.leftover, task.reapply};
            report.result = task.reapply ? kindAdapter->reapply(task.change) : kindAdapter->undo(task.change);
            // Taken over while the adapter put it back: the tool's value is written again.
            if (task.leftover && report.result.outcome == PeerChangeResult::Outcome::done &&
                !isLeftover(task.change.kind, task.change.object)) {
                // Pointing the report at the current entry lets settle find it, and marking it
                // reapplied keeps it in the list as this run's. If the tool has forgotten the
                // entry meanwhile, there is nothing to write again.
                if (const std::optional<PeerChange> current = entry(task.change.kind, task.change.object)) {
                    report.change = *current;
                    report.leftover = false;
                    report.reapplied = true;
                    report.result = kindAdapter->reapply(report.change);
                }
            }
            reports.append(std::move(report));
        }
        // settle runs before `done` in the same queued call, so `done` sees the journal already
        // updated.
        QMetaObject::invokeMethod(
            self.data(),
            [self, pass, reports, taken, done] {
                if (self)
                    self->settle(pass, reports, taken);
                if (done)
                    done();
            },
            Qt::QueuedConnection);
        return reports;
    });
}

void PeerChangeJournal::settle(PeerChangeReport::Pass pass, const QList<PeerChangeReport>& reports,
                               const QStringList& taken) {
    bool lostChanged = false;
    {
        std::lock_guard lock(m_mutex);
        for (const QString& id : taken)
            m_inFlight.remove(id);
        bool changed = false;
        for (const PeerChangeReport& report : reports) {
            // Matched by the whole change as the adapter received it, not by identity, so an entry
            // recorded with other values meanwhile is left alone.
            const auto found = std::find(m_entries.begin(), m_entries.end(), report.change);
            // Recorded again while the adapter worked (a leftover taken over by its tool, even with the
            // same values): the newer entry stands.
            if (found == m_entries.end() || (report.leftover && !m_leftovers.contains(identity(*found))))
                continue;
            const bool wasLost = found->state == PeerChange::State::lost;
            // A successful undo ends the entry; a successful reapply keeps it, since our value is
            // in the peer again and must still be undone later.
            const bool undone = report.result.outcome == PeerChangeResult::Outcome::done && !report.reapplied;
            if (!report.result.where.isEmpty())
                found->where = report.result.where;
            switch (report.result.outcome) {
            case PeerChangeResult::Outcome::done:
                if (undone) {
                    m_leftovers.remove(identity(*found));
                    m_entries.erase(found);
                    lostChanged = lostChanged || wasLost;
                    changed = true;
                    // Continues the outer loop, because `found` is no longer valid after the
                    // erase.
                    continue;
                }
                found->state = PeerChange::State::applied;
                found->note.clear();
                break;
            case PeerChangeResult::Outcome::gone:
                found->state = PeerChange::State::lost;
                found->note = report.result.sentence;
                break;
            // Only the note changes: an entry that was lost stays lost, and it is tried again in a
            // later pass.
            case PeerChangeResult::Outcome::failed:
                found->note = report.result.sentence;
                break;
            case PeerChangeResult::Outcome::peerAway:
                break;
            }
            lostChanged = lostChanged || wasLost != (found->state == PeerChange::State::lost);
            changed = true;
        }
        if (changed)
            (void)storeLocked();
    }
    // Emitted with the lock released, since a slot may well call entries() or lost(), which take
    // it.
    emit passFinished(pass, reports);
    if (lostChanged)
        emit this->lostChanged();
    std::function<void()> quit;
    {
        std::lock_guard lock(m_mutex);
        // Checked after the signals, so a pass that a slot has just started also holds the quit
        // back.
        if (m_inFlight.isEmpty())
            quit = std::exchange(m_quitAfterPasses, {});
    }
    if (quit)
        finishForQuit(std::move(quit));
}

} // namespace talvorn
