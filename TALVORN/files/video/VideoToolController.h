#pragma once

#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileToolRunner.h"
#include "TALVORN/files/video/VideoPlayback.h"
#include "TALVORN/files/video/VideoToolRecords.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvorn {

namespace platform {
class Defaults;
}

class VideoToolEngine;

// What a job of the classic video tool ends with.
using VideoToolJobOutcome =
    std::expected<std::variant<QList<VideoToolInput>, VideoToolPreview, ArchiveDestination, ArchiveOutput>, VideoToolFailure>;

// The one model of the classic video tool: the clips read in, the options, the prepared batch, the
// destination and the last export, with at most one titled job at a time on the video engine, and the
// preview window of one prepared video. While a job runs, a preview is open or a clean-up notice
// waits, nothing new starts. Main thread only.
class VideoToolController final : public QObject, public FileToolRunner<VideoToolJobOutcome> {
    Q_OBJECT

public:
    // The task monitor as the tool sees it; the application wires it, tests fake it.
    struct Tracker {
        enum class State { completed, failed, cancelled };
        enum class Reported { delivered, gone, failed };
        // The monitor exists and is switched on.
        std::function<bool()> isOn;
        // Starts the "Video Preparation" task; the monitor's own sentence when it refuses.
        std::function<std::expected<QUuid, QString>(bool keepAwake)> start;
        // `gone`: the monitor is off, quitting, or the task is no longer tracked.
        std::function<Reported(const QUuid& id, State state, const QString& note)> report;
    };

    struct Dependencies {
        platform::Defaults& defaults;
        std::shared_ptr<VideoToolEngine> engine;
        std::shared_ptr<VideoPlaybackController> playback;
        std::function<void(const QString& path)> reveal = {};
        std::function<bool(const QString& text)> copyText = {};
        Tracker tracker = {};
    };

    explicit VideoToolController(Dependencies dependencies, QObject* parent = nullptr);
    ~VideoToolController() override;

    std::function<void()> onStateChanged;

    const QList<VideoToolInput>& inputs() const { return m_inputs; }
    const std::optional<VideoToolPreview>& preview() const { return m_preview; }
    const std::optional<ArchiveDestination>& destination() const { return m_destination; }
    const VideoToolOptions& options() const { return m_options; }
    const VideoPreparationPreferences& taskPreferences() const { return m_taskPreferences; }
    VideoPlaybackController& playback() const { return *m_playback; }

    void setOptions(const VideoToolOptions& options);
    // Active too while a prepared video's preview is open.
    ModuleRuntimeState runtimeState() const;

    bool canStartJob() const;
    bool canReceiveFiles() const;
    bool canPrepare() const;
    bool isPreviewCurrent() const;
    bool canExport() const;
    std::optional<QString> outputNameIssue() const;
    std::optional<QString> outputPath() const;

    std::optional<Task> runJob(const QString& title, bool tracked, Work work);
    std::optional<Task> load(const QStringList& paths);
    std::optional<Task> prepare();
    std::optional<Task> checkDestination(const QString& folder);
    std::optional<Task> exportPreview();
    // The quit's first step: nothing new starts, the job is cancelled and the preview closed; `done`
    // runs once both ended.
    void cancelForQuit(std::function<void()> done);
    // The quit's name for the first step, for the shared quit component.
    void terminate() { cancelForQuit({}); }
    void removeInput(const QUuid& id);
    void playPrepared(const QUuid& id);
    // The preview's clean-up notice goes with the job's.
    void dismissCleanupIssue();
    void setTaskTracking(bool enabled, bool keepAwake);

    static QString defaultOutputName() { return QStringLiteral("Converted Videos"); }

Q_SIGNALS:
    void stateChanged();
    void progressChanged();

private:
    void applyResult(const Result& result, bool cancelled);
    void finishReport(bool targetMet, const std::optional<VideoToolFailure>& failure);

    platform::Defaults& m_defaults;
    std::shared_ptr<VideoToolEngine> m_engine;
    std::shared_ptr<VideoPlaybackController> m_playback;
    Tracker m_tracker;

    QList<VideoToolInput> m_inputs;
    std::optional<VideoToolPreview> m_preview;
    std::optional<ArchiveDestination> m_destination;
    VideoToolOptions m_options;
    VideoPreparationPreferences m_taskPreferences;
    std::optional<QUuid> m_report;
};

} // namespace talvorn
