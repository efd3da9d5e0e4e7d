/*
 * Keeps the Shelf's archive in memory, and every change to it passes through `store`, which writes
 * it out before the new collections replace the old. Changes work on a copy of the collections and
 * hand it to `save`, so a refused write leaves the Shelf as it was. Adding files is the slow path:
 * `beginOperation` issues a generation, a pool thread builds the items, and `applyAdd` saves them
 * back on the application's thread if that generation still holds. `finishOperation` and
 * `cancelOperation` end an operation and free the Shelf for the next. Receipts carry the revision,
 * so a review made before a save or a switch is refused.
 */
#include "TALVORN/files/shelf/ShelfController.h"

#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/kit/CountedNoun.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <utility>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

namespace talvorn {

namespace {

constexpr std::chrono::minutes pruningInterval{5};

// Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5 seconds.
double currentSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// What the worker in `add` hands to `applyAdd`. Unless the run was cancelled, each incoming value
// ends up either in `items` or as one entry in `failures`, so the two sizes add up to the number
// of values. With three values of which the second fails, `items` has two entries, `failures` one,
// and `accepted` is true, false, true.
struct ShelfController::AddOutcome {
    QList<ShelfItem> items;
    // Value by value, whether it became one of `items`.
    QList<bool> accepted;
    // One sentence for each value that was refused, in the order of the values; `applyAdd` shows
    // only the first.
    QStringList failures;
    // Set when the stop flag was seen; the items gathered so far are then dropped, not added in
    // part.
    bool cancelled = false;
};

// An empty `now` falls back to the system clock, so `m_now` can be called without a check. `load`
// runs last because it needs `m_defaults`.
ShelfController::ShelfController(Dependencies dependencies, QObject* parent)
    : ShelfHandOff(parent)
    , m_defaults(&dependencies.defaults)
    , m_files(std::move(dependencies.files))
    , m_opener(std::move(dependencies.opener))
    , m_reveal(std::move(dependencies.reveal))
    , m_trash(std::move(dependencies.trash))
    , m_now(dependencies.now ? std::move(dependencies.now) : std::function<double()>(currentSeconds)) {
    load();
}

// `m_defaults` stays null here, so nothing is loaded and `store` goes to `save` instead. With an
// empty `save` the collections live in memory only.
ShelfController::ShelfController(Save save, QList<ShelfCollection> collections, QObject* parent)
    : ShelfHandOff(parent)
    , m_now(currentSeconds)
    , m_save(std::move(save)) {
    m_archive.collections = std::move(collections);
    preparePruningTimer();
}

void ShelfController::preparePruningTimer() {
    m_pruning.setInterval(pruningInterval);
    connect(&m_pruning, &QTimer::timeout, this, [this] { pruneExpired(m_now()); });
}

ShelfController::~ShelfController() {
    // The worker holds its own reference to the flag and to the file access and never touches the
    // controller, so it may outlast this object and stop at its next value.
    if (m_stop)
        m_stop->store(true);
    if (m_task)
        m_task->cancel();
}

// Fills in what was saved, over the defaults the members start with. The retention is read first,
// so it applies even when the archive is absent or unreadable.
void ShelfController::load() {
    if (const auto text = m_defaults->string(retentionKey))
        if (const auto known = shelfRetention(*text))
            m_retention = *known;
    // A missing value means a first start: the default archive with its Inbox stays. A value that
    // is present but can't be read as bytes falls through to the recovery case below, so it isn't
    // mistaken for a first start.
    if (!m_defaults->value(archiveKey))
        return;
    const auto data = m_defaults->data(archiveKey);
    const auto decoded = data ? ShelfArchive::decoded(*data) : std::unexpected(ShelfError::invalidLibrary());
    if (!decoded) {
        // Whatever the cause, the value stays as it is until the user exports and resets it.
        m_needsRecovery = true;
        m_message = ShelfError::invalidLibrary().message;
        return;
    }
    m_archive = *decoded;
    // `store` encodes without the items of temporary collections; clearing them here too keeps the
    // rule even if the saved data holds some.
    for (ShelfCollection& collection : m_archive.collections)
        if (!collection.keepsItemsAfterRestart)
            collection.items.clear();
}

// `store` emits only `changed`, so a caller whose change affects the message or the runtime state
// calls this afterwards.
void ShelfController::publish() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

// The new revision makes receipts taken before the switch invalid, even when `on` equals the
// present state. `m_isEnabled` changes before `cancelOperation`, because that already publishes
// and listeners must then read the new state.
void ShelfController::setEnabled(bool on) {
    m_revision = QUuid::createUuid();
    m_isEnabled = on;
    if (!on) {
        cancelOperation();
        m_requestedCollectionID.reset();
    }
    schedulePruning();
    publish();
}

// Doesn't stop the worker. Its result is dropped because `applyAdd` and `finishOperation` check
// `m_terminating` themselves.
void ShelfController::setTerminating(bool terminating) {
    m_terminating = terminating;
    publish();
}

ModuleRuntimeState ShelfController::runtimeState() const {
    if (!m_isEnabled)
        return ModuleRuntimeState::disabled;
    // Unreadable data matters only while the Shelf is on: when it is off, it reports `disabled`,
    // not `failed`.
    if (m_needsRecovery)
        return ModuleRuntimeState::failed;
    return m_isBusy ? ModuleRuntimeState::active : ModuleRuntimeState::ready;
}

bool ShelfController::canStartOperation() const {
    return m_isEnabled && !m_isBusy && !m_needsRecovery && !m_terminating;
}

// Tests the same four conditions as `canStartOperation`, but says which kind of refusal it is.
// Off, busy and quitting share one error.
std::expected<void, ShelfError> ShelfController::ensureReady() const {
    if (!m_isEnabled || m_isBusy || m_terminating)
        return std::unexpected(ShelfError::disabled());
    if (m_needsRecovery)
        return std::unexpected(ShelfError::invalidLibrary());
    return {};
}

// The first reason that applies wins, from the state of the whole Shelf down to the single item.
// The item is looked for only in the given collection, so one that moved elsewhere counts as gone.
std::optional<QString> ShelfController::unavailableReason(const QUuid& item, const QUuid& collection) const {
    if (m_terminating)
        return tr("TALVORN is preparing to quit.");
    if (!m_isEnabled)
        return tr("Shelf is off.");
    if (m_isBusy)
        return tr("Wait for the current Shelf operation to finish.");
    if (m_needsRecovery)
        return tr("Resolve the saved Shelf data error first.");
    for (const ShelfCollection& candidate : m_archive.collections) {
        if (candidate.id != collection)
            continue;
        for (const ShelfItem& entry : candidate.items)
            if (entry.id == item)
                return std::holds_alternative<QString>(entry.payload)
                           ? std::optional<QString>(tr("Copy this text to use it in another app."))
                           : std::nullopt;
    }
    return tr("This item is no longer in the collection. Choose another item.");
}

QString ShelfController::unsavedMessage(const QString& reason) {
    return tr("The Shelf isn't saved to disk yet. %1 Its items stay here, and TALVORN saves them as soon as it can.")
        .arg(reason);
}

// Takes back only the sentence that `finishOperation` appended. "Added 1 item." followed by that
// sentence becomes "Added 1 item." again, and a message that was the sentence alone becomes no
// message.
void ShelfController::settingsSaveChanged() {
    if (m_unsavedSentence.isEmpty() || !m_defaults || m_defaults->unsavedChanges())
        return;
    const QString sentence = std::exchange(m_unsavedSentence, QString());
    // Another message may have replaced the one with the sentence; that one is left as it is.
    if (!m_message || !m_message->endsWith(sentence))
        return;
    const QString rest = m_message->chopped(sentence.size()).trimmed();
    m_message = rest.isEmpty() ? std::nullopt : std::optional(rest);
    publish();
}

std::expected<void, ShelfError> ShelfController::save(const QList<ShelfCollection>& collections) {
    // The unreadable value stays untouched until the user resets it.
    if (m_needsRecovery)
        return std::unexpected(ShelfError::invalidLibrary());
    return store(collections);
}

// Does the work of `save` without the recovery check, which `resetAfterRecovery` needs because it
// must overwrite unreadable data. Each error returns before `m_archive` is touched.
std::expected<void, ShelfError> ShelfController::store(const QList<ShelfCollection>& collections) {
    // A limit reached is the user's to resolve, never a sign of unreadable data.
    if (ShelfArchive::itemCount(collections) > ShelfItem::itemLimit || collections.size() > ShelfArchive::collectionLimit)
        return std::unexpected(ShelfError::full());
    const ShelfArchive next{ShelfArchive::currentVersion, collections};
    const auto data = next.encoded(false);
    if (!data)
        return std::unexpected(data.error());
    if (m_defaults) {
        // A store that keeps a refused write in effect writes it once it can: the Shelf shows what it
        // holds and says it is not on disk yet. One that dropped it leaves the Shelf as it was.
        const auto written = m_defaults->setValue(archiveKey, *data);
        if (!written && m_defaults->data(archiveKey) != *data)
            return std::unexpected(ShelfError{written.error().message});
        // Set anew by every successful write, so it describes the latest one. `finishOperation`
        // turns it into the sentence the user sees.
        m_storedUnsaved = !written;
    } else if (m_save) {
        if (const auto saved = m_save(collections); !saved)
            return std::unexpected(saved.error());
    }
    // `next` still has the items of temporary collections, though the bytes written above left
    // them out: they stay on screen until TALVORN quits.
    m_archive = next;
    m_revision = QUuid::createUuid();
    emit changed();
    return {};
}

// Checks nothing itself: the caller must have asked `canStartOperation` first, and must pass the
// returned generation to `finishOperation`, or the Shelf stays busy until a cancel.
QUuid ShelfController::beginOperation() {
    m_generation = QUuid::createUuid();
    m_isBusy = true;
    m_isOpening = false;
    m_message.reset();
    publish();
    return m_generation;
}

// A call with an old generation changes nothing, so a late result can't end or overwrite the
// message of an operation started since.
void ShelfController::finishOperation(const QUuid& generation, const std::optional<QString>& message) {
    if (generation != m_generation || !m_isEnabled || m_terminating)
        return;
    m_message = message;
    const bool storedUnsaved = std::exchange(m_storedUnsaved, false);
    m_unsavedSentence.clear();
    // The settings store is asked again because it may have managed to write since the save; the
    // sentence is then left out.
    if (const auto unsaved = storedUnsaved && m_defaults ? m_defaults->unsavedChanges() : std::nullopt) {
        m_unsavedSentence = unsavedMessage(unsaved->message);
        m_message = (message ? *message + QLatin1Char(' ') : QString()) + m_unsavedSentence;
    }
    m_isBusy = false;
    m_isOpening = false;
    m_task.reset();
    m_stop.reset();
    publish();
}

// Also harmless when idle: the generation is renewed but the message stays. The new generation is
// what makes a result already on its way be dropped; the stop flag only spares the worker the
// remaining values.
void ShelfController::cancelOperation() {
    const bool wasOpening = std::exchange(m_isOpening, false);
    m_generation = QUuid::createUuid();
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    // Once the desktop has been asked to open something, it can't be called back, so the message
    // promises less.
    if (m_isBusy)
        m_message = wasOpening ? tr("Stopped waiting. The desktop may still open the requested item.")
                               : tr("Operation cancelled. No new items were added or copied.");
    m_isBusy = false;
    publish();
}

void ShelfController::requestCollection(const QUuid& collection) {
    if (!m_isEnabled)
        return;
    if (!hasCollection(m_archive.collections, collection))
        return;
    m_requestedCollectionID = collection;
    // Renewed even for the same collection, so views can tell a second request from the first.
    m_requestGeneration = QUuid::createUuid();
    emit changed();
}

// Runs on the pool thread during `add`, so it must stay static and free of controller state.
QString ShelfController::titleFor(const ShelfIncoming& incoming) {
    if (const QString* text = std::get_if<QString>(&incoming)) {
        static const QRegularExpression breaks(QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
        // Leading empty lines are skipped: "\n\nHello\nWorld" gives "Hello". A line of spaces
        // isn't empty and would be taken. Text made only of breaks gets the fixed title below.
        for (const QString& line : text->split(breaks))
            if (!line.isEmpty())
                return leadingGraphemes(line, ShelfItem::titleLimit);
        return QStringLiteral("Text");
    }
    const QUrl& url = std::get<QUrl>(incoming);
    if (url.isLocalFile())
        return leadingGraphemes(QFileInfo(url.toLocalFile()).fileName(), ShelfItem::titleLimit);
    // A link without a host, such as a mailto address, gets the fixed title.
    return url.host().isEmpty() ? QStringLiteral("Web Link") : leadingGraphemes(url.host(), ShelfItem::titleLimit);
}

// Refusals set the message and return before an operation begins. Otherwise the Shelf is busy from
// here until `applyAdd` or a cancel ends it.
std::optional<QFuture<void>> ShelfController::add(const QList<ShelfIncoming>& incoming, const QUuid& collection,
                                                  AddDone done) {
    const bool known = hasCollection(m_archive.collections, collection);
    if (!canStartOperation() || incoming.isEmpty() || incoming.size() > addLimit || !known) {
        m_message = tr("Choose an available collection and add up to 20 items at a time.");
        publish();
        return std::nullopt;
    }
    const QUuid generation = beginOperation();
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    // Values are handled one after another; file references may block on the disk, so the whole
    // list is worked off the main thread and the result applied back here.
    QFuture<AddOutcome> work = QtConcurrent::run([files = m_files, incoming, stop, now = m_now()] {
        AddOutcome outcome;
        outcome.accepted.fill(false, incoming.size());
        for (qsizetype n = 0; n < incoming.size(); ++n) {
            const ShelfIncoming& value = incoming.at(n);
            if (stop->load()) {
                outcome.cancelled = true;
                return outcome;
            }
            ShelfItem item{QUuid::createUuid(), titleFor(value), QString(), now, std::nullopt};
            if (const QString* text = std::get_if<QString>(&value)) {
                item.payload = *text;
            } else if (const QUrl& url = std::get<QUrl>(value); url.isLocalFile()) {
                if (!files) {
                    // One bad value doesn't end the run: its reason is noted, its `accepted` entry
                    // stays false and the next value is tried.
                    outcome.failures.append(ShelfError::invalidItem().message);
                    continue;
                }
                const auto reference = files->makeReference(url.toLocalFile());
                if (!reference) {
                    outcome.failures.append(reference.error().message);
                    continue;
                }
                item.payload = *reference;
            } else {
                item.payload = url;
            }
            if (!item.isValid()) {
                outcome.failures.append(ShelfError::invalidItem().message);
            } else {
                outcome.items.append(item);
                outcome.accepted[n] = true;
            }
        }
        // Catches a stop requested while the last value was being worked on, after the check at
        // the top of the loop.
        outcome.cancelled = stop->load();
        return outcome;
    });
    QPointer<ShelfController> self(this);
    // Continued on the application, not on the controller: Qt 6.4 asserts when a continuation's
    // context dies before the future ends. Queued even when the work has already ended: it is recorded
    // as the running task below, and the caller hears `done` only after this returned.
    QFuture<void> task = thenQueued(work, QCoreApplication::instance(), [self, generation, collection, done](const AddOutcome& outcome) {
        // The controller may have been destroyed while the worker ran; the guarded pointer is then
        // null and the result is dropped.
        if (self)
            self->applyAdd(generation, collection, outcome, done);
    });
    m_task = task;
    return task;
}

// The second half of `add`. A dropped result returns without calling `finishOperation` or `done`,
// as whatever made it stale also decides the Shelf's state.
void ShelfController::applyAdd(const QUuid& generation, const QUuid& collection, const AddOutcome& outcome,
                               const AddDone& done) {
    if (outcome.cancelled || generation != m_generation || !m_isEnabled || m_terminating)
        return;
    const auto addedNone = [&] {
        if (done)
            done(QList<bool>(outcome.accepted.size(), false));
    };
    QList<ShelfCollection> grown = m_archive.collections;
    const auto target = findCollection(grown, collection);
    if (target == grown.end()) {
        finishOperation(generation, ShelfError::collectionChanged().message);
        addedNone();
        return;
    }
    target->items.append(outcome.items);
    // One save covers all the new items, so they are added together or not at all, and `done` then
    // hears false for each value.
    if (const auto saved = save(grown); !saved) {
        finishOperation(generation, saved.error().message);
        addedNone();
        return;
    }
    // Three values with one failure give "Added 2 items. 1 could not be added." followed by the
    // first failure's reason.
    QString summary = outcome.items.size() == 1 ? tr("Added 1 item.") : tr("Added %1 items.").arg(outcome.items.size());
    if (!outcome.failures.isEmpty())
        summary += QLatin1Char(' ')
                   + tr("%1 could not be added. %2").arg(outcome.failures.size()).arg(outcome.failures.first());
    // Ends the operation before `done` is called, so the callback finds the Shelf idle and may
    // start another one.
    finishOperation(generation, summary);
    if (done)
        done(outcome.accepted);
}

// A Shelf that is off still gets a receipt: `isEnabled` records it, and `addReviewed` can then
// switch it on.
std::expected<ShelfOutputDestinationReceipt, ShelfError> ShelfController::outputDestinationReceipt() const {
    if (m_isBusy || m_terminating)
        return std::unexpected(ShelfError::disabled());
    if (m_needsRecovery)
        return std::unexpected(ShelfError::invalidLibrary());
    if (m_archive.collections.isEmpty())
        return std::unexpected(ShelfError::noCollection());
    if (ShelfArchive::itemCount(m_archive.collections) >= ShelfItem::itemLimit)
        return std::unexpected(ShelfError::full());
    return ShelfOutputDestinationReceipt{m_revision, m_isEnabled, m_archive.collections};
}

std::expected<void, ShelfError> ShelfController::validateDestination(const ShelfOutputDestinationReceipt& receipt,
                                                                     const QUuid& collection) const {
    const bool offered = hasCollection(receipt.collections, collection);
    if (m_terminating || m_needsRecovery || receipt.revision != m_revision || receipt.isEnabled != m_isEnabled
        || receipt.collections != m_archive.collections || !offered)
        return std::unexpected(ShelfError::destinationChanged());
    return {};
}

// All checks that can be made beforehand come before `enable`, so the Shelf isn't switched on for
// items that would be refused anyway.
std::expected<void, ShelfError> ShelfController::addReviewed(const QList<ShelfItem>& items,
                                                             const ShelfOutputDestinationReceipt& receipt,
                                                             const QUuid& collection, const std::function<void()>& enable) {
    if (const auto fresh = outputDestinationReceipt(); !fresh)
        return std::unexpected(fresh.error());
    if (const auto valid = validateDestination(receipt, collection); !valid)
        return valid;
    if (items.isEmpty() || std::any_of(items.begin(), items.end(), [](const ShelfItem& i) { return !i.isValid(); }))
        return std::unexpected(ShelfError::invalidItem());
    QList<ShelfCollection> grown = m_archive.collections;
    const auto target = findCollection(grown, collection);
    if (target == grown.end())
        return std::unexpected(ShelfError::collectionChanged());
    // With a limit of 200, 195 items and 5 new ones fit, while 6 make 201 and are refused.
    if (ShelfArchive::itemCount(grown) + items.size() > ShelfItem::itemLimit)
        return std::unexpected(ShelfError::full());
    target->items.append(items);
    if (const auto fits = ShelfArchive{ShelfArchive::currentVersion, grown}.encoded(true); !fits)
        return std::unexpected(fits.error());
    if (!receipt.isEnabled && enable)
        enable();
    // `enable` runs outside code, and switching on renews the revision and may clear expired
    // items. The collections are therefore compared instead of the revision: `grown` was built
    // from them, and saving it over changed ones would undo that change.
    if (!m_isEnabled || m_terminating || m_isBusy || m_needsRecovery || m_archive.collections != receipt.collections)
        return std::unexpected(ShelfError::destinationChanged());
    if (const auto saved = save(grown); !saved)
        return saved;
    requestCollection(collection);
    m_message = tr("Added %1. Original files and clipboard records were kept.").arg(countedNoun(items.size(), tr("reviewed item")));
    publish();
    return {};
}

// The shared path for edits to one collection. `change` works on a copy, so a refusal from it or
// from `save` leaves the archive untouched. On success only `changed` is emitted; a message is up
// to the caller.
std::expected<void, ShelfError> ShelfController::changeCollection(
    const QUuid& collection, const ShelfError& missing,
    const std::function<std::expected<void, ShelfError>(ShelfCollection&)>& change) {
    if (const auto ready = ensureReady(); !ready)
        return ready;
    QList<ShelfCollection> changed = m_archive.collections;
    const auto target = findCollection(changed, collection);
    if (target == changed.end())
        return std::unexpected(missing);
    if (const auto made = change(*target); !made)
        return made;
    return save(changed);
}

// Identifiers that aren't in the collection don't fail the call, and the save still happens and
// renews the revision. Recorded errors are forgotten only after the save worked, since otherwise
// the items are still there.
std::expected<void, ShelfError> ShelfController::remove(const QSet<QUuid>& items, const QUuid& collection) {
    const auto saved = changeCollection(collection, ShelfError::collectionChanged(), [&](ShelfCollection& kept) {
        kept.items.removeIf([&](const ShelfItem& item) { return items.contains(item.id); });
        return std::expected<void, ShelfError>();
    });
    if (!saved)
        return saved;
    for (const QUuid& id : items)
        m_itemErrors.remove(id);
    m_message = tr("Items removed from Shelf. Original files are unchanged.");
    publish();
    return {};
}

std::expected<void, ShelfError> ShelfController::togglePinned(const QUuid& item, const QUuid& collection) {
    return changeCollection(collection, ShelfError::collectionChanged(),
                            [&](ShelfCollection& target) -> std::expected<void, ShelfError> {
                                const auto entry = std::find_if(target.items.begin(), target.items.end(),
                                                                [&](const ShelfItem& i) { return i.id == item; });
                                if (entry == target.items.end())
                                    return std::unexpected(ShelfError::collectionChanged());
                                // Comparing the optional with true treats both no value and false
                                // as unpinned, so either becomes true; only true goes back to no
                                // value.
                                entry->pinned = entry->pinned == true ? std::nullopt : std::optional<bool>(true);
                                return {};
                            });
}

void ShelfController::setRetention(ShelfRetention retention) {
    m_retention = retention;
    if (m_defaults)
        m_defaults->setValue(retentionKey, storedText(retention));
    emit changed();
    schedulePruning();
}

// The pass made here directly clears items that expired while the Shelf was off as soon as it is
// switched on.
void ShelfController::schedulePruning() {
    m_pruning.stop();
    if (!m_isEnabled || m_retention == ShelfRetention::always)
        return;
    pruneExpired(m_now());
    m_pruning.start();
}

bool ShelfController::isPruningScheduled() const {
    return m_pruning.isActive();
}

// Isn't an operation of its own: it begins no generation and does nothing while another one runs.
void ShelfController::pruneExpired(double now) {
    if (!canStartOperation())
        return;
    const ShelfClearing cleared = clearExpired(now, m_retention, m_archive.collections);
    // Without this return, a pass that finds nothing would still save and renew the revision,
    // making open reviews invalid for no change.
    if (cleared.removed == 0)
        return;
    // A refused save is passed over without a message; the items stay for a later pass.
    if (!save(cleared.collections))
        return;
    m_message = cleared.removed == 1
                    ? tr("1 older item was cleared from the Shelf. Pinned items and original files stay.")
                    : tr("%1 older items were cleared from the Shelf. Pinned items and original files stay.").arg(cleared.removed);
    publish();
}

std::optional<QByteArray> ShelfController::savedDataForRecovery() const {
    if (!m_defaults)
        return std::nullopt;
    return m_defaults->data(m_needsRecovery ? archiveKey : recoveryKey);
}

// The order protects the old data: it is copied to the recovery key first, and if that fails the
// archive key isn't touched. The recovery state ends only once the new archive is stored, so a
// failed reset can be tried again.
std::expected<void, ShelfError> ShelfController::resetAfterRecovery() {
    if (!m_isEnabled || m_isBusy)
        return std::unexpected(ShelfError::disabled());
    if (m_defaults)
        if (const auto stored = m_defaults->value(archiveKey))
            if (const auto kept = m_defaults->setValue(recoveryKey, *stored); !kept)
                return std::unexpected(ShelfError{kept.error().message});
    // `save` would refuse here, as `m_needsRecovery` is still set.
    if (const auto saved = store(ShelfArchive::makeDefault().collections); !saved)
        return saved;
    m_needsRecovery = false;
    m_itemErrors.clear();
    m_message = tr("Shelf reset. Original files are unchanged.");
    publish();
    return {};
}

} // namespace talvorn
