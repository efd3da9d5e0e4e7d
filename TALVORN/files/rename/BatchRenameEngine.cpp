/*
 * Plans, carries out and undoes a batch of renames, keeping a stored record of how far it got.
 * `preview` builds one entry per file and marks problems on it; `apply` checks the changing
 * entries again, saves a record with all of them pending, then renames one at a time and saves
 * after each. `undo` and `loadRecord` compare that record with the disk through `outcomeOf`, so an
 * interrupted run can be picked up. Writers of the record take the store's lock first and hold it
 * until they return.
 */
#include "TALVORN/files/rename/BatchRenameEngine.h"

#include "TALVORN/kit/CountedNoun.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace talvorn::files {

namespace {

using Code = RenameError::Code;

std::unexpected<RenameError> failure(Code code) { return std::unexpected(RenameError::make(code)); }

// Decides which entries are real work: one with an issue, or whose name stays the same, is neither
// verified nor renamed.
bool changes(const RenameEntry& entry) { return !entry.issue && entry.proposedName != entry.originalName; }

} // namespace

BatchRenameEngine::BatchRenameEngine(RenameRecordStore store, std::unique_ptr<RenameFileOperating> files)
    : m_store(std::move(store))
    , m_files(std::move(files)) {}

QString BatchRenameEngine::severalFilesMessage() {
    return QStringLiteral("Several files would have the same name. Change the options.");
}

std::expected<RenamePreview, RenameError> BatchRenameEngine::preview(const QStringList& paths,
                                                                     const RenameOptions& options,
                                                                     std::stop_token stop) {
    if (!options.isValid())
        return failure(Code::invalidOptions);
    if (paths.isEmpty() || paths.size() > RenameOptions::maxBatch)
        return failure(Code::chooseFiles);
    QStringList cleaned;
    for (const QString& path : paths)
        cleaned.append(QDir::cleanPath(path));
    if (QSet<QString>(cleaned.begin(), cleaned.end()).size() != cleaned.size())
        return failure(Code::chooseFiles);
    // Sorted before the loop because the position is passed to `proposedName`; the same position
    // later finds the entry in the preview.
    const QStringList ordered = renameNumberingOrder(cleaned);

    RenamePreview preview;
    QHash<QString, QList<qsizetype>> groups;
    for (qsizetype index = 0; index < ordered.size(); ++index) {
        if (stop.stop_requested())
            return failure(Code::cancelled);
        const QString name = QFileInfo(ordered[index]).fileName();
        const auto proposed = options.proposedName(name, index);
        // When no name can be proposed, the entry keeps its own name and gets an issue, so the
        // file still appears in the preview. An error from `makeEntry` itself ends the whole
        // preview.
        auto entry = m_files->makeEntry(ordered[index], proposed ? *proposed : name);
        if (!entry)
            return std::unexpected(entry.error());
        if (!entry->isValid())
            entry->issue = RenameError::messageOf(Code::invalidName);
        else if (!proposed)
            entry->issue = proposed.error().message;
        if (changes(*entry)) {
            const RenameEntry& planned = *entry;
            const auto verified = m_files->withParentDirectory(planned, [&](int folder, const QString& volume) {
                return m_files->verifyBeforeRename(folder, volume, planned);
            });
            if (!verified)
                entry->issue = verified.error().message;
        }
        const std::optional<bool> caseSensitive = m_files->supportsCaseSensitiveNames(entry->parentPath);
        // Grouped by the name each file would end up with. If a.txt is to become c.txt and a
        // chosen c.txt keeps its name, both indexes share a group and both entries are marked.
        groups[renameCollisionKey(entry->parentPath, entry->proposedName, caseSensitive)].append(index);
        preview.entries.append(std::move(*entry));
    }
    // A file that keeps its name takes part too: another file may not take that name.
    for (const QList<qsizetype>& group : std::as_const(groups))
        if (group.size() > 1)
            for (qsizetype index : group)
                preview.entries[index].issue = severalFilesMessage();
    return preview;
}

// Asks the disk where the file stands now, not what the record says. A folder that cannot be
// reached gives uncertain, so callers do not take a missing answer for a result.
RenameOutcome BatchRenameEngine::outcomeOf(const RenameEntry& entry) const {
    RenameOutcome outcome = RenameOutcome::uncertain;
    const auto found = m_files->withParentDirectory(entry, [&](int folder, const QString& volume) -> std::expected<void, RenameError> {
        outcome = m_files->currentOutcome(folder, volume, entry);
        return {};
    });
    return found ? outcome : RenameOutcome::uncertain;
}

