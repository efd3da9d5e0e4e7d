#pragma once

#include "TALVORN/clipboard/store/ClipboardCollection.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include <QByteArray>
#include <QList>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class ClipboardRecordTexts;

// The whole clipboard history as one value: the favorite collections and every record, in the order
// they entered it (among history records the last is the latest copy). Every operation is a pure
// computation on the value; the caller passes the time.
struct ClipboardLibrary {
    static constexpr qint64 currentVersion = 2;
    static constexpr qint64 collectionLimit = 16;
    static constexpr qint64 recordLimit = 1'100;
    static constexpr qint64 historyLimit = 1'000;
    static constexpr qint64 favoriteLimit = 100;
    static constexpr qint64 payloadByteLimit = 33'554'432;
    static constexpr qint64 savedByteLimit = 50'331'648;
    // What sealing adds to the saved text, counted whether or not it is sealed.
    static constexpr qint64 sealOverhead = 55;

    qint64 version = currentVersion;
    QList<ClipboardCollection> collections;
    QList<ClipboardEntry> entries;

    // Version 2, one collection "Favorites" with a new id, no records.
    static ClipboardLibrary makeNew();

    bool isValid() const;
    qint64 payloadByteCount() const;

    // The JSON text to save: `library` when the library (history included) breaks a limit, `full`
    // when the text and the seal's 55 bytes would pass 48 MiB. With `reuse`, records written there
    // before and unchanged since are not encoded again; the text is the same.
    std::expected<QByteArray, ClipboardError> encoded(bool keepsHistoryAfterRestart,
                                                      ClipboardRecordTexts* reuse = nullptr) const;
    // Without its history records unless history is kept after a restart.
    ClipboardLibrary forSaving(bool keepsHistoryAfterRestart) const;
    // Reads saved text, format 1 (images within the records) included, as format 2: `library` for
    // text over 48 MiB, an image of format 1 without its bytes, or a library that breaks a limit;
    // the JSON reader's `decoding` error for text that is not a library.
    static std::expected<ClipboardLibrary, ClipboardError> decoded(const QByteArray& stored);

    // Removes history records at least `retentionHours` old or dated more than 60 seconds ahead, then
    // all but the newest `maximumItems`. Favorites stay.
    void pruned(double now, qint64 maximumItems, qint64 retentionHours);

    // Adds a new copy. Answers nothing when a favorite already holds the same content (only the
    // pruning happened), true when an earlier copy was replaced (the new record takes its id, and its
    // title when the user had given one), false when the record is new. A refused insertion (`item`
    // for a favorite, an invalid record or invalid preferences; `full` when the payloads cannot fit)
    // leaves the library exactly as it was.
    std::expected<std::optional<bool>, ClipboardError> inserting(const ClipboardEntry& entry, double now,
                                                                 const ClipboardPreferences& preferences);

    // Records taken over from another clipboard application: valid, non-favorite ones whose content
    // is not here yet are appended newest first; then pruning and the 32 MiB cap (oldest history
    // first). Answers how many of them are in the library afterwards. Never fails.
    qint64 mergingImported(const QList<ClipboardEntry>& imported, double now, qint64 maximumItems,
                           qint64 retentionHours);

    ClipboardLibrary strippingImageData() const;
    // Every image record's image, favorites and history alike, in library order.
    QList<ClipboardImage> images() const;

    // After a saved library was read and its image bytes attached: `library` when the library is
    // invalid or attached bytes are not one PNG of the recorded size. `cancelled` asks between records.
    std::expected<void, ClipboardError> verifyImages(const std::function<bool()>& cancelled = {}) const;

    friend bool operator==(const ClipboardLibrary&, const ClipboardLibrary&) = default;

private:
    std::optional<ClipboardError> removeOldestHistoryUntilWithinCap(const std::optional<QUuid>& keep);
};

} // namespace talvorn
