#pragma once

#include "TALVORN/capture/recording/RecordingFrameSource.h"
#include "TALVORN/capture/recording/RecordingSoundSource.h"
#include "TALVORN/capture/recording/ScreenRecordingCapturing.h"
#include "TALVORN/capture/recording/ScreenRecordingFrameSink.h"

#include <QObject>
#include <QRect>

#include <chrono>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class ScreenCapture;
}
class ScreenRecordingStream;

// How often a start and a stop look for the stream's reports, and how long each waits for them.
struct ScreenRecordingCaptureTiming {
    std::chrono::milliseconds startPoll{50};
    std::chrono::milliseconds startLimit{10000};
    std::chrono::milliseconds stopPoll{50};
    std::chrono::milliseconds stopLimit{10000};
};

// Records a display, or a region of one, of the X server: the target is found again and proved by the
// screenshot capture's rules, its area is grabbed by a recording stream, and the stream's reports come
// back to the main thread, where reports of an earlier stream are ignored. A stop always settles the
// stream once its file is reported finished or failed, so a start that never captured leaves no
// active capture behind.
//
// A window target is recorded alone and followed where it moves. Left-out windows (the hidden ones,
// and our own with `includesOwnWindows` off unless kept) are composed away.
// Sound comes from the sound inputs' table, a track for each input asked for: an input that is not
// there refuses the recording with its sentence. Clicks are drawn only together with the pointer.
class ScreenRecordingCaptureX11 final : public QObject, public ScreenRecordingCapturing {
    Q_OBJECT
public:
    using FrameSourceFactory =
        std::function<std::expected<std::unique_ptr<RecordingFrameSource>, QString>(const RecordingFrameRequest& request)>;

    using Timing = ScreenRecordingCaptureTiming;

    // `screenshots` and `screen` must outlive the engine. `frames` grabs the area of a started recording
    // (the X server's through shared memory in the program).
    ScreenRecordingCaptureX11(ScreenshotCapture& screenshots, platform::ScreenCapture& screen, FrameSourceFactory frames,
                              Timing timing = {}, std::shared_ptr<RecordingSoundInputs> sound = nullptr, QObject* parent = nullptr);
    ~ScreenRecordingCaptureX11() override;

    bool isSupported() const override { return true; }
    bool hasAccess() const override;
    bool microphoneAllowed() const override { return m_sound->available(RecordingSoundInputs::Input::microphone); }
    bool hasActiveCapture() const override { return m_stream != nullptr; }
    ScreenRecordingMetrics metrics() const override;
    void setOnUnexpectedStop(std::function<void(const QString&)> callback) override { m_onUnexpectedStop = std::move(callback); }

    bool requestAccess() override { return hasAccess(); }
    void requestMicrophoneAccess(std::function<void(bool)> done) override { done(microphoneAllowed()); }
    void targets(std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done) override;
    void preview(const ScreenshotCaptureTarget& target,
                 std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done) override;
    void start(const ScreenshotCaptureTarget& target, const ScreenRecordingOptions& options, const QString& output,
               Done done) override;
    void cancelStart() override { m_startCancelled = true; }
    void stop(Done done) override;
    void setHiddenWindows(const QList<quint32>& windows) override;

    // The area of the root window a start would record, and its output size and codec, or why not.
    struct Plan {
        QRect rootArea;
        quint32 window = 0; // a window target's client window
        QList<quint32> leftOut; // client windows composed away
        int width = 0;
        int height = 0;
        bool hevc = false;
    };
    std::expected<Plan, ScreenRecordingFailure> plan(const ScreenshotCaptureTarget& target,
                                                     const ScreenRecordingOptions& options) const;

    const ScreenRecordingFrameSink& frameSink() const { return m_pictures; }

private:
    std::expected<QList<quint32>, ScreenRecordingFailure> leftOutWindows(const ScreenRecordingOptions& options) const;
    std::expected<Plan, ScreenRecordingFailure> planFor(const QRect& area, quint32 window, QList<quint32> leftOut,
                                                        const ScreenRecordingOptions& options) const;
    void report(quint64 generation, int event, const QString& text);
    void waitForStart(std::chrono::steady_clock::time_point deadline, Done done);
    void waitForFinish(std::chrono::steady_clock::time_point deadline, Done done);

    ScreenshotCapture& m_screenshots;
    platform::ScreenCapture& m_screen;
    FrameSourceFactory m_frames;
    Timing m_timing;
    std::shared_ptr<RecordingSoundInputs> m_sound;
    std::function<void(const QString&)> m_onUnexpectedStop;
    std::unique_ptr<ScreenRecordingStream> m_stream;
    ScreenRecordingFrameSink m_pictures;
    quint64 m_generation = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_streamEnded = false;
    bool m_stopping = false;
    std::optional<QString> m_failure;
    bool m_startCancelled = false;
    // The running display recording's options and the left-out list its frames follow.
    ScreenRecordingOptions m_runningOptions;
    std::shared_ptr<RecordingLeftOutWindows> m_leftOut;
};

} // namespace talvorn
