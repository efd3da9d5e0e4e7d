#pragma once

#include "TALVORN/files/shelf/ShelfArchive.h"
#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/files/shelf/ShelfIncoming.h"
#include "TALVORN/files/shelf/ShelfOutputDestinationReceipt.h"
#include "TALVORN/files/shelf/ShelfRetention.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
#include "TALVORN/vocabulary/ShelfHandOff.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn::platform {
class Defaults;
class Pasteboard;
}

namespace talvorn {

class LocalItemOpening;
class ShelfFileAccessing;
class ShelfOutputSource;
struct ShelfOutputReceipt;

// The Shelf: its saved collections and items, whether it is on, and every operation on it, run one
// at a time. An operation that waits (making file references) gets a generation and applies its
// result only while that generation is current: cancelling, switching off and quitting renew it, so
// a late result is dropped. Saved data that cannot be read is never overwritten until the user resets
// it, and then it is kept under the recovery key first. Main thread only; file references are made
// on the thread pool.
class ShelfController final : public ShelfHandOff {
    Q_OBJECT

public:
    static inline const QString archiveKey = QStringLiteral("talvorn.shelf.v1");
    static inline const QString recoveryKey = QStringLiteral("talvorn.shelf.v1.recovery");
    static inline const QString retentionKey = QStringLiteral("talvorn.shelf.retention.v1");
    static constexpr qsizetype addLimit = 20;

    struct Dependencies {
        platform::Defaults& defaults;
        // Null: no file or folder can be added.
        std::shared_ptr<ShelfFileAccessing> files;
        // Seconds since 1970; the dates of new items.
        std::function<double()> now = {};
        // Opens files, folders and web links; null: nothing opens.
        std::shared_ptr<LocalItemOpening> opener = {};
        // Shows files selected in the file manager; null: nothing is revealed.
        std::function<void(const QList<QUrl>& files)> reveal = {};
        // Moves one file or folder to the desktop's Trash; null: QFile::moveToTrash.
        std::function<std::expected<void, QString>(const QString& path)> trash = {};
    };
    // A Shelf over its saved archive, loaded now; it starts switched off.
    explicit ShelfController(Dependencies dependencies, QObject* parent = nullptr);

    // A Shelf of `collections` whose saves go to `save` instead of the user defaults; for the tools
    // that hand items over, to test against.
    using Save = std::function<std::expected<void, ShelfError>(const QList<ShelfCollection>& collections)>;
    explicit ShelfController(Save save, QList<ShelfCollection> collections = {}, QObject* parent = nullptr);
    ~ShelfController() override;

    const ShelfArchive& archive() const { return m_archive; }
    const QList<ShelfCollection>& collections() const { return m_archive.collections; }
    bool isEnabled() const { return m_isEnabled; }
    bool isBusy() const { return m_isBusy; }
    bool isOpening() const { return m_isOpening; }
    bool isTerminating() const { return m_terminating; }
    // The saved data could not be read and waits for recovery.
    bool needsRecovery() const { return m_needsRecovery; }
    // The content revision: renewed by every save and every switch on or off.
    const QUuid& revision() const { return m_revision; }
    const std::optional<QString>& message() const { return m_message; }
    // Asks the Shelf's views to show a collection; a new generation for every request.
    const std::optional<QUuid>& requestedCollectionID() const { return m_requestedCollectionID; }
    const QUuid& requestGeneration() const { return m_requestGeneration; }
    const QHash<QUuid, QString>& itemErrors() const { return m_itemErrors; }
    ShelfRetention retention() const { return m_retention; }
    // The file access items are made and resolved through; null when files cannot be added.
    const std::shared_ptr<ShelfFileAccessing>& fileAccess() const { return m_files; }

    // Called after every change of what the module shows; the application model re-reads
    // `runtimeState` there.
    std::function<void()> onStateChanged;

    // Renews the content revision on every call; switching off cancels the running operation.
    void setEnabled(bool on);
    // Set once the application has begun to quit: no operation starts or applies its result.
    void setTerminating(bool terminating);
    ModuleRuntimeState runtimeState() const;
    bool canStartOperation() const;
    // `disabled` while off, busy or quitting; else `invalidLibrary` while recovery is needed.
    std::expected<void, ShelfError> ensureReady() const;
    // Why the item can't be opened now, or nothing.
    std::optional<QString> unavailableReason(const QUuid& item, const QUuid& collection) const;

    // Encodes and writes the collections, then publishes them: `full` past 200 items or 2 MiB,
    // `invalidLibrary` for collections that fail the other checks or while recovery is needed;
    // nothing changes on failure.
    std::expected<void, ShelfError> save(const QList<ShelfCollection>& collections);

    QUuid beginOperation();
    // The running operation's identifier, renewed by every start and cancel: a view cancels only the
    // operation it started.
    const QUuid& generation() const { return m_generation; }
    // Ends the operation with `message` when it is still the current one and the Shelf on.
    void finishOperation(const QUuid& generation, const std::optional<QString>& message);
    void cancelOperation();
    void requestCollection(const QUuid& collection);

