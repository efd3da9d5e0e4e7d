// The module talvorn_opt_camera: the camera's pictures through Qt Multimedia, behind CameraCapture.
#include "platform/camera/CameraCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDeadlineTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWaitCondition>

#include <algorithm>
#include <optional>
#include <utility>

namespace talvorn::platform {

namespace {

// How long a camera may take to report itself running after it was asked to start.
constexpr unsigned long startLimitMilliseconds = 5000;

// Lives on the capture thread: the Qt Multimedia objects of one session and what they report.
class QtSession final : public QObject {
public:
    QtSession(CameraSessionSink sink) : m_sink(std::move(sink)) {}

    // On the capture thread. Empty on success; the failure otherwise.
    std::optional<CameraOpenFailure> build(const CameraHardware& camera) {
        // Either match is enough: Qt's id for the input against the node's path, or its
        // description against the card name.
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        const auto device = std::find_if(inputs.begin(), inputs.end(), [&](const QCameraDevice& d) {
            return QString::fromUtf8(d.id()) == camera.node || d.description() == camera.name;
        });
        if (device == inputs.end())
            return CameraOpenFailure{CameraOpenFailure::Kind::platform,
                                     QStringLiteral("The camera %1 could not be opened.").arg(camera.name)};
        std::optional<QCameraFormat> format;
        // The outer loop sets the preference, so 1280 × 720 wins wherever the camera lists it.
        // Within a size the first format listed is taken, whatever its frame rate or pixel format.
        // A camera offering 1920 × 1080 and 640 × 480 runs at 640 × 480; with 1920 × 1080 alone
        // `format` stays empty and the open fails as unsupported.
        for (const QSize wanted : {QSize(1280, 720), QSize(640, 480)}) {
            for (const QCameraFormat& offered : device->videoFormats())
                if (offered.resolution() == wanted) {
                    format = offered;
                    break;
                }
            if (format)
                break;
        }
        if (!format)
            return CameraOpenFailure{CameraOpenFailure::Kind::unsupported, {}};
        m_device = *device;
        // A QObject's children must live on their parent's thread, which is why these objects are
        // made here and not in the constructor.
        m_camera = new QCamera(*device, this);
        m_camera->setCameraFormat(*format);
        m_video = new QVideoSink(this);
        m_capture = new QMediaCaptureSession(this);
        m_capture->setCamera(m_camera);
        m_capture->setVideoSink(m_video);
        m_devices = new QMediaDevices(this);
        // `this` as the context puts the handler on the capture thread, whichever thread Qt emits
        // from. The sink's `buffer` is called without a test and so has to be set; `failed` may be
        // empty.
        connect(m_video, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!m_running || m_ended)
                return;
            CameraBuffer buffer;
            buffer.ready = frame.isValid();
            buffer.width = frame.width();
            buffer.height = frame.height();
            // The captured copy keeps the frame's data alive; the conversion waits until the sink
            // asks for the image.
            buffer.image = [frame] { return frame.toImage(); };
            m_sink.buffer(buffer);
        });
        // The first report answers awaitRunning, even an inactive one, which leaves m_running
        // false and so fails the open. Going inactive after having run ends the session.
        connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
            {
                QMutexLocker lock(&m_mutex);
                if (active)
                    m_running = true;
                m_answered = true;
            }
            m_started.wakeAll();
            if (!active && m_running)
                end();
        });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
            if (error == QCamera::NoError)
                return;
            {
                QMutexLocker lock(&m_mutex);
                if (!m_answered) {
                    m_answered = true;
                    m_startError = text;
                }
            }
            m_started.wakeAll();
            if (m_running)
                end();
        });
        connect(m_devices, &QMediaDevices::videoInputsChanged, this, [this] {
            if (!QMediaDevices::videoInputs().contains(m_device) && m_running)
                end();
        });
        // Started after the handlers are connected, so no report is missed. One that arrives
        // before awaitRunning begins is remembered in m_answered.
        m_camera->start();
        return std::nullopt;
    }

    // On the opening thread: waits until the camera runs, failed, or the start limit passed.
    std::optional<CameraOpenFailure> awaitRunning() {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(startLimitMilliseconds);
        // The flag is tested under the mutex, so a wake-up cannot fall between test and wait, and
        // a spurious one merely loops. The deadline is fixed once, so looping does not extend it.
        while (!m_answered)
            if (!m_started.wait(&m_mutex, deadline))
                break;
        if (m_running)
            return std::nullopt;
        if (!m_startError.isEmpty())
            return CameraOpenFailure{CameraOpenFailure::Kind::platform, m_startError};
        // Reached when the limit passed, or when the camera reported itself inactive or failed
        // without a text.
        return CameraOpenFailure{CameraOpenFailure::Kind::unsupported, {}};
    }

    // On the capture thread.
    void tearDown() {
        // Set before stop(), so that stopping on request is not reported to the sink as a failure.
        m_ended = true;
        if (m_camera) {
            disconnect(m_camera, nullptr, this, nullptr);
            disconnect(m_video, nullptr, this, nullptr);
            m_camera->stop();
        }
        // The capture session goes before the camera and sink it refers to. After a build that
        // failed early all three are null, and m_devices is deleted later as a child of this
        // object.
        delete m_capture;
        delete m_camera;
        delete m_video;
        m_capture = nullptr;
        m_camera = nullptr;
        m_video = nullptr;
    }

