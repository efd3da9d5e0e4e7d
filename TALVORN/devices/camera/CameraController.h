#pragma once

#include "TALVORN/devices/camera/CameraAccess.h"
#include "TALVORN/devices/camera/CameraCapturing.h"
#include "TALVORN/devices/camera/CameraDevice.h"
#include "TALVORN/devices/camera/CameraFrame.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/vocabulary/CameraPreviewing.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

class CameraEventStream;
class CameraSnapshotRenderer;
class ScreenshotExporting;
struct CameraError;
struct CameraEvent;

// The one owner of the Camera module's state: the switch, camera access, the cameras and the chosen
// one, the single live preview through its phases (stopped, starting, live, stopping), its supervision
// (first-picture deadline, frozen picture, sleep), and the in-memory snapshot with its export. Every
// camera view reads what it publishes and calls its operations; none talks to the camera. Blocking
// work runs on the engine, the renderer and the file service; late results are known by the run's
// `generation`, the check's `checkRevision` and the content's `contentRevision`. Its preview is lent to
// the tools that show the camera. Main thread.
class CameraController final : public CameraPreviewing {
    Q_OBJECT

public:
    enum class Phase { idle, starting, previewing, stopping };
    // The phase's title, also its text form: "Stopped", "Starting", "Live Preview", "Stopping".
    static QString phaseTitle(Phase phase);
    static std::optional<Phase> phaseFromTitle(const QString& title);

    using Clock = std::function<std::chrono::nanoseconds()>;

    static constexpr std::chrono::seconds firstFrameLimit{10};
    static constexpr std::chrono::seconds freshnessLimit{3};
    static constexpr std::chrono::seconds watchdogPeriod{1};
    static constexpr int cameraLimit = 32;

    struct Dependencies {
        std::shared_ptr<CameraCapturing> capture;
        std::shared_ptr<CameraSnapshotRenderer> snapshots;
        // The camera's own screenshot exporting (a screenshot engine the shell makes for it): folder
        // checks and exports queue behind camera work only.
        std::shared_ptr<ScreenshotExporting> files;
        // The continuous clock.
        Clock now;
        // Stop the preview when the machine goes to sleep or the login becomes inactive.
        bool observesSession = true;
        // Check once a second for a frozen picture or one that never came.
        bool automaticWatchdog = true;
    };

    explicit CameraController(Dependencies dependencies, QObject* parent = nullptr);
    ~CameraController() override; // releases the camera even though the controller is gone