    // Adds 1 to 20 texts, links, files or folders at the end of the collection as one operation;
    // nothing when it was refused (the refusal is the message).
    // `done`, when given, hears value by value which were added once the result is applied (all
    // false when saving failed); never for a result that was dropped.
    using AddDone = std::function<void(const QList<bool>& added)>;
    std::optional<QFuture<void>> add(const QList<ShelfIncoming>& incoming, const QUuid& collection, AddDone done = {});
    // A snapshot for a review: `disabled` while busy or quitting, `invalidLibrary` while the saved
    // data waits for recovery, `noCollection`, or `full` at 200 items.
    std::expected<ShelfOutputDestinationReceipt, ShelfError> outputDestinationReceipt() const;
    // `destinationChanged` unless the Shelf is still as the receipt saw it and the collection in it.
    std::expected<void, ShelfError> validateDestination(const ShelfOutputDestinationReceipt& receipt,
                                                        const QUuid& collection) const;
    // Appends reviewed items to the collection, all or none, when the Shelf is still as `receipt`
    // recorded it; switches the Shelf on through `enable` when the receipt found it off.
    std::expected<void, ShelfError> addReviewed(const QList<ShelfItem>& items, const ShelfOutputDestinationReceipt& receipt,
                                                const QUuid& collection, const std::function<void()>& enable);

    // Adds one reference to a tool's finished output at the end of the chosen collection, when the
    // tool and the Shelf are still as the review's receipts saw them: checked now, and again once the
    // reference is made. The answer is the operation's identifier (the transfer's), or why it did not
    // start; `completion` later hears the collection or the failure's sentence.
    using OutputDone = std::function<void(const std::expected<QUuid, QString>& result)>;
    std::expected<QUuid, QString> addOutput(const ShelfOutputReceipt& receipt, std::shared_ptr<ShelfOutputSource> source,
                                            const ShelfOutputDestinationReceipt& destination,
                                            const std::optional<QUuid>& collection, std::function<void()> enable,
                                            OutputDone completion);

    // Takes the chosen items off the collection (identifiers not in it are ignored); files and
    // folders are never touched.
    std::expected<void, ShelfError> remove(const QSet<QUuid>& items, const QUuid& collection);
    // Pins an item so that clearing keeps it, or unpins it (no pinned value then).
    std::expected<void, ShelfError> togglePinned(const QUuid& item, const QUuid& collection);

    // Collections (ShelfControllerCollections.cpp): each change is saved whole or not at all.
    // Creates `draft` (no `original`) or replaces the collection still equal to `original`.
    std::expected<void, ShelfError> saveCollection(const ShelfCollection& draft, const std::optional<ShelfCollection>& original);
    std::expected<void, ShelfError> removeCollection(const QUuid& collection);
    std::expected<void, ShelfError> moveItems(const QSet<QUuid>& items, const QUuid& source, const QUuid& target);
    std::expected<void, ShelfError> addItem(const ShelfItem& item, const QUuid& collection);

    // Handing items on (ShelfControllerCopying.cpp). Each is one operation; nothing when none started.
    // Puts the chosen items of the collection on `pasteboard` in the collection's order, as one item:
    // files and links as a URI list (files also for file managers), every value as plain text.
    std::optional<QFuture<void>> copyItems(const QSet<QUuid>& items, const QUuid& collection,
                                           platform::Pasteboard& pasteboard);
    // Opens a file, folder or link item with the desktop's default application.
    std::optional<QFuture<void>> open(const QUuid& item, const QUuid& collection);
    // Shows the file of `item` (as handed in, not looked up) in the file manager.
    std::optional<QFuture<void>> revealOriginal(const ShelfItem& item);
    // Moves the files and folders of the chosen file items to the Trash, after the caller asked the
    // user, and takes the items moved off the collection; texts and links are left alone.
    std::optional<QFuture<void>> moveToTrash(const QSet<QUuid>& items, const QUuid& collection);
    // The clipboard contents for prepared values (texts, links and file URLs) in their order.
    using CopyValue = std::variant<QString, QUrl>;
    static platform::Pasteboard::Item pasteboardItem(const QList<CopyValue>& values);

    // Tool hand-offs (ShelfControllerHandoff.cpp). A snapshot of the chosen items in the
    // collection's order; `collectionChanged` when none is chosen or one is gone.
    std::expected<ShelfToolSelection, ShelfError> toolSelection(const QSet<QUuid>& items, const QUuid& collection) const;
    // Whether nothing was saved or switched since the selection and its items are unchanged.
    bool isSelectionCurrent(const ShelfToolSelection& selection) const;
    // The receiver's receipt when the items suit the tool (`unsupported`) and it can take them now
    // (`busy`).
    std::expected<ShelfToolReceipt, ShelfToolHandoffError> handoffItems(const ShelfToolSelection& selection,
                                                                        const ShelfToolReceiver& receiver) const;
    // `busy` when the tool is as reviewed but cannot receive, `targetChanged` when it changed.
    static std::expected<void, ShelfToolHandoffError> verifyHandoffReceipt(const ShelfToolReceipt& receipt,
                                                                          const ShelfToolReceiver& receiver);
    // Hands the reviewed selection's files to the tool: refused (the sentence) when the Shelf or the
    // tool changed since the review or cannot take them now; else one Shelf operation resolves the
    // references, delivers them, reports, and calls `followUp` (which opens the tool) on success.
    std::expected<QFuture<void>, QString> sendToTool(const ShelfToolSelection& selection, const ShelfToolReceiver& receiver,
                                                     const ShelfToolReceipt& receipt, std::function<void()> followUp);

