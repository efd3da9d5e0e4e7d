#pragma once

#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn {

class ScreenshotCapture;

// The one screenshot session behind the Screenshots page: at most one current picture, its bounded
// Undo and Redo history, the chosen folder and the last exported PNG. Runs one job at a time and
// applies its result only while that job is still the current one. Nothing is saved. Main thread.
class ScreenshotController final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype historyImageLimit = 10;
    static constexpr qint64 historyByteLimit = 134217728;
    static constexpr int delayLimit = 30;

    using Result = std::variant<ScreenshotImage, std::pair<ScreenshotImage, ScreenshotImage>, ArchiveDestination,
                                ArchiveOutput, QList<ScreenshotCaptureTarget>>;
    struct Failure {
        ScreenshotError error;
        std::optional<QString> cleanupPath;
    };
    using Outcome = std::expected<Result, Failure>;
    using Phase = std::function<void(const QString&)>;
    // A job: calls `finish` once with its outcome, on the main thread.
    using Work = std::function<void(const Phase& phase, const ArchiveCancellation& cancelled,
                                    std::function<void(Outcome)> finish)>;
    // Finishes once the job has settled.
    using Task = QFuture<void>;

    struct Dependencies {
        std::shared_ptr<ScreenshotEditing> engine;
        // Null: captures are refused as unavailable.
        std::shared_ptr<ScreenshotCapture> capture;
        // Writes PNG bytes as the clipboard's only type; answers whether the write took.
        std::function<bool(const QByteArray& png)> copyPNG = {};
        // Shows a written file in the file manager. Null: nothing is revealed.
        std::function<void(const QString& path)> reveal = {};
        // Waits one second of the countdown; tests pass a faster clock.
        std::function<void(std::function<void()> tick)> waitOneSecond = {};
    };

    explicit ScreenshotController(Dependencies dependencies, QObject* parent = nullptr);
    ~ScreenshotController() override;

    std::function<void()> onStateChanged;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isCancelling() const { return m_cancelling; }
    bool hasCaptureAccess() const { return m_hasCaptureAccess; }
    const QList<ScreenshotCaptureTarget>& targets() const { return m_targets; }
    const std::optional<QDateTime>& targetsUpdatedAt() const { return m_targetsUpdatedAt; }
    const std::optional<ScreenshotImage>& image() const { return m_image; }
    qsizetype undoCount() const { return m_undo.size(); }
    qsizetype redoCount() const { return m_redo.size(); }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const std::optional<ArchiveOutput>& output() const { return m_output; }
    const std::optional<QString>& message() const { return m_message; }
    const QString& phase() const { return m_phase; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    const QString& outputName() const { return m_outputName; }
    QUuid sessionRevision() const { return m_sessionRevision; }
    bool isTerminating() const { return m_terminating; }
    const std::optional<Task>& task() const { return m_task; }

    void setOutputName(const QString& name);
    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;
    bool canStartWork() const;
    bool canExport() const;
    void refreshCaptureAccess();
    void requestCaptureAccess();
    std::optional<Task> refreshTargets();
    std::optional<Task> capture(const std::optional<ScreenshotCaptureTarget>& target, int delay, bool showsCursor);
    std::optional<Task> openImage(const QString& path);
    std::optional<Task> applyEdit(const ScreenshotEdit& edit, const QUuid& imageID);
    void undo();
    void redo();
    void copy();
    std::optional<Task> chooseDestination(const QString& folder);
    std::optional<Task> exportPNG();
    void revealOutput();
    void clear(const std::optional<QUuid>& expected);
    void keepUnfinishedOutput();
    void cancel();
    void prepareForQuit();
    // Cancels, then calls `done` once the job and a running area selection have ended.
    void cancelForQuit(std::function<void()> done);
    // A quit the user cancelled leaves the tool working again.
    void resumeAfterCancelledQuit() { m_terminating = false; }
    std::optional<Task> run(const QString& phase, Work work);

Q_SIGNALS:
    // Any published value changed.
    void stateChanged();

private:
    void publish();
    void notifyRuntime();
    void settleResult(const QUuid& generation, const Result& result, bool cancelled);
    void settleFailure(const QUuid& generation, const Failure& failure);
    void finishJob(const QUuid& generation);
    void resetSession();
    void trimHistory();
    // Asks the session for screen access; without it, says so and answers false.
    bool confirmCaptureAccess();
    // The last picture of `from` becomes the current one, which goes onto `to`.
    void stepHistory(QList<ScreenshotImage>& from, QList<ScreenshotImage>& to, const QString& done);

    std::shared_ptr<ScreenshotEditing> m_engine;
    std::shared_ptr<ScreenshotCapture> m_capture;
    std::function<bool(const QByteArray&)> m_copyPNG;
    std::function<void(const QString&)> m_reveal;
    std::function<void(std::function<void()>)> m_waitOneSecond;

    bool m_enabled = false;
    bool m_busy = false;
    bool m_cancelling = false;
    bool m_hasCaptureAccess = false;
    QList<ScreenshotCaptureTarget> m_targets;
    std::optional<QDateTime> m_targetsUpdatedAt;
    std::optional<ScreenshotImage> m_image;
    QList<ScreenshotImage> m_undo; // oldest first
    QList<ScreenshotImage> m_redo; // furthest from the current image first
    std::optional<ArchiveDestination> m_destination;
    std::optional<ArchiveOutput> m_output;
    std::optional<QString> m_message;
    QString m_phase;
    std::optional<QString> m_cleanupIssue;
    QString m_outputName = QStringLiteral("Screenshot.png");

    std::optional<Task> m_task;
    std::shared_ptr<QPromise<void>> m_promise;
    std::shared_ptr<std::atomic_bool> m_cancelFlag;
    // Ends a running countdown's wait at once, so a cancelled countdown answers without waiting out
    // its second.
    std::shared_ptr<std::function<void()>> m_wakeCountdown;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_sessionRevision = QUuid::createUuid();
    bool m_terminating = false;
    bool m_clearAfterSettling = false;
};

} // namespace talvorn
