#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace talvorn {

class CaptureFolderWatcher;
class FileOps;
namespace platform {
class Pasteboard;
class Trash;
}

// Why the captures folder could not take a file: one sentence for the capture notice.
struct CaptureLibraryError {
    QString message;
};

// The captures folder: its listing (made off the main thread, kept current by watching the folder),
// the index of what the user added to each capture, and new captures written without ever replacing a
// file. Main thread.
class CaptureLibrary final : public QObject {
    Q_OBJECT

public:
    // The free-name rule stops at " 9999".
    static constexpr int highestNameNumber = 9999;
    static constexpr int maximumListedEntries = 5000;
    static constexpr int reloadDelayMilliseconds = 250;
    static constexpr qint64 indexLimit = 33554432;
    // How soon an index the disk refused (full, read-only) is written again; what the user changed
    // stays in effect meanwhile, and the library says it is not saved.
    static constexpr int indexRetryMilliseconds = 5000;
    static inline const QString indexName = QStringLiteral(".talvorn-library.json");
    static inline const QString unreadableIndexMessage =
        QStringLiteral("Library notes couldn't be read. Your capture files are still available. The original notes "
                       "index has been kept.");

    // What one listing found: the captures newest first, or why the folder could not be listed.
    struct Listing {
        QList<CaptureItem> items;
        std::optional<QString> issue;
    };

    // No folder: the default one. `files` null: the real file calls. Reads the folder's index; lists
    // nothing until asked.
    explicit CaptureLibrary(std::optional<QString> folder = std::nullopt, std::shared_ptr<FileOps> files = nullptr,
                            QObject* parent = nullptr);
    ~CaptureLibrary() override;

    // "TALVORN Captures" in the user's Pictures folder.
    static QString defaultFolder();
    // "yyyy-MM-dd 'at' HH.mm.ss" in local time, the same in every locale.
    static QString captureTimestamp(const QDateTime& date);
    // A base name safe for any file system; never empty ("Capture").
    static QString sanitizedCaptureFileName(const QString& text);
    // `base` cut by whole characters so that it and `suffix` (" 9999.png") fit one 255-byte file name.
    static QString fittedBaseName(const QString& base, const QString& suffix);

    const QString& folder() const { return m_folder; }
    // No folder: the default one. A path naming the current folder changes nothing; another one reads
    // that folder's index and, while watching, lists and watches it instead.
    void setFolder(const std::optional<QString>& folder);
    const QList<CaptureItem>& items() const { return m_items; }
    // A problem with the folder as a whole; none while it lists fine.
    const std::optional<QString>& issue() const { return m_issue; }
    // The sentence of the last library operation that failed.
    const std::optional<QString>& operationIssue() const { return m_operationIssue; }
    // A view that showed the sentence lets it go.
    void clearOperationIssue() { setOperationIssue(std::nullopt); }
    // Lists the folder again off the main thread; items are published when they differ, and listed is
    // emitted either way. A listing started earlier and finishing later is dropped.
    void reload();
    // Any thread: the listing of `folder`. Hidden names, "._" names, names that are not UTF-8,
    // anything but a regular file and unknown extensions are no captures; at most 5,000 entries are
    // looked at.
    static Listing list(const QString& folder);
    // Any thread: the item for `name` in `folder`, nothing when it is no capture.
    static std::optional<CaptureItem> makeItem(const QString& folder, const QString& name);

    // Makes the folder (and its parents) when missing, then lists and watches it; when already
    // watching, only lists it again.
    void watchFolder();
    void stopWatching();
    bool isWatching() const { return m_watcher != nullptr; }
    // One reload a quarter of a second from now, replacing one already arranged.
    void scheduleReload();