    // Stores the choice, clears expired items at once and then every five minutes while on.
    void setRetention(ShelfRetention retention);
    void schedulePruning();
    // One pass at `now` (seconds since 1970): only while on, idle, readable and not quitting.
    void pruneExpired(double now);
    bool isPruningScheduled() const;

    // The raw saved bytes to export: the unreadable value while recovery is needed, else the copy
    // kept by the last reset.
    std::optional<QByteArray> savedDataForRecovery() const;
    // Keeps the saved value under the recovery key and starts over with an empty Inbox.
    std::expected<void, ShelfError> resetAfterRecovery();

    // The title a new item gets for its payload (first 100 characters).
    static QString titleFor(const ShelfIncoming& incoming);
    // What an operation adds while the settings store holds the Shelf in memory only, for `reason`.
    static QString unsavedMessage(const QString& reason);
    // The settings store's unsaved changes may have changed: the sentence saying the Shelf is not on
    // disk yet leaves the message once the store holds nothing unsaved.
    void settingsSaveChanged();

    // The hand-off of reviewed items from other tools, on the review receipt and addReviewed.
    std::expected<ShelfHandOffReceipt, ShelfError> handOffReceipt() const override;
    bool acceptsItem(const ShelfHandOffItem& item) const override;
    std::expected<void, ShelfError> addHandedOff(const QList<ShelfHandOffItem>& items, const ShelfHandOffReceipt& receipt,
                                                 const QUuid& collection, const std::function<void()>& enable) override;

private:
    struct AddOutcome;
    struct Resolved {
        QList<CopyValue> values;
        std::optional<std::pair<QUuid, ShelfError>> failure;
    };
    // Whether the operation's result may still be published.
    bool isCurrent(const QUuid& generation) const;
    // Saves the collections with `change` made to `collection`, when the Shelf is ready and holds that
    // collection (`missing` otherwise); nothing is saved when `change` refuses.
    std::expected<void, ShelfError> changeCollection(
        const QUuid& collection, const ShelfError& missing,
        const std::function<std::expected<void, ShelfError>(ShelfCollection&)>& change);
    // Resolves the items' files on the thread pool, then calls `then` on the main thread while the
    // operation is current.
    QFuture<void> resolveThen(const QUuid& generation, const QList<ShelfItem>& items,
                              std::function<void(ShelfController& self, const Resolved& resolved)> then);
    // Ends the operation with `message` and records `error` for `item`.
    void failItem(const QUuid& generation, const QUuid& item, const QString& error, const QString& message);
    void load();
    void preparePruningTimer();
    void publish();
    std::expected<void, ShelfError> store(const QList<ShelfCollection>& collections);
    void applyAdd(const QUuid& generation, const QUuid& collection, const AddOutcome& outcome, const AddDone& done);

    platform::Defaults* m_defaults = nullptr;
    std::shared_ptr<ShelfFileAccessing> m_files;
    std::shared_ptr<LocalItemOpening> m_opener;
    std::function<void(const QList<QUrl>&)> m_reveal;
    std::function<std::expected<void, QString>(const QString&)> m_trash;
    std::function<double()> m_now;
    Save m_save;
    ShelfArchive m_archive = ShelfArchive::makeDefault();
    bool m_isEnabled = false;
    bool m_needsRecovery = false;
    bool m_isBusy = false;
    bool m_isOpening = false;
    bool m_terminating = false;
    std::optional<QString> m_message;
    // The last save was refused by the disk and is held by the settings store until it can write it.
    bool m_storedUnsaved = false;
    // The sentence of that kind the message ends with; empty when none.
    QString m_unsavedSentence;
    std::optional<QUuid> m_requestedCollectionID;
    QUuid m_requestGeneration = QUuid::createUuid();
    QHash<QUuid, QString> m_itemErrors;
    ShelfRetention m_retention = ShelfRetention::always;
    // The periodic clearing. A timer that stops while the computer sleeps is enough here: a pass
    // compares the items' dates with the present date, so one missed asleep only comes later.
    QTimer m_pruning;
    std::optional<QFuture<void>> m_task;
    // Tells the running operation's worker to stop between items.
    std::shared_ptr<std::atomic_bool> m_stop;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_revision = QUuid::createUuid();
};

} // namespace talvorn