std::expected<RenameReceipt, RenameError> BatchRenameEngine::apply(const RenamePreview& preview, std::stop_token stop) {
    if (preview.changeCount() < 1 || preview.issueCount() != 0 || preview.entries.size() > RenameOptions::maxBatch)
        return failure(Code::invalidOptions);
    auto lock = m_store.lock();
    if (!lock)
        return std::unexpected(lock.error());
    const auto last = m_store.load();
    if (!last)
        return std::unexpected(last.error());
    // A new batch waits until the last one is undone or its record cleared.
    if (*last && (*last)->hasOpenItems())
        return failure(Code::invalidReceipt);

    QList<RenameEntry> work;
    for (const RenameEntry& entry : preview.entries)
        if (changes(entry))
            work.append(entry);
    // All entries are verified before the first rename: if the fifth of ten fails, no file has
    // been renamed. A stop in this loop returns the cancelled error, not a receipt.
    for (const RenameEntry& entry : std::as_const(work)) {
        if (stop.stop_requested())
            return failure(Code::cancelled);
        const auto verified = m_files->withParentDirectory(entry, [&](int folder, const QString& volume) {
            return m_files->verifyBeforeRename(folder, volume, entry);
        });
        if (!verified)
            return std::unexpected(verified.error());
    }

    RenameReceipt record;
    for (const RenameEntry& entry : std::as_const(work))
        record.items.append({entry, RenameOutcome::pending, std::nullopt});
    // Saved while every item is still pending, so a run killed later leaves a list of what it
    // meant to do. If this save fails, nothing is renamed.
    if (const auto saved = m_store.save(record); !saved)
        return std::unexpected(saved.error());

    for (RenameReceiptItem& item : record.items) {
        if (stop.stop_requested()) {
            record.message = QStringLiteral("Cancelled. Completed renames are listed below; remaining files were not "
                                            "attempted.");
            break;
        }
        const auto renamed = m_files->withParentDirectory(item.entry, [&](int folder, const QString& volume) {
            return m_files->rename(folder, volume, item.entry, false);
        });
        if (renamed) {
            item.outcome = RenameOutcome::renamed;
        } else {
            // Undone means here that the file still has its original name, so the rename plainly
            // failed; anything else on disk stays uncertain and keeps the record open to review.
            item.outcome = outcomeOf(item.entry) == RenameOutcome::undone ? RenameOutcome::failed : RenameOutcome::uncertain;
            item.message = renamed.error().message;
            record.message = QStringLiteral("Stopped after a file could not be renamed. Review the results before "
                                            "retrying.");
        }
        // Without a current record a further rename could not be traced, so the batch ends here.
        // It returns the receipt, not an error, so the caller still learns what was renamed.
        if (!m_store.save(record)) {
            record.message = QStringLiteral("The rename record could not be updated. Stop and review the files; the "
                                            "saved record may still say Not Attempted.");
            return record;
        }
        // With five files and a failure at the third, the outcomes are renamed, renamed, failed,
        // pending, pending.
        if (item.outcome != RenameOutcome::renamed)
            break;
    }
    // Still empty only if no item stopped the loop, since both ways of breaking out set a message.
    if (!record.message) {
        const auto done = std::count_if(record.items.begin(), record.items.end(),
                                        [](const RenameReceiptItem& item) { return item.outcome == RenameOutcome::renamed; });
        record.message = QStringLiteral("Renamed %1. File contents were not modified.")
                             .arg(countedNoun(qint64(done), QStringLiteral("file")));
    }
    if (!m_store.save(record))
        record.message = RenameError::messageOf(Code::journalUnavailable);
    return record;
}

