#pragma once

#include "TALVORN/capture/recording/ScreenRecordingError.h"
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"
#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

class ScreenshotCapture;

// What the recording controller asks of the screen: support and access, the targets and a preview
// still of one, and recording one target into a draft file. Main thread; every wait runs on the event
// loop, and `done` is called there, once.
class ScreenRecordingCapturing {
public:
    using Done = std::function<void(std::expected<void, ScreenRecordingFailure>)>;

    virtual ~ScreenRecordingCapturing() = default;

    virtual bool isSupported() const = 0;
    virtual bool hasAccess() const = 0;
    virtual bool microphoneAllowed() const = 0;
    // A stream exists: a recording runs, or no stop has settled it yet.
    virtual bool hasActiveCapture() const = 0;
    virtual ScreenRecordingMetrics metrics() const = 0;
    // Told, with the reason, when capture ends while no stop is in progress.
    virtual void setOnUnexpectedStop(std::function<void(const QString&)> callback) = 0;

    virtual bool requestAccess() = 0;
    virtual void requestMicrophoneAccess(std::function<void(bool)> done) = 0;
    virtual void targets(std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done) = 0;
    virtual void preview(const ScreenshotCaptureTarget& target,
                         std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done) = 0;
    // Records `target` into the new file `output`; `done` once the recording really started.
    virtual void start(const ScreenshotCaptureTarget& target, const ScreenRecordingOptions& options, const QString& output,
                       Done done) = 0;
    virtual void cancelStart() = 0;
    // Ends the capture and waits for the file to be finished.
    virtual void stop(Done done) = 0;
    // The running recording leaves these windows out from now on, in place of its options' hidden
    // ones, so panels made after the start stay out of it. Nothing while none runs, and nothing for an
    // engine that leaves no window out.
    virtual void setHiddenWindows(const QList<quint32>& windows) { (void)windows; }
};

// The engine of a session that cannot record (Wayland, no display server): nothing is supported, and
// every call that can fail fails with `unsupported`.
class UnavailableScreenRecordingCapture final : public ScreenRecordingCapturing {
public:
    bool isSupported() const override { return false; }
    bool hasAccess() const override { return false; }
    bool microphoneAllowed() const override { return false; }
    bool hasActiveCapture() const override { return false; }
    ScreenRecordingMetrics metrics() const override { return {}; }
    void setOnUnexpectedStop(std::function<void(const QString&)> callback) override { m_onUnexpectedStop = std::move(callback); }
    bool requestAccess() override { return false; }
    void requestMicrophoneAccess(std::function<void(bool)> done) override { done(false); }
    void targets(std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done) override
    {
        done(std::unexpected(ScreenRecordingError::unsupported()));
    }
    void preview(const ScreenshotCaptureTarget&,
                 std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done) override
    {
        done(std::unexpected(ScreenRecordingError::unsupported()));
    }
    void start(const ScreenshotCaptureTarget&, const ScreenRecordingOptions&, const QString&, Done done) override
    {
        done(std::unexpected(ScreenRecordingError::unsupported()));
    }
    void cancelStart() override {}
    void stop(Done done) override { done({}); }

private:
    std::function<void(const QString&)> m_onUnexpectedStop; // kept, never called
};

} // namespace talvorn
