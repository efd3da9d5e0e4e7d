#pragma once

#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardHistoryKey.h"
#include "TALVORN/clipboard/store/ClipboardImage.h"
#include "TALVORN/clipboard/store/ClipboardSavedData.h"
#include "TALVORN/clipboard/store/ClipboardStoredData.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// A private store of one opaque saved file, an optional older file that is only read and retired,
// recovery copies and image files. Used by the clipboard history and, through load and save only, by
// the file rules.
//
// Every operation runs on the store's own serial executor; callers await the future. Cancelling a
// future stops the operation at its next check (before each read or write and before a save's final
// rename, never after it) and the future then ends cancelled. A revision from a load or save, passed
// back to the next save, makes that save succeed only while the file is still the one the caller
// knows; no revision means "I expect nothing saved".
class ClipboardStoring {
public:
    template <typename T>
    using Result = QFuture<std::expected<T, ClipboardError>>;
    using Revision = std::optional<ClipboardStorageRevision>;
    using Key = std::optional<ClipboardHistoryKey>;

    virtual ~ClipboardStoring() = default;

    // The current file; nothing when no folder or no file exists (nothing is created).
    virtual Result<std::optional<ClipboardStoredData>> load() = 0;
    // Replaces the current file atomically, or leaves it as it was and fails.
    virtual Result<ClipboardSavedData> save(QByteArray bytes, Revision expected) = 0;
    // As save, first keeping the current file and the images folder as a recovery copy.
    virtual Result<ClipboardSavedData> saveKeepingRecoveryCopy(QByteArray bytes, Revision expected) = 0;
    virtual Result<std::optional<ClipboardStoredData>> loadLegacy() = 0;
    // Deletes the legacy file, or with `keep` moves it into a recovery copy.
    virtual Result<void> retireLegacy(Revision expected, bool keep) = 0;
    // Stores 1 byte to 4 MiB of plain image data under `fileName`, sealed when a key is given;
    // nothing is written when a file of the expected size is already there.
    virtual Result<void> writeImage(QByteArray bytes, QString fileName, Key key) = 0;
    // The image's plain PNG bytes, checked against `image`.
    virtual Result<QByteArray> readImage(QString fileName, Key key, ClipboardImage image) = 0;
    // Each named image is there, private and of exactly the given size; `library` otherwise.
    virtual Result<void> verifyImages(QHash<QString, qint64> expectedSizes) = 0;
    // Best-effort clean-ups: they never fail and never create anything.
    virtual QFuture<void> removeImages(QSet<QString> fileNames) = 0;
    virtual QFuture<void> pruneImages(QSet<QString> keep) = 0;
};

} // namespace talvorn