std::expected<RenameReceipt, RenameError> BatchRenameEngine::undo(const RenameReceipt& given, std::stop_token stop) {
    auto lock = m_store.lock();
    if (!lock)
        return std::unexpected(lock.error());
    const auto loaded = m_store.load();
    if (!loaded)
        return std::unexpected(loaded.error());
    // The given receipt serves just to name the batch: its id must match the stored one, and the
    // stored record is what gets undone.
    if (!*loaded || (*loaded)->id != given.id)
        return failure(Code::invalidReceipt);
    RenameReceipt record = **loaded;
    record.message.reset();
    // Last rename first. If a batch renamed x to y and then w to x, going forward would find x
    // still taken; going back frees it before y returns to x.
    for (qsizetype index = record.items.size() - 1; index >= 0; --index) {
        RenameReceiptItem& item = record.items[index];
        if (item.outcome == RenameOutcome::undone)
            continue;
        if (stop.stop_requested()) {
            record.message = QStringLiteral("Undo cancelled. Review the remaining file names below.");
            break;
        }
        // Decided from the disk, whatever the record said: a crash may have left it one step behind.
        std::expected<void, RenameError> result;
        switch (outcomeOf(item.entry)) {
        case RenameOutcome::renamed:
            result = m_files->withParentDirectory(item.entry, [&](int folder, const QString& volume) {
                return m_files->rename(folder, volume, item.entry, true);
            });
            break;
        // Already under its original name, as with an item the batch did not reach. The result
        // stays a success, so the item is marked undone without touching the disk.
        case RenameOutcome::undone:
            break;
        default:
            result = failure(Code::changed);
            break;
        }
        if (result) {
            item.outcome = RenameOutcome::undone;
            item.message.reset();
        } else {
            // Unlike in `apply`, a failure does not end the loop: the remaining files still get
            // their names back.
            item.outcome = RenameOutcome::uncertain;
            item.message = result.error().message;
        }
        if (!m_store.save(record)) {
            record.message = RenameError::messageOf(Code::journalUnavailable);
            return record;
        }
    }
    if (!record.message) {
        // Counts the whole record, including items undone by an earlier, cancelled attempt: two of
        // three restored read "2 of 3 files".
        const auto restored = std::count_if(record.items.begin(), record.items.end(),
                                            [](const RenameReceiptItem& item) { return item.outcome == RenameOutcome::undone; });
        record.message = QStringLiteral("%1 of %2 files have their original names. Review any remaining errors.")
                             .arg(restored)
                             .arg(record.items.size());
    }
    if (!m_store.save(record))
        record.message = RenameError::messageOf(Code::journalUnavailable);
    return record;
}

std::expected<std::optional<RenameReceipt>, RenameError> BatchRenameEngine::loadRecord() const {
    // Taken to clear what a killed writer left; a record that another process holds still loads.
    const auto lock = m_store.lock();
    auto loaded = m_store.load();
    if (!loaded || !*loaded)
        return loaded;
    // A run killed between a rename and its record's next write left that file one step behind
    // the disk: each item is read as the disk has it, so the counts shown are the files' own.
    RenameReceipt& record = **loaded;
    bool resolved = false;
    for (RenameReceiptItem& item : record.items) {
        // Failed, uncertain and undone items are left as recorded; they were written after their
        // file had been looked at or dealt with.
        const bool inFlight = item.outcome == RenameOutcome::pending || item.outcome == RenameOutcome::renamed;
        if (!inFlight)
            continue;
        const RenameOutcome onDisk = outcomeOf(item.entry);
        // A pending file under its new name was renamed; a renamed one back under its old name (with
        // the same identity) was put back by an undo that was killed before it could say so.
        if (item.outcome == RenameOutcome::pending && onDisk == RenameOutcome::renamed) {
            item.outcome = RenameOutcome::renamed;
            resolved = true;
        } else if (item.outcome == RenameOutcome::renamed && onDisk == RenameOutcome::undone) {
            item.outcome = RenameOutcome::undone;
            resolved = true;
        }
    }
    // Without the lock the corrections are returned but not written, so another holder's record is
    // not overwritten.
    if (resolved && lock)
        static_cast<void>(m_store.save(record));
    return loaded;
}

std::expected<void, RenameError> BatchRenameEngine::clearRecord() {
    auto lock = m_store.lock();
    if (!lock)
        return std::unexpected(lock.error());
    return m_store.clear();
}

std::expected<void, RenameError> BatchRenameEngine::exportRecord(const QString& destination, std::stop_token stop) {
    const auto data = m_store.readData();
    if (!data)
        return std::unexpected(data.error());
    // The last point at which a stop counts, as `writeFile` gets no token. The bytes written are
    // the stored record's own, read without decoding them here.
    if (stop.stop_requested())
        return failure(Code::cancelled);
    return RenameRecordStore::writeFile(destination, *data);
}

} // namespace talvorn::files