private:
    void end() {
        if (std::exchange(m_ended, true))
            return;
        if (m_sink.failed)
            m_sink.failed();
    }

    CameraSessionSink m_sink;
    QCameraDevice m_device;
    QCamera* m_camera = nullptr;
    QVideoSink* m_video = nullptr;
    QMediaCaptureSession* m_capture = nullptr;
    QMediaDevices* m_devices = nullptr;
    // Guards m_answered, m_running and m_startError, which the capture thread writes and the
    // opening thread reads.
    QMutex m_mutex;
    QWaitCondition m_started;
    bool m_answered = false;
    bool m_running = false;
    bool m_ended = false;
    QString m_startError;
};

class LinuxSession final : public CameraSession {
public:
    explicit LinuxSession(QtSession* session) : m_session(session) {}
    // Must not run on the capture thread, and so not inside a sink callback: a blocking call to
    // one's own thread deadlocks. The thread's event loop must still be running.
    ~LinuxSession() override {
        // Blocking, so the camera is released and no callback runs once this returns.
        QMetaObject::invokeMethod(
            m_session, [session = m_session] {
                session->tearDown();
                delete session;
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QtSession* m_session;
};

class CameraCaptureQt final : public CameraCapture {
public:
    std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> open(const CameraHardware& camera,
                                                                          CameraSessionSink sink,
                                                                          QThread& thread) const override {
        auto* session = new QtSession(std::move(sink));
        session->moveToThread(&thread);
        std::optional<CameraOpenFailure> failure;
        QMetaObject::invokeMethod(session, [&] { failure = session->build(camera); }, Qt::BlockingQueuedConnection);
        // Waiting happens on the caller's thread, because the capture thread must stay free to
        // deliver the camera's reports.
        if (!failure)
            failure = session->awaitRunning();
        auto owned = std::make_unique<LinuxSession>(session);
        if (failure)
            return std::unexpected(*failure); // `owned` tears the half-built session down
        return owned;
    }
};

} // namespace

} // namespace talvorn::platform

// C linkage keeps the symbol equal to cameraCaptureFactory, and default visibility lets it be
// found in the module. The object is static: callers must not delete it.
extern "C" __attribute__((visibility("default"))) talvorn::platform::CameraCapture* talvorn_camera_capture() {
    static talvorn::platform::CameraCaptureQt capture;
    return &capture;
}
