#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"
#include "TALVORN/power/battery/BatteryPreferences.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class BatteryArchiving;
class BatterySettingsStore;

// Keeps the long-term battery history: a thinned list of readings (one at least every 300 seconds,
// plus the readings on both sides of every charging or power-source change and of every new
// observation segment), pruned by retention and capped at 10,000 points, and saved through the
// history store into the folder the user chose. At most one opening or writing task runs at a time;
// each ends by saving what became dirty meanwhile. Main thread.
class BatteryHistoryController final : public QObject {
    Q_OBJECT
public:
    static inline const QString saveFailedMessage = QStringLiteral(
        "Battery history could not be saved. Export the readings in memory, then reconnect the disk or choose "
        "the folder again.");
    static inline const QString folderUnchangedMessage = QStringLiteral(
        "History could not be saved. The folder was not changed. Unsaved readings are still in memory. Reconnect "
        "the original disk and retry saving, or export the readings before leaving this session.");
    static inline const QString openFailedMessage = QStringLiteral(
        "History could not be opened. Reconnect the disk and retry opening, or choose an accessible folder.");
    static constexpr double savedSpacingSeconds = 300;
    // How soon a save the disk refused (full, read-only) is tried again; meanwhile the readings stay in
    // memory, recording goes on, and the history says it is not saved.
    static constexpr std::chrono::milliseconds retryInterval{5000};
    // What the history says while the disk refuses its saves; `cause` ends the first sentence.
    static QString unsavedMessage(const QString& cause);

    BatteryHistoryController(BatterySettingsStore& settings, std::shared_ptr<BatteryArchiving> store,
                             std::function<QDateTime()> now, QObject* parent = nullptr);
    ~BatteryHistoryController() override;

    const QList<BatteryHistoryPoint>& points() const { return m_points; }
    const std::optional<BatteryHistoryPoint>& pending() const { return m_pending; }
    bool isReady() const { return m_isReady; }
    bool isBusy() const { return m_isBusy; }
    bool isRecording() const { return m_isRecording; }
    const std::optional<QString>& error() const { return m_error; }
    // The error is a save the disk refused: the history stays open and records, and the save is tried
    // again with the next change, every retryInterval and at quit.
    bool isWaitingForDisk() const { return m_waitingForDisk; }
    // Why the disk refused, while it does ("the disk is full").
    std::optional<QString> unsavedCause() const {
        return m_waitingForDisk ? std::optional(m_refusalCause) : std::nullopt;
    }
    const std::optional<QString>& folderName() const { return m_folderName; }
    const BatteryPreferences& preferences() const { return m_preferences; }

    void configure(bool enabled, const BatteryPreferences& preferences);
    void record(const BatteryHistoryPoint& point);
    void commitPending();
    void save();
    // The running task, for the caller to wait on (a finished future when none runs).
    QFuture<void> reopen();
    QFuture<void> open(const QByteArray& bookmark, const std::optional<QString>& folderName, bool remember);
    QList<BatteryHistoryPoint> displayPoints() const;
    bool hasPendingWork() const;
    bool canRetryOpening() const;
    // True once the latest reading is written; false when it could not be (the quit asks the user).
    QFuture<bool> prepareForQuit();
    void resumeAfterCancelledQuit();
    void saveLatestReading();
    void retrySave();
    void retryOpening();
    // Readings a quit that could not ask kept aside join the open history (one at a moment it holds
    // already is skipped) and are saved with it; false while it is not open.
    bool adoptKept(const QList<BatteryHistoryPoint>& kept);
    void clear();

    static bool isTransition(const BatteryHistoryPoint& a, const BatteryHistoryPoint& b);

Q_SIGNALS:
    // Any published field changed: points, pending, ready, busy, recording, error or folder name.
    void historyChanged();

private:
    void setRecording(bool recording);
    void prune(const QDateTime& at);
    void startTask();
    void finishTask();
    void waitForQuit(std::shared_ptr<QPromise<bool>> promise);
    // An error that stops recording and saving until the user acts; a save waiting for the disk is none.
    bool isBlocked() const { return m_error && !m_waitingForDisk; }

    BatterySettingsStore& m_settings;
    std::shared_ptr<BatteryArchiving> m_store;
    std::function<QDateTime()> m_now;
    QList<BatteryHistoryPoint> m_points;
    std::optional<BatteryHistoryPoint> m_pending;
    bool m_isReady = false;
    bool m_isBusy = false;
    bool m_isRecording = false;
    std::optional<QString> m_error;
    std::optional<QString> m_folderName;
    // Resolved when the running task ends.
    std::shared_ptr<QPromise<void>> m_task;
    bool m_enabled = false;
    BatteryPreferences m_preferences;
    bool m_dirty = false;
    bool m_quitting = false;
    bool m_waitingForDisk = false;
    QString m_refusalCause;
    QTimer m_retry;
    std::optional<QUuid> m_sourceSegment;
    QUuid m_recordingSegment = QUuid::createUuid();
};

} // namespace talvorn
