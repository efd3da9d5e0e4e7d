#pragma once

#include "TALVORN/capture/motion/CaptureMotionSettings.h"
#include "TALVORN/capture/motion/MotionCompositor.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QTimer;

namespace talvorn {

class CaptureLibrary;

// The model behind the motion editor of one recording: its settings, restored from a matching draft and
// written back on every accepted change; a preview rebuilt 0.24 s after the last change, whose late
// results are dropped by revision; and the export of an edited copy. The recording is never written.
// Main thread; the slow steps run on threads of their own and report back here.
class CaptureMotionDocument final : public QObject {
    Q_OBJECT

public:
    static constexpr int previewDelayMilliseconds = 240;
    static constexpr int progressIntervalMilliseconds = 200;

    explicit CaptureMotionDocument(QString path, QObject* parent = nullptr);
    ~CaptureMotionDocument() override;

    const QString& path() const { return m_path; }
    const CaptureMotionSettings& settings() const { return m_settings; }
    // Stores the settings; once ready, a different value rebuilds the preview and writes the draft.
    void setSettings(const CaptureMotionSettings& settings);
    double duration() const { return m_duration; }
    bool ready() const { return m_ready; }
    bool updating() const { return m_updating; }
    bool exporting() const { return m_exporting; }
    double progress() const { return m_progress; }
    QSize outputSize() const { return m_outputSize; }
    const std::optional<QString>& issue() const { return m_issue; }
    const std::optional<QString>& notice() const { return m_notice; }
    // The composition of the latest good preview: what the export renders.
    const std::optional<MotionComposition>& prepared() const { return m_prepared; }
    // The picture the preview shows now, and how many previews were built (for tests of the debounce).
    const QImage& previewFrame() const { return m_previewFrame; }
    int previewBuilds() const { return m_previewBuilds; }
    bool previewPending() const;

    // Opens the recording off the main thread; `ready` or `issue` follow.
    void load();
    // The defaults, with the end at the recording's end.
    void reset();
    // Saves the prepared edit as a new MP4 in the library's folder; every outcome lands in the fields.
    void exportTo(CaptureLibrary& library);
    void cancelExport();
    // Shows the output's picture at `seconds` (decoded off the main thread).
    void showFrameAt(double seconds);

    // The output's picture at `seconds`, drawn as the export draws it. Any thread.
    static std::expected<QImage, ScreenshotError> renderFrame(const MotionComposition& composition, double seconds);

signals:
    void changed();
    void previewFrameChanged();
    void exportFinished();

private:
    void settingsDidChange(const CaptureMotionSettings& old);
    void schedulePreview();
    void buildPreview(quint64 revision, CaptureMotionSettings snapshot);
    void saveDraft();
    void startExport();
    void finishExport(std::expected<QString, ScreenshotError> result, bool cancelled);

    QString m_path;
    CaptureMotionSettings m_settings;
    MotionRecordingInfo m_recording;
    double m_duration = 0;
    bool m_ready = false;
    bool m_updating = false;
    bool m_exporting = false;
    double m_progress = 0;
    QSize m_outputSize;
    std::optional<QString> m_issue;
    std::optional<QString> m_notice;
    std::optional<MotionComposition> m_prepared;
    QImage m_previewFrame;
    int m_previewBuilds = 0;
    quint64 m_revision = 0;
    quint64 m_frameRequest = 0;
    QTimer* m_previewTimer = nullptr;
    bool m_building = false;
    CaptureLibrary* m_exportLibrary = nullptr;
    bool m_exportWaitsForPreview = false;
    QTimer* m_progressTimer = nullptr;
    std::shared_ptr<std::atomic<double>> m_exportProgress;
    std::jthread m_exporter;
};

} // namespace talvorn
