// The clipboard controller's part of importing another clipboard application's history.
#include "TALVORN/clipboard/controller/ClipboardController.h"

#include "TALVORN/clipboard/store/ClipboardImportSource.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "TALVORN/clipboard/store/ClipboardText.h"

#include <algorithm>

namespace talvorn {

namespace {

using Kind = ClipboardError::Kind;

// What recognises a copy that is already here; none for files, which are never taken as duplicates.
std::optional<QString> importKey(const ClipboardPayload& payload) {
    // The prefix keeps kinds apart, so a text and a link with the same characters get different
    // keys. Text is trimmed first: a copy with outer blanks and one without them share a key.
    if (const QString* text = payload.asText())
        return QStringLiteral("text:") + ClipboardText::trimmed(*text);
    if (const QUrl* link = payload.asLink())
        return QStringLiteral("link:") + ClipboardPayload::linkComparisonKey(*link);
    if (const ClipboardImage* image = payload.asImage())
        return QStringLiteral("image:") + image->digest;
    return std::nullopt;
}

} // namespace

// The two unnamed numbers are not used. The id returned is the one the controller holds right
// after the job was started.
std::optional<QUuid> ClipboardController::importHistory(ClipboardImportSource source,
                                                        const QList<ClipboardImportItem>& items, qint64, qint64,
                                                        std::function<void(qint64 added)> completion) {
    if (!importHistory(source, items, std::move(completion)))
        return std::nullopt;
    return m_operationID;
}

ClipboardController::Job ClipboardController::importHistory(ClipboardImportSource source,
                                                           const QList<ClipboardImportItem>& items,
                                                           std::function<void(qint64 added)> completion) {
    if (!isReady())
        return {};
    // Favorites take their share of the payload limit first, and imported images may use what
    // remains. With a limit of 100 and favorites of 30, the budget is 70.
    qint64 favoriteBytes = 0;
    for (const ClipboardEntry& record : m_library.entries)
        if (record.isFavorite())
            favoriteBytes += record.payload.byteCount();
    const qint64 budget = ClipboardLibrary::payloadByteLimit - favoriteBytes;
    // Preferences, library and time are copied now, so every item of the import is judged by the
    // same settings and the same clock.
    return startJob(Operation::mutation, QStringLiteral("Importing from ") + ClipboardImportSources::displayName(source),
                    [this, source, items, preferences = m_preferences, library = m_library, now = m_now(), budget,
                     completion = std::move(completion)](QUuid id) {
                        return importOperation(id, source, items, preferences, library, now, budget, completion);
                    });
}

// The parameters are taken by value because the coroutine's frame must own them across its waits.
// The library passed in serves only to find duplicates; the result is merged into the live one.
ClipboardAsync<ClipboardController::Done>
ClipboardController::importOperation(QUuid job, ClipboardImportSource source, QList<ClipboardImportItem> items,
                                     ClipboardPreferences preferences, ClipboardLibrary library, double now, qint64 budget,
                                     std::function<void(qint64)> completion) {
    QPointer<ClipboardController> self(this);
    const ClipboardStill owned([&] { return bool(self); }, [] { return Done{}; });
    // This starts with the keys already in the library and grows with each accepted key, so it
    // also catches duplicates within the import itself.
    QSet<QString> seen;
    for (const ClipboardEntry& record : library.entries)
        if (const auto key = importKey(record.payload))
            seen.insert(*key);
    // Newest first is what makes the two breaks below correct: the item limit keeps the newest
    // copies, and once one item is too old all those after it are too. Changing the order would
    // drop valid items.
    std::stable_sort(items.begin(), items.end(),
                     [](const ClipboardImportItem& a, const ClipboardImportItem& b) { return a.date > b.date; });
    QList<ClipboardEntry> accepted;
    qint64 imageBytes = 0;
    for (const ClipboardImportItem& item : items) {
        if (!self || self->isCancelled())
            co_return std::unexpected(ClipboardError::of(Kind::cancelled));
        if (accepted.size() >= preferences.maximumItems)
            break;
        // An item exactly at the retention age is already out: with 24 hours, 24 * 3600 = 86400
        // seconds, and an age of 86400 ends the loop.
        if (now - item.date >= double(preferences.retentionHours) * 3600)
            break;
        if (item.bundleID && preferences.excludedBundleIDs.contains(*item.bundleID))
            continue;
        const bool isImage = std::holds_alternative<ClipboardRawPayload::Image>(item.raw.value);
        // Once the budget is used up, images are skipped before the costly work of making them,
        // while texts and links further on are still taken.
        if (isImage && imageBytes >= budget)
            continue;
        auto making = clipboardWait(self->m_processor->makePayload(item.raw));
        const auto made = co_await owned(making);
        // One item that cannot be turned into a payload is passed over and does not fail the whole
        // import.
        if (!made || !*made)
            continue;
        const ClipboardPayload payload = **made;
        // The kind is tested on the finished payload, not on the raw item, since only the payload
        // carries the kind the entry will have.
        if (!preferences.allowedKinds.contains(payload.kind()))
            continue;
        if (const auto key = importKey(payload)) {
            if (seen.contains(*key))
                continue;
            seen.insert(*key);
        }
        if (const ClipboardImage* image = payload.asImage()) {
            // An image that does not fit is skipped, but a smaller, older one may still fit. With
            // a budget of 70 and 50 used, an image of 30 gives 80 and is skipped, while one of 20
            // gives exactly 70 and is taken.
            if (imageBytes + image->byteCount > budget)
                continue;
            imageBytes += image->byteCount;
        }
        std::optional<ClipboardContext> context;
        // The bundle id stands in for a missing application name. If the context is not valid the
        // entry is still imported, just without one.
        if (item.bundleID) {
            const ClipboardContext made{*item.bundleID, item.appName.value_or(*item.bundleID), std::nullopt};
            if (made.isValid())
                context = made;
        }
        accepted.append(ClipboardEntry{QUuid::createUuid(), payload.defaultTitle(), payload, item.date, context, std::nullopt});
    }
    if (!self || !self->isCurrent(job))
        co_return Done{};
    // The merge works on the library as it is now, not on the copy from the start, so entries that
    // arrived during the waits are not lost. The count it returns, not the number accepted,
    // decides what is reported.
    ClipboardLibrary merged = self->m_library;
    const qint64 added = merged.mergingImported(accepted, self->m_now(), preferences.maximumItems, preferences.retentionHours);
    const QString name = ClipboardImportSources::displayName(source);
    if (added <= 0) {
        self->setMessage(QStringLiteral("Nothing new to import from ") + name
                         + QStringLiteral(". Those copies are already here, too old, or excluded."));
        // Finding nothing new counts as success, so the caller is told 0. Cancellation and failed
        // saves end without calling completion.
        if (completion)
            completion(0);
        co_return Done{};
    }
    auto saving = self->persist(merged, preferences);
    const auto saved = co_await owned(saving);
    if (!saved)
        co_return std::unexpected(saved.error());
    if (!self->isCurrent(job))
        co_return Done{};
    // The count fills %1 first, then one call fills %2 and %3 together, so a percent sign in the
    // name is not taken for a placeholder. One copy reads “Imported 1 copy from …”, two read
    // “Imported 2 copies from …”.
    QString message = QStringLiteral("Imported %1 %2 from %3.").arg(added).arg(added == 1 ? QStringLiteral("copy") : QStringLiteral("copies"), name);
    if (!*saved)
        message += QStringLiteral(" Disk synchronization could not be confirmed.");
    if (!preferences.keepsHistoryAfterRestart)
        message += QStringLiteral(" Turn on “Keep after restart” in Options to keep them after TALVORN quits.");
    self->setMessage(message);
    if (completion)
        completion(added);
    co_return Done{};
}

} // namespace talvorn