    // The index: capture file name → record, and the collection names in plain text order.
    const QMap<QString, CaptureMetadata>& metadata() const { return m_metadata; }
    const QStringList& collections() const { return m_collections; }
    bool indexReadable() const { return m_indexReadable; }
    // Reads the folder's index again. An index that exists but cannot be read is kept untouched and
    // every later write is refused until a read succeeds.
    void readIndex();
    // Saves the index as a whole and publishes it; the description of the failure otherwise. A write
    // the disk refuses (full, read-only, a folder in the file's place) still publishes the records and
    // keeps them: the operation issue says they are not saved, and they are written again with the
    // next change, every indexRetryMilliseconds and at quit.
    std::expected<void, QString> writeIndex(const QMap<QString, CaptureMetadata>& records,
                                            const QStringList& collections);
    // The records in memory wait for the disk.
    bool hasUnsavedIndex() const { return m_indexUnsaved; }
    // Why the disk refused them, while it does ("the disk is full").
    std::optional<QString> unsavedCause() const {
        return m_indexUnsaved ? std::optional(m_refusalCause) : std::nullopt;
    }
    // Writes the records held for the disk now; nothing when none wait.
    void saveHeldIndex();
    static QString unsavedIndexMessage(const QString& cause);
    // The record of the capture at `path`; the empty record when it has none.
    CaptureMetadata metadata(const QString& path) const;
    // Applies `change` to the capture's record and saves it when the normalised result differs.
    // False, with operationIssue set, when it could not be saved.
    bool setMetadata(const QString& path, const std::function<void(CaptureMetadata&)>& change);
    bool clearReminder(const QString& path);
    bool setCollection(const QString& path, const QString& name);
    bool removeFromCollection(const QString& path);
    bool markFavorite(const QString& path);
    bool toggleFavorite(const QString& path);
    bool setRecognizedText(const QString& path, const QString& text);
    void createCollection(const QString& name);
    // Every word of `query` occurs, ignoring case and accents, in the capture's name or record.
    bool matches(const QString& path, const QString& query) const;
    // The query's words in the form matchesWords takes, so a search over many captures splits and
    // folds them once; no words for a query of white space.
    static QStringList searchWords(const QString& query);
    bool matchesWords(const QString& path, const QStringList& words) const;
    // The collections rule: names without empties or duplicates, in plain text order.
    static QStringList collectionsOf(const QMap<QString, CaptureMetadata>& records, const QStringList& names);

    // Makes the folder when it is missing; fails when something else has its name or it cannot be made.
    std::expected<void, CaptureLibraryError> ensureFolder() const { return ensureFolder(m_folder); }
    static std::expected<void, CaptureLibraryError> ensureFolder(const QString& folder);
    // Writes `png` as a new picture named by `name`, or by `prefix` and the date, made unique with " 2",
    // " 3"…; nothing is ever written over, and no half-written picture is ever listed.
    std::expected<CaptureItem, CaptureLibraryError> makeCaptureURL(const QByteArray& png, const QString& prefix,
                                                                   const QDateTime& date,
                                                                   const std::optional<QString>& name = std::nullopt);
    // The writing half of makeCaptureURL, for any thread: makes `folder` when missing and answers the
    // new file's path. The picture is written under a hidden name and moved to its free name once whole.
    static std::expected<QString, CaptureLibraryError> writeNewCapture(const QString& folder, FileOps& files,
                                                                       const QByteArray& png, const QString& prefix,
                                                                       const QDateTime& date,
                                                                       const std::optional<QString>& name = std::nullopt);
    // The item for a file just written, and a reload of the listing.
    CaptureItem itemAt(const QString& path, const QDateTime& date, qint64 bytes);
    std::shared_ptr<FileOps> files() const { return m_files; }
    // The capture's editable project and motion draft: hidden companions named by the digest of its
    // file name, moved and trashed with it.
    static QString projectPath(const QString& capturePath);
    static QString draftPath(const QString& capturePath);
    // Copies a picture or recording into the folder under a free name; never follows a link, never
    // reads anything but a regular file.
    std::expected<CaptureItem, CaptureLibraryError> importFiles(const QString& source);
    // The same import with the copy made on the thread pool, so a file of gigabytes never holds the
    // main thread; `done` runs here once the copy is listed. Nothing runs when the library has gone.
    void importFilesInBackground(const QString& source,
                                 std::function<void(std::expected<CaptureItem, CaptureLibraryError>)> done);
    // Work on the pool comes back to the main thread through this object, made there on first use and
    // never destroyed: Qt asserts when a continuation's context is gone by the time the work ends, and
    // the library or a view may go while the work still runs. Continuations check their own receiver.
    static QObject* continuationContext();
    // Any thread: copies a picture or recording into `folder` under a free name and answers its path.
    static std::expected<QString, CaptureLibraryError> copyIntoFolder(const QString& folder, const QString& source);
    // A copy of the capture with its project and its record, named by the free name rule.
    std::expected<CaptureItem, CaptureLibraryError> duplicate(const CaptureItem& item);
    // Renames the capture and its companions; a name that is taken fails, and a step that fails
    // undoes the moves made so far, in reverse.
    std::expected<CaptureItem, CaptureLibraryError> rename(const CaptureItem& item, const QString& baseName);
    // Moves each capture and its companions to the Trash and drops its record; answers how many went.
    int moveToTrash(const QList<CaptureItem>& items, platform::Trash& trash);
    // For tests: the move every rename step makes, to fail one on purpose.
    using Move = std::function<std::expected<void, int>(const QString& from, const QString& to)>;
    void setMoveForTesting(Move move) { m_move = std::move(move); }

