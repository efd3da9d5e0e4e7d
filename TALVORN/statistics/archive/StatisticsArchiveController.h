#pragma once

#include "TALVORN/output/StatisticsArchiveError.h"
#include "TALVORN/statistics/archive/StatisticsArchiveReducer.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class StatisticsArchiveSettings;
class StatisticsArchiving;
struct StatisticsOptions;
struct StatisticsSnapshot;

// Keeps the long-term statistics archive: five-minute points folded from the statistics samples while
// recording, pruned by retention (1, 7 or 30 days) and capped at 10,000 points, and saved after every
// change through the history store into the folder the user chose. At most one opening or saving task
// runs at a time; each ends by saving what changed meanwhile. A failure never drops points in memory and
// never writes over a file that failed to load. Main thread.
class StatisticsArchiveController final : public QObject {
    Q_OBJECT
public:
    static inline const QString saveFailedMessage =
        QStringLiteral("History could not be saved. Export Saved History to keep the measurements in memory, "
                       "then reconnect the "
                       "disk or choose the folder again.");
    static inline const QString folderUnchangedMessage = QStringLiteral(
        "History could not be saved. The folder was not changed. Unsaved readings are still in memory. "
        "Reconnect "
        "the original disk and retry saving, or export the readings before leaving this session.");
    static inline const QString openFailedMessage = QStringLiteral(
        "History could not be opened. Reconnect the disk and retry opening, or choose an accessible folder.");
    static constexpr qsizetype mostPoints = 10'000;
    // How soon a save the disk refused (full, read-only) is tried again; meanwhile the points stay in
    // memory, recording goes on, and the archive says it is not saved.
    static constexpr std::chrono::milliseconds retryInterval{5000};
    // What the archive says while the disk refuses its saves; `cause` ends the first sentence.
    static QString unsavedMessage(const QString& cause);
    // Points further ahead than this came from a clock that was ahead, and are dropped.
    static constexpr qint64 futureToleranceSeconds = 300;

    struct Dependencies {
        StatisticsArchiveSettings& settings;
        std::shared_ptr<StatisticsArchiving> store;
        std::function<QDateTime()> now;
        // The archive's default folder, made when the user starts recording without picking one.
        QString defaultFolder;
        // Days kept until the first configure, from the saved options.
        qint64 retentionDays = 7;
    };

    explicit StatisticsArchiveController(Dependencies dependencies, QObject* parent = nullptr);
    ~StatisticsArchiveController() override;

    const QList<StatisticsArchivePoint>& points() const { return m_points; }
    // The open point while it holds a metric; read from the reducer, never copied per sample.
    std::optional<StatisticsArchivePoint> pending() const;
    bool isReady() const { return m_isReady; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& error() const { return m_error; }
    // The error is a save the disk refused: the archive stays open and records, and the save is tried
    // again with the next point, every retryInterval and at quit.
    bool isWaitingForDisk() const { return m_waitingForDisk; }
    // Why the disk refused, while it does ("the disk is full").
    std::optional<QString> unsavedCause() const {
        return m_waitingForDisk ? std::optional(m_refusalCause) : std::nullopt;
    }
    const std::optional<QString>& folderName() const { return m_folderName; }
    bool isRecording() const { return m_isRecording; }
    qint64 retentionDays() const { return m_retentionDays; }
    const QString& defaultFolder() const { return m_dependencies.defaultFolder; }

    // `enabled`: the module is on and its sampler awake; `options` normalised.
    void configure(bool enabled, const StatisticsOptions& options);
    void record(const StatisticsSnapshot& snapshot, double uptime, const std::optional<QString>& diskID,
                double maxGap);
    // The same with the archive's reading of a sample already taken.
    void record(const StatisticsArchiveSample& sample, double uptime, double maxGap);
    void flush();
    // Opens the stored folder unless the archive is open, failed or busy; the running task, for the
    // caller to wait on (a finished future when none runs).
    QFuture<void> openSavedFolder();
    QFuture<void> open(const QByteArray& bookmark, const std::optional<QString>& folderName, bool chosen);
    // Creates the default folder and opens it; the failure to create or reference it is the caller's to show.
    std::expected<void, StatisticsArchiveError> useDefaultFolder();
    void clear();
    QList<StatisticsArchivePoint> allPoints() const;
    bool hasUnsavedWork() const;
    bool canRetryOpening() const;
    // How many saved points a shorter retention would remove now (asked before it is applied).
    qsizetype pointsRemovedBy(qint64 retentionDays) const;
    void retrySave();
    void retryOpening();
    // Points a quit that could not ask kept aside join the open archive (one it holds already, by id,
    // is skipped) and are saved with it; false while it is not open.
    bool adoptKept(const QList<StatisticsArchivePoint>& kept);
    // True once everything recorded is saved; false when it could not be (the quit asks the user).
    QFuture<bool> finishForQuit();
    void updateRecordingState();

Q_SIGNALS:
    // Any published field changed: points, pending, ready, busy, error, folder name or recording.
    void archiveChanged();

private:
    bool prune(const QDateTime& now);
    void saveIfNeeded();
    void setRecording(bool recording);
    void appendClosed(const QList<StatisticsArchivePoint>& closed, const QDateTime& now);
    void startTask();
    void finishTask();
    void waitForQuit(std::shared_ptr<QPromise<bool>> promise);
    bool recordingAllowed() const;
    bool hasPending() const;
    // An error that stops recording and saving until the user acts; a save waiting for the disk is none.
    bool isBlocked() const { return m_error && !m_waitingForDisk; }

    Dependencies m_dependencies;
    QList<StatisticsArchivePoint> m_points;
    bool m_isReady = false;
    bool m_isBusy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_folderName;
    bool m_isRecording = false;
    StatisticsArchiveReducer m_reducer;
    qint64 m_retentionDays = 7;
    bool m_moduleEnabled = false;
    bool m_wantsRecording = false;
    // Resolved when the running task ends.
    std::shared_ptr<QPromise<void>> m_task;
    bool m_dirty = false;
    bool m_preparingToQuit = false;
    bool m_waitingForDisk = false;
    QString m_refusalCause;
    QTimer m_retry;
};

} // namespace talvorn
