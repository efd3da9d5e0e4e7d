// The clipboard controller's edits of the library, copying back, preferences, the Paste Sequence's
// start and the recovery copy.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/controller/ClipboardCopy.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "TALVORN/clipboard/store/ClipboardStoring.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

// A set drops repeats, so a smaller set means some id came twice: a, b, a gives 2 against 3. An
// empty list has no duplicates, so callers test for emptiness themselves.
bool hasDuplicates(const QList<QUuid>& ids) {
    return QSet<QUuid>(ids.begin(), ids.end()).size() != ids.size();
}

// Answers a pointer into the given library's own list, or null when no collection has the id. The
// pointer holds only until that list changes; the callers here use it just as a test of existence.
const ClipboardCollection* findCollection(const ClipboardLibrary& library, const QUuid& id) {
    for (const ClipboardCollection& collection : library.collections)
        if (collection.id == id)
            return &collection;
    return nullptr;
}

// Names are compared without regard to case. `except` leaves one collection out, so that "Work"
// can be renamed to "work" without clashing with itself; with nothing there, no id equals it and
// every collection counts.
bool nameTaken(const ClipboardLibrary& library, const QString& name, const std::optional<QUuid>& except) {
    return std::any_of(library.collections.begin(), library.collections.end(), [&](const ClipboardCollection& c) {
        return c.id != except && c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// The name is trimmed before it is checked and compared, so " Work " clashes with an existing
// "Work". No revision is asked for, since adding a collection does not depend on what the caller
// last saw.
ClipboardController::Job ClipboardController::addFavoriteCollection(const QString& name) {
    const ClipboardCollection collection{QUuid::createUuid(), ClipboardText::trimmed(name)};
    if (!isReady() || !collection.isValid() || nameTaken(m_library, collection.name, std::nullopt))
        return refuse(Kind::item);
    // The edits share this pattern: change a copy and hand it to commit. The published library is
    // not touched here, so a refused edit leaves nothing to undo.
    ClipboardLibrary changed = m_library;
    changed.collections.append(collection);
    return commit(changed, QStringLiteral("Favorite collection added."));
}

ClipboardController::Job ClipboardController::renameCollection(const QUuid& collection, const QString& name,
                                                               const QUuid& revision) {
    const QString trimmed = ClipboardText::trimmed(name);
    // A stale `revision` means the caller decided on an older library, and the rename is refused.
    // The collection built with a throwaway id exists only to put the new name through the same
    // validity check as an added one.
    if (!isReady() || revision != m_revision || !findCollection(m_library, collection)
        || !ClipboardCollection{QUuid::createUuid(), trimmed}.isValid() || nameTaken(m_library, trimmed, collection))
        return refuse();
    ClipboardLibrary changed = m_library;
    for (ClipboardCollection& c : changed.collections)
        if (c.id == collection)
            c.name = trimmed;
    return commit(changed, QStringLiteral("Collection renamed."));
}

ClipboardController::Job ClipboardController::removeCollection(const QUuid& collection, const QUuid& revision) {
    // Fewer than two collections is refused, so that one is left after the removal.
    if (!isReady() || revision != m_revision || m_library.collections.size() < 2 || !findCollection(m_library, collection))
        return refuse();
    ClipboardLibrary changed = m_library;
    changed.collections.removeIf([&](const ClipboardCollection& c) { return c.id == collection; });
    // The collection's records go with it, or they would name a collection that is gone. History
    // records have no collection id, and an empty optional never equals a real id, so they stay.
    changed.entries.removeIf([&](const ClipboardEntry& e) { return e.collectionID == collection; });
    return commit(changed, QStringLiteral("Collection and its saved clipboard records removed. Original files were kept."));
}

ClipboardController::Job ClipboardController::saveFavorite(const ClipboardPayload& payload, const QString& title,
                                                           const QUuid& collection) {
    // Two refusals with different sentences: a missing collection or an unready controller counts
    // as changed, while a record that fails its own check, made from the payload and trimmed
    // title, counts as a bad item.
    if (!isReady() || !findCollection(m_library, collection))
        return refuse();
    const ClipboardEntry record{QUuid::createUuid(), ClipboardText::trimmed(title), payload, m_now(), std::nullopt, collection};
    if (!record.isValid())
        return refuse(Kind::item);
    ClipboardLibrary changed = m_library;
    changed.entries.append(record);
    return commit(changed, QStringLiteral("Favorite saved on this computer."));
}

// All or nothing: one unknown or repeated id refuses the whole request. Nothing is duplicated
// either, as the records themselves are given the collection; one that is already a favorite
// elsewhere moves to the new collection.
ClipboardController::Job ClipboardController::saveToFavorites(const QList<QUuid>& ids, const QUuid& collection,
                                                              const QUuid& revision) {
    if (!isReady() || revision != m_revision || ids.isEmpty() || hasDuplicates(ids) || !findCollection(m_library, collection)
        || std::any_of(ids.begin(), ids.end(), [this](const QUuid& id) { return !entry(id); }))
        return refuse();
    ClipboardLibrary changed = m_library;
    for (ClipboardEntry& record : changed.entries)
        if (ids.contains(record.id))
            record.collectionID = collection;
    return commit(changed, QStringLiteral("Selected items saved in Favorites."));
}

// Each id must name a favorite, or nothing changes. Repeated ids are accepted, because the loop
// below only asks whether a record's id is in the list.
ClipboardController::Job ClipboardController::removeFromFavorites(const QList<QUuid>& ids, const QUuid& revision) {
    if (!isReady() || revision != m_revision || ids.isEmpty() || std::any_of(ids.begin(), ids.end(), [this](const QUuid& id) {
            const ClipboardEntry* record = entry(id);
            return !record || !record->isFavorite();
        }))
        return refuse();
    ClipboardLibrary changed = m_library;
    for (ClipboardEntry& record : changed.entries)
        if (ids.contains(record.id))
            record.collectionID.reset();
    return commit(changed, QStringLiteral("Removed from Favorites."));
}

// Takes favorites and history records alike. An id that is no longer in the library refuses the
// whole removal instead of being skipped.
ClipboardController::Job ClipboardController::removeEntries(const QSet<QUuid>& ids, const QUuid& revision) {
    if (!isReady() || revision != m_revision || ids.isEmpty()
        || std::any_of(ids.begin(), ids.end(), [this](const QUuid& id) { return !entry(id); }))
        return refuse();
    ClipboardLibrary changed = m_library;
    changed.entries.removeIf([&](const ClipboardEntry& record) { return ids.contains(record.id); });
    return commit(changed, QStringLiteral("Selected clipboard records removed. Original files were not changed."));
}

ClipboardController::Job ClipboardController::clearHistory(const QUuid& revision) {
    if (!isReady() || revision != m_revision)
        return refuse();
    ClipboardLibrary changed = m_library;
    // Only records outside Favorites go. With none of them the library is still committed, and the
    // same message is given.
    changed.entries.removeIf([](const ClipboardEntry& record) { return !record.isFavorite(); });
    return commit(changed, QStringLiteral("History cleared. Favorite collections were kept."));
}

// Copies the records in the order of `ids`, which becomes the order of the copy or of the Paste
// Sequence. The selection carries the current revision, not the caller's, so callers that were
// given a revision must compare it themselves.
std::expected<ClipboardSelection, ClipboardError> ClipboardController::makeSelection(const QList<QUuid>& ids) const {
    if (!isReady() || ids.isEmpty() || hasDuplicates(ids))
        return std::unexpected(ClipboardError::of(Kind::changed));
    ClipboardSelection selection{m_revision, {}};
    for (const QUuid& id : ids) {
        const ClipboardEntry* record = entry(id);
        if (!record)
            return std::unexpected(ClipboardError::of(Kind::changed));
        selection.entries.append(*record);
    }
    return selection;
}

ClipboardController::Job ClipboardController::copyEntries(const QList<QUuid>& ids, ClipboardCopyFormat format,
                                                          const QString& separator, const QUuid& revision, bool quiet) {
    const auto selection = makeSelection(ids);
    if (!selection || revision != m_revision)
        return refuse();
    // Taken before the job starts, so that copyOperation can tell whether anything else reached
    // the clipboard during the preparation.
    const qint64 changeCount = m_board.changeCount();
    // The job gets copies of the records by value, since it outlives this call and the library may
    // be replaced while it waits.
    return startJob(Operation::copy, QStringLiteral("Preparing Copy"),
                    [this, entries = selection->entries, format, separator, revision, changeCount, quiet](QUuid id) {
                        return copyOperation(id, entries, format, separator, revision, changeCount, quiet);
                    });
}

// Prepares and checks the records across several waits, then writes them to the clipboard in one
// go at the end. The parameters are taken by value because the coroutine must own them while it is
// suspended.
ClipboardAsync<ClipboardController::Done> ClipboardController::copyOperation(QUuid job, QList<ClipboardEntry> entries,
                                                                            ClipboardCopyFormat format, QString separator,
                                                                            QUuid revision, qint64 changeCount, bool quiet) {
    // The controller can be destroyed during a wait, so after the first one its members are
    // reached through `self`, which becomes null in that case, and not through `this`.
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
    // Only a single record copied in its original format gets its image bytes loaded here, and
    // only when the record does not already hold them. They go into this job's copy of the record,
    // not into the library.
    if (format == ClipboardCopyFormat::original && entries.size() == 1) {
        if (ClipboardImage* image = entries.first().payload.asImage(); image && !image->png) {
            auto loading = loadImageData(*image);
            const auto bytes = co_await owned(loading);
            if (!bytes)
                co_return std::unexpected(bytes.error());
            image->png = *bytes;
        }
    }
    // The image check belongs to a library, so the chosen records are put into a temporary one
    // with the current collections. It runs on a worker thread with its own copy, which keeps the
    // main thread free.
    ClipboardLibrary chosen;
    chosen.collections = self->m_library.collections;
    chosen.entries = entries;
    auto verifying = clipboardWait(QtConcurrent::run([chosen] { return chosen.verifyImages(); }));
    const auto verified = co_await owned(verifying);
    // Two levels of failure: no result at all from the wait is reported as cancelled, while a
    // result holding an error passes on the check's own reason. The entry check below follows the
    // same scheme.
    if (!verified)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*verified)
        co_return std::unexpected(verified->error());
    auto checking = clipboardWait(self->m_processor->checkEntries(entries));
    const auto checked = co_await owned(checking);
    if (!checked)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*checked)
        co_return std::unexpected(checked->error());
    // The last test before writing, with no further wait after it. If the count was 41 at the
    // start and is 42 now, something newer is on the clipboard and must not be overwritten; a
    // changed library or a job that is no longer current ends the copy as well.
    if (!self->isCurrent(job) || self->m_revision != revision || self->m_board.changeCount() != changeCount)
        co_return std::unexpected(ClipboardError::of(Kind::changed));
    // Gathers the files of all chosen records, each once and in order of first appearance: records
    // with /a, /b and /b, /c give /a, /b, /c.
    QList<QUrl> urls;
    for (const ClipboardEntry& record : entries)
        if (const auto* files = record.payload.asFiles())
            for (const ShelfFileReference& reference : *files)
                if (const QUrl url = QUrl::fromLocalFile(reference.lastKnownPath); !urls.contains(url))
                    urls.append(url);
    const auto copied = ClipboardCopy::copyRecords(entries, format, separator, urls, self->m_board);
    if (!copied)
        co_return std::unexpected(copied.error());
    // Read after the write so that it includes this change. Keeping the earlier count would make
    // the controller's own copy look like a new one to history.
    self->m_lastChange = self->m_board.changeCount();
    // A new id each time lets observers notice a copy even when the same records are copied twice
    // in a row.
    self->m_lastCopy = QUuid::createUuid();
    emit self->lastCopyChanged();
    // A quiet copy clears the message instead of leaving an older sentence that no longer fits.
    self->setMessage(quiet ? std::nullopt
                           : std::optional(QStringLiteral(
                                 "Copied. Use Paste in the destination app; TALVORN has not inserted anything there.")));
    co_return Done{};
}

ClipboardController::Job ClipboardController::savePreferences(const ClipboardPreferences& preferences) {
    if (!isReady() || !preferences.isValid())
        return refuse(Kind::settings);
    // Must be read before stopMonitoring, which ends the very state it remembers. The end of the
    // job uses it to start watching again.
    m_resumeHistory = m_isMonitoring;
    stopMonitoring();
    ClipboardLibrary pruned = m_library;
    // Uses the wanted limits, not the current ones, so that a lower item count or a shorter
    // retention applies to the library written by this same save. m_library is left as it is here.
    pruned.pruned(m_now(), preferences.maximumItems, preferences.retentionHours);
    return startJob(Operation::mutation, QStringLiteral("Saving Clipboard Preferences"), [this, pruned, preferences](QUuid id) {
        // The coroutine is a lambda without captures that gets everything as parameters.
        // Parameters are copied into the coroutine's frame, while captures would stay in the
        // closure and could be gone when it resumes.
        return [](ClipboardController* controller, QUuid job, ClipboardLibrary library,
                  ClipboardPreferences wanted) -> ClipboardAsync<Done> {
            QPointer<ClipboardController> self(controller);
            const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
            auto saving = controller->persist(library, wanted);
            const auto saved = co_await owned(saving);
            if (!saved)
                co_return std::unexpected(saved.error());
            // The preferences are saved by now whether or not the job is still current; only the
            // message is held back. The flag from persist tells whether the disk confirmed the
            // write, and a false one is still a success.
            if (self->isCurrent(job))
                self->setMessage(*saved ? QStringLiteral("Preferences saved.")
                                        : QStringLiteral("Preferences saved; disk synchronization could not be confirmed."));
            co_return Done{};
        }(this, id, pruned, preferences);
    });
}

// Works only while a settings issue is shown and no job runs. The stored value is removed and the
// defaults are published before the reload starts, so the reload does not meet the old settings.
void ClipboardController::resetPreferences() {
    if (!m_isEnabled || m_isBusy || m_terminating || !m_settingsIssue)
        return;
    m_defaults.remove(ClipboardPreferences::defaultsKey);
    m_preferences = ClipboardPreferences();
    emit preferencesChanged();
    m_settingsIssue = false;
    emit settingsIssueChanged();
    setMessage(QStringLiteral("Clipboard preferences reset. Saved favorites were kept; history stays paused."));
    loadSavedClipboard();
}

// Runs at once, without a job: the answer tells whether the sequence started, and each refusal
// leaves a message.
bool ClipboardController::startPasteSequence(const QList<QUuid>& ids, const QUuid& revision) {
    const auto selection = makeSelection(ids);
    if (!selection || revision != m_revision) {
        setMessage(ClipboardError::of(Kind::changed).message);
        return false;
    }
    QStringList texts;
    bool usable = true;
    // Texts are collected in the order of `ids`, with links turned into text. One invalid record,
    // or one that is neither text nor link, such as an image, makes the whole selection unusable;
    // leaving it out would silently shorten the sequence.
    for (const ClipboardEntry& record : selection->entries) {
        if (!record.isValid())
            usable = false;
        else if (const QString* text = record.payload.asText())
            texts.append(*text);
        else if (const QUrl* link = record.payload.asLink())
            texts.append(ClipboardPayload::linkText(*link));
        else
            usable = false;
    }
    if (!usable || !ClipboardPasteSequence::accepts(texts)) {
        setMessage(QStringLiteral("A Paste Sequence needs 2 to %1 text or web link items of at most 64 KiB each.")
                       .arg(ClipboardPasteSequence::maximumTexts));
        return false;
    }
    if (const auto started = m_pasteSequence->start(texts); !started) {
        setMessage(started.error().message);
        return false;
    }
    // As after a copy, the clipboard's present state is taken as seen once the sequence has
    // started, so that history does not record it.
    m_lastChange = m_board.changeCount();
    m_lastCopy = QUuid::createUuid();
    emit lastCopyChanged();
    setMessage(QStringLiteral("Paste Sequence ready. Paste in the destination app; after each paste the next item takes "
                              "its place. TALVORN does not type anything."));
    return true;
}

ClipboardController::Job ClipboardController::resetSavedData(const QUuid& revision) {
    // Needs the unusable data in hand and at least one revision to say which saved file is meant.
    // A refusal answers an empty job and, unlike the edits, sets no message.
    if (!m_isEnabled || m_isBusy || m_terminating || !m_needsRecovery || revision != m_revision || !m_recoveryData
        || (!m_storedRevision && !m_legacyRevision))
        return {};
    return startJob(Operation::mutation, QStringLiteral("Preserving Recovery Copy"),
                    [this, stored = m_storedRevision, legacy = m_legacyRevision](QUuid id) {
                        return resetOperation(id, stored, legacy);
                    });
}

// Replaces unusable saved data in one of two ways. With a stored revision, an empty library is
// written while the old file is kept as a recovery copy; with only a legacy one, that data is
// retired and no new file is written. Either way the disk step comes first, and an error there
// leaves the recovery state as it was, so the reset can be asked for again.
ClipboardAsync<ClipboardController::Done> ClipboardController::resetOperation(QUuid job,
                                                                             std::optional<ClipboardStorageRevision> stored,
                                                                             std::optional<ClipboardStorageRevision> legacy) {
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
    const ClipboardLibrary empty = ClipboardLibrary::makeNew();
    std::optional<ClipboardStorageRevision> newRevision;
    if (stored) {
        const auto data = empty.encoded(false);
        if (!data)
            co_return std::unexpected(data.error());
        auto saving = clipboardWait(m_storage->saveKeepingRecoveryCopy(*data, stored));
        const auto saved = co_await owned(saving);
        if (!saved)
            co_return std::unexpected(ClipboardError::of(Kind::cancelled));
        if (!*saved)
            co_return std::unexpected(saved->error());
        // Stays empty on the legacy path, where there is no library file yet for a later save to
        // replace.
        newRevision = (**saved).revision;
    } else {
        auto retiring = clipboardWait(m_storage->retireLegacy(legacy, true));
        const auto retired = co_await owned(retiring);
        if (!retired)
            co_return std::unexpected(ClipboardError::of(Kind::cancelled));
        if (!*retired)
            co_return std::unexpected(retired->error());
    }
    // From here on the disk has already changed, so the state in memory follows even if the job is
    // no longer current. The image map is emptied along with the library, which has no records
    // left to refer to it.
    self->m_storedRevision = newRevision;
    self->m_legacyRevision.reset();
    self->m_imageFiles.clear();
    self->publishLibrary(empty);
    // Requests still holding the old revision are refused from now on.
    self->newRevision();
    self->m_loaded = true;
    self->setNeedsRecovery(false);
    self->m_recoveryData.reset();
    self->setMessage(QStringLiteral("Saved data reset. The previous file was preserved in the private Clipboard folder as "
                                    "a recovery copy. History stays paused."));
    // Only the timer depends on the job still being current; after switching off or quitting it
    // must not be started again.
    if (self->isCurrent(job))
        self->scheduleTimer();
    co_return Done{};
}

} // namespace talvorn