    static inline const QString copyGoneMessage =
        QStringLiteral("This capture is no longer in the captures folder, so there's nothing to copy.");
    static inline const QString copyUnreadableMessage =
        QStringLiteral("This picture couldn't be read: its file is damaged or incomplete.");
    static inline const QString copyRefusedMessage = QStringLiteral("The clipboard didn't take the capture.");

    // What Copy offers as a picture: the capture's PNG once it decodes whole (another format re-encoded
    // as PNG), or empty for a capture that is not a picture. Reads and decodes the file: any thread, never
    // the main one, since a large picture takes long to decode.
    static std::expected<QByteArray, CaptureLibraryError> pasteboardPicture(const CaptureItem& item);
    using Copied = std::function<void(std::expected<void, CaptureLibraryError>)>;
    // Puts the capture on the clipboard: a picture as PNG once it decodes whole, and the file's address
    // for every capture. Nothing is offered for a file that is gone or a picture that does not decode.
    // The file is read and decoded on the thread pool; the clipboard is written and `done` called on
    // `context`'s thread, unless `context` went first. `pasteboard` must outlive `context`.
    static void copyToPasteboard(const CaptureItem& item, platform::Pasteboard& pasteboard, QObject* context,
                                 Copied done);
    // Puts a picture known to be whole (`png`, the capture's own bytes) on the clipboard with the file's
    // address, without reading the file again.
    static std::expected<void, CaptureLibraryError> offerToPasteboard(const CaptureItem& item, const QByteArray& png,
                                                                      platform::Pasteboard& pasteboard);

signals:
    void folderChanged();
    void itemsChanged();
    void listed();
    void issueChanged();
    void operationIssueChanged();
    void metadataChanged();
    void collectionsChanged();

private:
    void setIssue(const std::optional<QString>& issue);
    void setOperationIssue(const std::optional<QString>& issue);
    void publishItems(QList<CaptureItem> items);

    QString m_folder;
    std::shared_ptr<FileOps> m_files;
    QList<CaptureItem> m_items;
    std::optional<QString> m_issue;
    std::optional<QString> m_operationIssue;
    QMap<QString, CaptureMetadata> m_metadata;
    QStringList m_collections;
    bool m_indexReadable = true;
    bool m_indexUnsaved = false;
    QString m_refusalCause;
    QTimer* m_indexRetry = nullptr;
    std::unique_ptr<CaptureFolderWatcher> m_watcher;
    QTimer* m_pending = nullptr;
    quint64 m_listingRequest = 0;
    QString m_sweptFolder;
    Move m_move;
};

} // namespace talvorn
