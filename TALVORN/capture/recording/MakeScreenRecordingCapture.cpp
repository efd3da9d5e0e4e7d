/*
 * Picks the recording engine for the session and, on X11, bundles the recorder with the objects it
 * is built from. The wrapper owns a screenshot engine, a screenshot capture made from it and the
 * X11 recorder made from that; its overrides hand their arguments straight to the recorder and add
 * no state or checks. Frames come from the X11 frame source and sound from an adapter around the
 * given audio system. Any other session gets the unavailable engine.
 */
#include "TALVORN/capture/recording/MakeScreenRecordingCapture.h"

#include "TALVORN/capture/recording/RecordingSoundInputsAudio.h"
#include "TALVORN/capture/recording/ScreenRecordingCaptureX11.h"
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/capture/ScreenCapture.h"

#include <QGuiApplication>

namespace talvorn {

namespace {

// The X11 engine with the screenshot capture and engine of its own that give it targets and previews.
class OwnedScreenRecordingCaptureX11 final : public ScreenRecordingCapturing {
public:
    // The empty display name makes a recording's frame source connect to $DISPLAY. The audio
    // system is wrapped without a null check here, so a null one reaches the sound adapter as it
    // is.
    OwnedScreenRecordingCaptureX11(platform::ScreenCapture& screen, const platform::ApplicationIdentity* identity,
                                   std::shared_ptr<platform::AudioSystem> audio)
        : m_engine(std::make_shared<FileOpsLinux>())
        , m_screenshots(screen, identity, m_engine, nullptr)
        , m_x11(m_screenshots, screen, [](const RecordingFrameRequest& request) { return makeRecordingFramesX11({}, request); }, {},
                std::make_shared<AudioRecordingSoundInputs>(std::move(audio)))
    {
    }

    bool isSupported() const override { return m_x11.isSupported(); }
    bool hasAccess() const override { return m_x11.hasAccess(); }
    bool microphoneAllowed() const override { return m_x11.microphoneAllowed(); }
    bool hasActiveCapture() const override { return m_x11.hasActiveCapture(); }
    ScreenRecordingMetrics metrics() const override { return m_x11.metrics(); }
    void setOnUnexpectedStop(std::function<void(const QString&)> callback) override { m_x11.setOnUnexpectedStop(std::move(callback)); }
    bool requestAccess() override { return m_x11.requestAccess(); }
    void requestMicrophoneAccess(std::function<void(bool)> done) override { m_x11.requestMicrophoneAccess(std::move(done)); }
    void targets(std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done) override
    {
        m_x11.targets(std::move(done));
    }
    void preview(const ScreenshotCaptureTarget& target,
                 std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done) override
    {
        m_x11.preview(target, std::move(done));
    }
    void start(const ScreenshotCaptureTarget& target, const ScreenRecordingOptions& options, const QString& output,
               Done done) override
    {
        m_x11.start(target, options, output, std::move(done));
    }
    void cancelStart() override { m_x11.cancelStart(); }
    void stop(Done done) override { m_x11.stop(std::move(done)); }
    void setHiddenWindows(const QList<quint32>& windows) override { m_x11.setHiddenWindows(windows); }

private:
    // The order counts: each of these is built from the one above it, and destruction runs the
    // other way, so the recorder goes before the screenshot capture and engine it was given.
    ScreenshotEngine m_engine;
    ScreenshotCapture m_screenshots;
    ScreenRecordingCaptureX11 m_x11;
};

} // namespace

// Needs the QGuiApplication to exist, since the platform name is empty before that and the
// unavailable engine would be chosen. The screen is asked whether it can capture only once the
// platform is known to be xcb.
std::shared_ptr<ScreenRecordingCapturing> makeScreenRecordingCapture(platform::ScreenCapture& screen,
                                                                     const platform::ApplicationIdentity* identity,
                                                                     std::shared_ptr<platform::AudioSystem> audio)
{
    // Only an X11 session lets us read the screen frame by frame; elsewhere nothing is recorded.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen.canCapture())
        return std::make_shared<UnavailableScreenRecordingCapture>();
    return std::make_shared<OwnedScreenRecordingCaptureX11>(screen, identity, std::move(audio));
}

} // namespace talvorn