    // Published state.
    bool isEnabled() const override { return m_enabled; }
    Phase phase() const { return m_phase; }
    CameraAccess permission() const { return m_permission; }
    const std::vector<CameraDevice>& devices() const { return m_devices; }
    const std::optional<CameraFrame>& frame() const { return m_frame; }
    const std::optional<ScreenshotImage>& snapshot() const { return m_snapshot; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const std::optional<ArchiveOutput>& output() const { return m_output; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    bool isChecking() const { return m_checking; }
    bool isSaving() const { return m_saving; }
    bool failed() const { return m_failed; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& selectedID() const override { return m_selectedID; }
    bool mirrored() const { return m_mirrored; }
    const QString& outputName() const { return m_outputName; }
    bool terminating() const { return m_terminating; }
    const std::optional<QUuid>& owner() const { return m_owner; }
    // As last read with the cameras (on each refresh and whenever a view comes on screen).
    const CameraActivity& activity() const { return m_activity; }
    // Another application holds the camera open.
    bool inUseElsewhere(const QString& id) const { return m_activity.inUseElsewhere.contains(id); }

    // Bound two-way by the views.
    void setSelectedID(std::optional<QString> id) override;
    void setMirrored(bool mirrored);
    void setOutputName(const QString& name);
    // The preview views on screen now: a preview starts only for one of them.
    void addView(const QUuid& view) override;
    void removeView(const QUuid& view) override;
    bool hasView(const QUuid& view) const { return m_views.contains(view); }

    // Called after every change that can alter `runtimeState`; the application model sets it.
    std::function<void()> onStateChanged;

    void setEnabled(bool enabled);
    ModuleRuntimeState runtimeState() const;
    // Reads (or, with `requestingAccess`, asks for) camera access and lists the cameras; false when
    // refused (module off, quitting, a preview or a check running).
    bool refresh(bool requestingAccess) override;
    std::optional<CameraDevice> selectedDevice() const;
    bool canStartPreview() const override;
    bool startPreview(const QUuid& owner) override;
    // Stops the preview and shows `message`; true while a release of the camera is under way.
    bool stop(const QString& message, bool failed);
    // Stops the preview when `owner` started it.
    void viewClosed(const QUuid& owner) override;
    bool hasPendingWork() const;
    void prepareForQuit();
    // Runs `done` once the camera is released and a running file operation ended (at once when nothing runs).
    void awaitPendingStop(std::function<void()> done);
    // The quit was cancelled: the camera can be started again.
    void resumeAfterQuitCancelled();

    // Supervision.
    void checkFrameFlow();
    // The machine goes to sleep or the login became inactive.
    void sessionBecameInactive();
    // TALVORN's windows were all hidden.
    void applicationHidden();
    bool observingSession() const { return m_observing; }

    // Snapshot and export.
    bool canTakeSnapshot() const;
    bool takeSnapshot();
    // `folder` is the absolute path the user picked.
    bool chooseDestination(const QString& folder);
    bool canExport() const;
    bool exportSnapshot();
    void clearSnapshot();

    // The preview as the tools that show the camera see it.
    Access previewAccess() const override;
    bool isStartingPreview() const override { return m_phase == Phase::starting; }
    bool isPreviewStopped() const override { return m_phase == Phase::idle; }
    QStringList cameraIDs() const override;
    const QImage* livePicture() const override { return m_frame ? &m_frame->image : nullptr; }
    void watchView(const QUuid& owner, QWidget* host) override;

private:
    void changed();
    void notifyRuntime();
    void observeSession();
    void dropObservations();
    void startStream(const std::shared_ptr<CameraEventStream>& stream, const QUuid& generation, const CameraDevice& camera);
    void drain(const QUuid& generation);
    void handle(const CameraEvent& event, const QUuid& generation);
    void startFailed(const CameraError& error, const QUuid& generation);
    bool fresh(const CameraFrame& frame) const;
    void finishFileOperation();
    void readActivity();
    void settleWaiters();

    Dependencies m_deps;

    bool m_enabled = false;
    Phase m_phase = Phase::idle;
    CameraAccess m_permission = CameraAccess::unchecked;
    std::vector<CameraDevice> m_devices;
    CameraActivity m_activity;
    std::optional<CameraFrame> m_frame;
    std::optional<ScreenshotImage> m_snapshot;
    std::optional<ArchiveDestination> m_destination;
    std::optional<ArchiveOutput> m_output;
    std::optional<QString> m_cleanupIssue;
    bool m_checking = false;
    bool m_saving = false;
    bool m_failed = false;
    std::optional<QString> m_message;
    std::optional<QString> m_selectedID;
    bool m_mirrored = true;
    QString m_outputName = QStringLiteral("Camera Snapshot.png");
    bool m_terminating = false;

    QSet<QUuid> m_views;
    std::optional<QUuid> m_owner;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_checkRevision = QUuid::createUuid();
    QUuid m_contentRevision = QUuid::createUuid();
    QUuid m_activityRevision = QUuid::createUuid();
    std::optional<std::chrono::nanoseconds> m_firstFrameDeadline;

    // The running start: its cancellation flag, set when the run is told to stop.
    std::shared_ptr<std::atomic_bool> m_startCancelled;
    bool m_starting = false;
    std::shared_ptr<CameraEventStream> m_stream;
    bool m_stopping = false;
    bool m_observing = false;
    QTimer m_watchdog;
    std::vector<std::function<void()>> m_waiters;
};

} // namespace talvorn
