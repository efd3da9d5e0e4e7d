#pragma once

#include "TALVORN/vocabulary/ModuleEnums.h"
#include "TALVORN/clipboard/controller/ClipboardAsync.h"
#include "TALVORN/clipboard/controller/ClipboardHistoryImporting.h"
#include "TALVORN/clipboard/controller/ClipboardImageFile.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "TALVORN/clipboard/store/ClipboardAccess.h"
#include "TALVORN/clipboard/store/ClipboardCopyFormat.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardHistoryKey.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "TALVORN/clipboard/store/ClipboardSelection.h"
#include "TALVORN/clipboard/store/ClipboardSnapshot.h"
#include "TALVORN/clipboard/store/ClipboardStorageRevision.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class ClipboardPasteSequence;
class ClipboardProcessing;
class ClipboardReading;
class ClipboardRecordTexts;
class ClipboardStoring;

namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform

// The one controller of clipboard history: it watches the clipboard while history is on, turns each
// new copy into a record, keeps favorites and collections, loads and saves the library through the
// store, imports other applications' history, keeps unusable saved data as a recovery copy, and puts
// chosen records back on the clipboard. Main thread only; blocking work runs in the store's and the
// processor's executors and is awaited by jobs, at most one at a time, which re-check after every wait
// that they are still current before publishing anything.
class ClipboardController final : public QObject, public ClipboardHistoryImporting {
    Q_OBJECT

public:
    enum class Operation { loading, capture, mutation, copy };

    using Done = std::expected<void, ClipboardError>;
    using KeyResult = std::expected<ClipboardHistoryKey, ClipboardError>;
    using KeyLoader = std::function<QFuture<KeyResult>(bool create)>;
    using JobOperation = std::function<ClipboardAsync<Done>(QUuid job)>;
    using Job = std::shared_ptr<ClipboardJob>;

