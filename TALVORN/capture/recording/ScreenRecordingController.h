#pragma once

#include "TALVORN/capture/recording/ScreenRecordingCapturing.h"
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"
#include "TALVORN/capture/recording/ScreenRecordingWorkspace.h"
#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class FileOps;
class ScreenRecordingFileStore;

// The one object through which the application records the screen. It decides whether a recording
// may start, drives one run at a time — open a private draft, start capture into it, wait for a stop,
// a limit or an unexpected end, stop capture, finish the file, then save it into the chosen folder or
// discard it — and publishes every change with `stateChanged`. Main thread; the drafts store's calls
// and the finishing step run on the thread pool.
class ScreenRecordingController final : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, preparing, starting, recording, saving, cancelling };
    enum class StopIntent { save, discard };
    using Clock = std::chrono::steady_clock;
    // Finishes a kept draft file in place before it is saved. Blocking; runs off the main thread. None:
    // the draft is saved as the recorder wrote it (ours writes every frame up to the stop).
    using FinishFile = std::function<void(const QString& file)>;
    // One preparation step: calls `done` once, on the main thread. `cancelled` turns true when the
    // step is cancelled; the step then ends with `ArchiveError::cancelled`.
    using StepDone = std::function<void(std::expected<void, ScreenRecordingFailure>)>;
    using Step = std::function<void(const ArchiveCancellation& cancelled, StepDone done)>;
    // Finishes once the step, run or system-stop wait has ended.
    using Task = QFuture<void>;

    // More than this many bytes written stops the recording (19.5 GiB less one byte).
    static constexpr qint64 largestRecordingBytes = 20937965567;
    static constexpr std::chrono::milliseconds tickInterval{250};

    struct Dependencies {
        // Null: an engine that says recording is not supported.
        std::shared_ptr<ScreenRecordingCapturing> capture;
        std::shared_ptr<ScreenRecordingFileStore> store;
        std::shared_ptr<FileOps> ops;
        bool automaticTicks = true;
        FinishFile finishFile = {};
        // The clock the limits are measured on; tests pass a virtual one.
        std::function<Clock::time_point()> now = {};
    };

    static QString title(Phase phase);
    static std::optional<Phase> phaseFromTitle(const QString& title);

    explicit ScreenRecordingController(Dependencies dependencies, QObject* parent = nullptr);
    ~ScreenRecordingController() override;

    std::function<void()> onStateChanged;

    bool isEnabled() const { return m_enabled; }
    Phase phase() const { return m_phase; }
    const QList<ScreenshotCaptureTarget>& targets() const { return m_targets; }
    bool hasAccess() const { return m_hasAccess; }
    bool microphoneAllowed() const { return m_microphoneAllowed; }
    const std::optional<ScreenshotImage>& preview() const { return m_preview; }
    const std::optional<QString>& previewTargetID() const { return m_previewTargetID; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    ScreenRecordingMetrics metrics() const { return m_metrics; }
    const std::optional<ArchiveOutput>& output() const { return m_output; }
    const std::optional<QUrl>& recoveryFolder() const { return m_recoveryFolder; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    const ScreenRecordingOptions& options() const { return m_options; }
    const QString& name() const { return m_name; }
    bool isTerminating() const { return m_terminating; }
    const std::optional<Task>& task() const { return m_task; }
    ScreenRecordingCapturing& capture() const { return *m_capture; }

    // Choosing another target forgets the preview and the region drawn on it.
    void setSelectedID(const std::optional<QString>& id);
    void setOptions(const ScreenRecordingOptions& options);
    void setName(const QString& name);

    void setEnabled(bool on);
    void refreshPermissions();
    ModuleRuntimeState runtimeState() const;
    bool isBusy() const;
    std::optional<ScreenshotCaptureTarget> selectedTarget() const;
    bool canStart() const;
    std::optional<Task> start();
    void stop(StopIntent intent);
    void cancel();
    void captureEnded(const QString& text);
    void tick(int maximumMinutes);
    std::optional<Task> stopAgain();
    // Lets go of a draft a run left for review: it stays in the drafts folder, and recording works
    // again.
    void keepUnfinishedDraft();
    void prepareForQuit();

    // Preparation: one step at a time, with its status text.
    std::optional<Task> prepare(const QString& status, Step step);
    Step refreshSources();
    Step checkDrafts();
    Step checkMicrophone();
    Step chooseFolder(const QString& folder);
    std::optional<Task> prepareArea();
    Step loadAreaPreview(const ScreenshotCaptureTarget& target);
    void askForAccess();
    void setRegion(qint64 x, qint64 y, qint64 width, qint64 height, qint64 imageWidth, qint64 imageHeight);

Q_SIGNALS:
    // Any published value changed.
    void stateChanged();

private:
    struct Run;
    void publish();
    void notifyRuntime();
    std::optional<Task> beginTask();
    void endTask();
    bool mayPublishStep() const;
    // The end of every step: its failure passes on, a cancelled step publishes nothing, and (with
    // `needsModule`) a result that comes back once the module is off or quitting is dropped.
    template <class Value, class Failure>
    static void finishStep(const QPointer<ScreenRecordingController>& self, bool needsModule, const ArchiveCancellation& cancelled,
                           const StepDone& done, std::expected<Value, Failure> result, const std::function<void(Value&)>& publish);
    void runStarted(const std::shared_ptr<Run>& run);
    void runFailed(const std::shared_ptr<Run>& run, const ScreenRecordingFailure& failure);
    void runStopping(const std::shared_ptr<Run>& run);
    void runSettle(const std::shared_ptr<Run>& run);
    void runClose();
    void startTimer(int maximumMinutes);
    // Runs `work` on the thread pool and `then` with its result here, unless the controller is gone.
    template <class Result>
    void offThread(std::function<Result()> work, std::function<void(Result)> then);

    std::shared_ptr<ScreenRecordingCapturing> m_capture;
    std::shared_ptr<ScreenRecordingFileStore> m_store;
    std::shared_ptr<FileOps> m_ops;
    FinishFile m_finishFile;
    std::function<Clock::time_point()> m_now;
    bool m_automaticTicks = true;

    bool m_enabled = false;
    Phase m_phase = Phase::idle;
    QList<ScreenshotCaptureTarget> m_targets;
    bool m_hasAccess = false;
    bool m_microphoneAllowed = false;
    std::optional<ScreenshotImage> m_preview;
    std::optional<QString> m_previewTargetID;
    std::optional<ArchiveDestination> m_destination;
    ScreenRecordingMetrics m_metrics;
    std::optional<ArchiveOutput> m_output;
    std::optional<QUrl> m_recoveryFolder;
    std::optional<QString> m_cleanupIssue;
    std::optional<ScreenRecordingWorkspace> m_keptWorkspace; // the draft behind `cleanupIssue`, when still open
    std::optional<QString> m_message;
    bool m_failed = false;
    std::optional<QString> m_selectedID;
    ScreenRecordingOptions m_options;
    QString m_name = QStringLiteral("Screen Recording.mp4");

    std::optional<Task> m_task;
    std::shared_ptr<QPromise<void>> m_promise;
    std::shared_ptr<std::atomic_bool> m_stepCancelled;
    QTimer m_timer;
    int m_timerMinutes = 0;
    std::shared_ptr<Run> m_run;
    bool m_waitingForStop = false;
    bool m_terminating = false;
    QUuid m_generation = QUuid::createUuid();
    std::optional<StopIntent> m_intent;
    std::optional<QString> m_unexpectedEnd;
    std::optional<Clock::time_point> m_startedAt;
};

} // namespace talvorn