    static inline const QString historyOnKey = QStringLiteral("talvorn.clipboard.historyOn.v1");
    static constexpr qsizetype preferencesByteLimit = 65'536;
    static constexpr int sealingHours = 169;
    static constexpr std::chrono::milliseconds watchInterval{750};
    static constexpr std::chrono::milliseconds idleInterval{60'000};
    // How often copies kept in memory after a failed save are tried again, besides at the next change.
    static constexpr std::chrono::milliseconds unsavedRetryInterval{15'000};

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<ClipboardStoring> storage;
        std::shared_ptr<ClipboardProcessing> processor;
        // The reader of `board`; must read the same clipboard.
        std::unique_ptr<ClipboardReading> reader;
        platform::Pasteboard& board;
        bool automaticTicks = true;
        // Seconds since 2001-01-01 UTC (ClipboardDate).
        std::function<double()> now;
        KeyLoader loadKey;
        // How often copies kept in memory after a failed save are tried again.
        std::chrono::milliseconds unsavedRetry = unsavedRetryInterval;
    };

    explicit ClipboardController(Dependencies dependencies, QObject* parent = nullptr);
    ~ClipboardController() override;

    // Published state.
    bool isEnabled() const { return m_isEnabled; }
    bool isBusy() const { return m_isBusy; }
    bool isMonitoring() const { return m_isMonitoring; }
    const ClipboardLibrary& library() const { return m_library; }
    ClipboardPreferences preferences() const override { return m_preferences; }
    bool needsRecovery() const { return m_needsRecovery; }
    bool waitsForKeychain() const { return m_waitsForKeychain; }
    bool settingsIssue() const { return m_settingsIssue; }
    const std::optional<QString>& message() const { return m_message; }
    // Why copies in the published library are not on disk yet (the store's sentence for the write
    // the disk refused); nothing while every copy is saved.
    const std::optional<QString>& unsavedHistory() const { return m_unsavedReason; }
    // The library the disk refused, as the bytes a save would write now (sealed when the preferences
    // seal it, with the key already at hand), for a quit that must keep it elsewhere; nothing when no
    // copy waits, or when sealing would need the keyring first. Image bytes stay within the records,
    // since their files may not have been written either.
    std::optional<QByteArray> unsavedLibraryBytes() const;
    const QString& phase() const { return m_phase; }
    const QUuid& revision() const { return m_revision; }
    ClipboardAccess access() const { return m_access; }
    const QUuid& lastCopy() const { return m_lastCopy; }

    bool isLoaded() const { return m_loaded; }
    bool isTerminating() const { return m_terminating; }
    Operation kind() const { return m_kind; }
    // The running job, or the last one until a new one starts.
    const Job& task() const { return m_task; }
    ClipboardPasteSequence& pasteSequence() const { return *m_pasteSequence; }
    ClipboardReading& reader() const { return *m_reader; }
    ClipboardProcessing& processor() const { return *m_processor; }
    const QHash<QString, ClipboardImageFile>& imageFiles() const { return m_imageFiles; }

    bool isReady() const;
    bool hasRecoveryData() const { return m_recoveryData.has_value(); }
    ModuleRuntimeState runtimeState() const;

    // Told after every change that can alter the run state; installed by the application model.
    std::function<void()> onStateChanged;
    // Run just before each clipboard check while watching (clean paste's automatic check): a copy is
    // read only once what it answers is done.
    std::function<QFuture<void>()> beforeCapture;

    // Lifecycle.
    void setEnabled(bool on);
    void stopMonitoring();
    Job loadSavedClipboard();
    // Starts watching when ready; `announce` publishes a sentence on success.
    void startMonitoring(bool announce);
    void resumeHistoryIfNeeded();
    // Before a review, confirmation, editor or hand-off: stops watching and leaves a resume pending,
    // which the end of the next job (or resumeHistoryIfNeeded) honours. Nothing when not watching.
    void pauseHistory();
    // The user's own pause: history stored as off and no resume pending, so no job restarts it.
    void pauseHistoryByUser();
    // A refusal a view found before asking for a job, shown where the controller's results are.
    void publishMessage(const QString& message) { setMessage(message); }
    // Cancels the running job, if any; it ends through the job runner as usual.
    void cancelJob();
    bool resumesHistory() const { return m_resumeHistory; }
    void refreshAccess();
    void scheduleTimer();
    // One tick: the expiry check, then a capture of a new copy. The started job, if any.
    Job pollPasteboard();
    // The quit coordinator: before quitting, and when the user called quitting off.
    void prepareForQuit();
    void quitCancelled();
    // Own writes to the clipboard are taken as seen: history does not record them.
    void takeChangeAsSeen(qint64 changeCount) { m_lastChange = changeCount; }

    // Jobs and saving.
    Job startJob(Operation kind, const QString& phase, JobOperation operation);
    // The limits of a library that may be saved: `full` or `item`.
    static Done checkLimits(const ClipboardLibrary& library);
    Job commit(const ClipboardLibrary& library, const QString& successMessage);
    // The bytes of a stored image.
    ClipboardAsync<std::expected<QByteArray, ClipboardError>> loadImageData(ClipboardImage image);
    QFuture<std::expected<QByteArray, ClipboardError>> imageData(const ClipboardImage& image);

    // Library edits; each answers its job or nothing (refused, with a message).
    Job addFavoriteCollection(const QString& name);
    Job renameCollection(const QUuid& collection, const QString& name, const QUuid& revision);
    Job removeCollection(const QUuid& collection, const QUuid& revision);
    Job saveFavorite(const ClipboardPayload& payload, const QString& title, const QUuid& collection);
    // A favorite whose payload is made by a job of its own (an image file read, file references
    // made): refused unless ready, at `revision`, and the collection exists.
    using PayloadMaker = std::function<QFuture<std::expected<ClipboardPayload, ClipboardError>>()>;
    Job addFavorite(const QUuid& collection, const QUuid& revision, PayloadMaker maker);
    // Payload makers for addFavorite: the image file at `path` (a regular file, read away from the
    // main thread), or references to the files and folders at `paths`, checked as copied files are.
    PayloadMaker imagePayloadMaker(const QString& path) const;
    PayloadMaker filesPayloadMaker(const QStringList& paths) const;
    Job saveToFavorites(const QList<QUuid>& ids, const QUuid& collection, const QUuid& revision);
    Job removeFromFavorites(const QList<QUuid>& ids, const QUuid& revision);
    Job removeEntries(const QSet<QUuid>& ids, const QUuid& revision);
    Job clearHistory(const QUuid& revision);
    Job copyEntries(const QList<QUuid>& ids, ClipboardCopyFormat format, const QString& separator,
                    const QUuid& revision, bool quiet);
    Job savePreferences(const ClipboardPreferences& preferences);
    void resetPreferences();
    std::expected<ClipboardSelection, ClipboardError> makeSelection(const QList<QUuid>& ids) const;

    // Paste Sequence and recovery.
    bool startPasteSequence(const QList<QUuid>& ids, const QUuid& revision);
    Job resetSavedData(const QUuid& revision);

    // Import from another clipboard application.
    Job importHistory(ClipboardImportSource source, const QList<ClipboardImportItem>& items,
                      std::function<void(qint64 added)> completion);
    std::optional<QUuid> importHistory(ClipboardImportSource source, const QList<ClipboardImportItem>& items,
                                       qint64 unsupported, qint64 imagesLeftBehind,
                                       std::function<void(qint64 added)> completion) override;

    // Whether the history library would be sealed with these preferences.
    static bool seals(const ClipboardPreferences& preferences);
    // Where the picture views read image bytes: the controller that last switched history on.
    static ClipboardController* pictureSource();

signals:
    void isEnabledChanged();
    void isBusyChanged();
    void isMonitoringChanged();
    void libraryChanged();
    void preferencesChanged();
    void needsRecoveryChanged();
    void waitsForKeychainChanged();
    void settingsIssueChanged();
    void messageChanged();
    void unsavedHistoryChanged();
    void phaseChanged();
    void revisionChanged();
    void accessChanged();
    void lastCopyChanged();

private:
    using ImageMap = QHash<QString, ClipboardImageFile>;

    // Whether job `id` may still publish: the controller's job, history on, not quitting, not cancelled.
    bool isCurrent(const QUuid& id) const;
    bool isCancelled() const;
    void finishJob(const QUuid& id);
    void unload();
    void tellStateChanged();
    void setMessage(std::optional<QString> message);
    void publishLibrary(ClipboardLibrary library);
    void newRevision();
    void setMonitoring(bool on);
    void setBusy(bool busy);
    void setNeedsRecovery(bool on);
    void setWaitsForKeychain(bool on);
    void setAccess(ClipboardAccess access);
    void timerFired();
    // The clipboard announced a change: the copy is taken now, or once the job in hand is done.
    void changeAnnounced();
    bool storedHistoryOn() const;
    // Refusals of the edits: the `changed` sentence.
    Job refuse(ClipboardError::Kind kind = ClipboardError::Kind::changed);
    // A history or favorite record by id in the published library.
    const ClipboardEntry* entry(const QUuid& id) const;

    ClipboardAsync<Done> loadSavedLibrary(QUuid job);
    ClipboardAsync<Done> captureCopy(QUuid job, qint64 changeCount, QUuid historyID, ClipboardPreferences preferences);
    // After a read that came out not current: a newer copy is read next; the same copy, whose
    // application in front moved on while it was read, is read once more rather than lost. False when
    // nothing is read again (the same copy came out not current twice).
    bool readAgainAfter(qint64 changeCount);
    ClipboardAsync<std::expected<bool, ClipboardError>> persist(ClipboardLibrary library, ClipboardPreferences preferences);
    // A copy whose save failed (a full disk, a read-only folder): history goes on watching with the
    // copy kept in memory, says why, and saves what it holds at the next change or the retry timer.
    void keepUnsaved(const ClipboardLibrary& library, const ClipboardError& failure);
    // Whether the published library holds copies the disk does not, and why.
    void setUnsaved(std::optional<QString> reason);
    void retryUnsaved();
    static bool isWriteFailure(const ClipboardError& failure);
    ClipboardAsync<KeyResult> requireHistoryKey(bool create);
    ClipboardAsync<std::expected<std::optional<ClipboardHistoryKey>, ClipboardError>> imageKey(ClipboardImageForm form, bool create);
    ClipboardAsync<std::expected<ImageMap, ClipboardError>> writeImages(QList<ClipboardEntry> entries, qint64 retentionHours,
                                                                        bool keepsHistoryAfterRestart,
                                                                        std::shared_ptr<QSet<QString>> written);
    ClipboardAsync<Done> discardWrittenImages(ClipboardError failure, QSet<QString> written, ImageMap before);
    ClipboardAsync<std::expected<ImageMap, ClipboardError>> expectedImageFiles(ClipboardLibrary library, bool sealed);
    ClipboardAsync<Done> copyOperation(QUuid job, QList<ClipboardEntry> entries, ClipboardCopyFormat format,
                                       QString separator, QUuid revision, qint64 changeCount, bool quiet);
    ClipboardAsync<Done> importOperation(QUuid job, ClipboardImportSource source, QList<ClipboardImportItem> items,
                                         ClipboardPreferences preferences, ClipboardLibrary library, double now,
                                         qint64 budget, std::function<void(qint64)> completion);
    ClipboardAsync<Done> resetOperation(QUuid job, std::optional<ClipboardStorageRevision> stored,
                                        std::optional<ClipboardStorageRevision> legacy);
    static ClipboardImageForm formFor(const ClipboardEntry& entry, qint64 retentionHours, bool keepsHistoryAfterRestart);

    platform::Defaults& m_defaults;
    std::shared_ptr<ClipboardStoring> m_storage;
    std::shared_ptr<ClipboardProcessing> m_processor;
    std::unique_ptr<ClipboardReading> m_reader;
    platform::Pasteboard& m_board;
    const bool m_automaticTicks;
    std::function<double()> m_now;
    KeyLoader m_loadKey;
    std::unique_ptr<ClipboardPasteSequence> m_pasteSequence;

    bool m_isEnabled = false;
    bool m_isBusy = false;
    bool m_isMonitoring = false;
    ClipboardLibrary m_library = ClipboardLibrary::makeNew();
    ClipboardPreferences m_preferences;
    bool m_needsRecovery = false;
    bool m_waitsForKeychain = false;
    bool m_settingsIssue = false;
    std::optional<QString> m_message;
    QString m_phase;
    QUuid m_revision = QUuid::createUuid();
    ClipboardAccess m_access = ClipboardAccess::notYetRequested;
    QUuid m_lastCopy = QUuid::createUuid();

    bool m_resumeHistory = false;
    // The check waits for what beforeCapture answered.
    bool m_waitsBeforeCapture = false;
    std::optional<ClipboardStorageRevision> m_storedRevision;
    std::optional<ClipboardStorageRevision> m_legacyRevision;
    std::optional<QByteArray> m_recoveryData;
    ImageMap m_imageFiles;
    // The records' texts as last saved, so a save encodes only the records that changed.
    std::unique_ptr<ClipboardRecordTexts> m_recordTexts;
    ClipboardHistoryKey m_sessionKey;
    std::optional<ClipboardHistoryKey> m_historyKey;
    bool m_loaded = false;
    bool m_terminating = false;
    bool m_reloadAfterSettling = false;
    // A change was announced while a job ran.
    bool m_changePending = false;
    // The published library holds copies the disk does not (a save failed): the next save writes it
    // whole, and the retry timer tries until one succeeds.
    bool m_unsaved = false;
    std::optional<QString> m_unsavedReason;
    std::chrono::milliseconds m_unsavedRetryInterval;
    QTimer m_unsavedRetry;
    Job m_task;
    QTimer m_timer;
    QUuid m_operationID;
    QUuid m_historyID = QUuid::createUuid();
    std::optional<qint64> m_lastChange;
    std::optional<qint64> m_readAgain;
    std::optional<double> m_pruneCheckedAt;
    Operation m_kind = Operation::loading;
};

} // namespace talvorn
