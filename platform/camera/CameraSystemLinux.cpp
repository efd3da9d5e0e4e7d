#include "platform/camera/CameraSystemLinux.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWaitCondition>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// How long a camera may take to report itself running after it was asked to start.
constexpr unsigned long startLimitMilliseconds = 5000;

struct NodeReading {
    QString node;
    bool refused = false; // EACCES or EPERM
    bool capture = false;
    QString card;
    QString bus;
};

NodeReading readNode(const QString& node) {
    NodeReading reading;
    reading.node = node;
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reading.refused = errno == EACCES || errno == EPERM;
        return reading;
    }
    v4l2_capability capability{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
        const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                              : capability.capabilities;
        // A metadata node of the same camera carries no pictures.
        reading.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
        const auto text = [](const __u8* bytes, size_t size) {
            return QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(::strnlen(reinterpret_cast<const char*>(bytes), size)))
                .trimmed();
        };
        reading.card = text(capability.card, sizeof capability.card);
        reading.bus = text(capability.bus_info, sizeof capability.bus_info);
    }
    ::close(fd);
    return reading;
}

// The nodes in numeric order (video2 before video10).
QStringList videoNodes(const QString& root) {
    QDir dev(QDir(root).filePath(QStringLiteral("dev")));
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (QString& node : nodes)
        node = dev.filePath(node);
    return nodes;
}

// The by-id name of a node: udev's link under /dev/v4l/by-id that resolves to it.
QString stableName(const QString& root, const QString& node) {
    const QDir byId(QDir(root).filePath(QStringLiteral("dev/v4l/by-id")));
    const QString target = QFileInfo(node).canonicalFilePath();
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.fileName();
    return node;
}

// Lives on the capture thread: the Qt Multimedia objects of one session and what they report.
class QtSession final : public QObject {
public:
    QtSession(CameraSessionSink sink) : m_sink(std::move(sink)) {}

    // On the capture thread. Empty on success; the failure otherwise.
    std::optional<CameraOpenFailure> build(const CameraHardware& camera) {
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        const auto device = std::find_if(inputs.begin(), inputs.end(), [&](const QCameraDevice& d) {
            return QString::fromUtf8(d.id()) == camera.node || d.description() == camera.name;
        });
        if (device == inputs.end())
            return CameraOpenFailure{CameraOpenFailure::Kind::platform,
                                     QStringLiteral("The camera %1 could not be opened.").arg(camera.name)};
        std::optional<QCameraFormat> format;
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
        m_camera = new QCamera(*device, this);
        m_camera->setCameraFormat(*format);
        m_video = new QVideoSink(this);
        m_capture = new QMediaCaptureSession(this);
        m_capture->setCamera(m_camera);
        m_capture->setVideoSink(m_video);
        m_devices = new QMediaDevices(this);
        connect(m_video, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!m_running || m_ended)
                return;
            CameraBuffer buffer;
            buffer.ready = frame.isValid();
            buffer.width = frame.width();
            buffer.height = frame.height();
            buffer.image = [frame] { return frame.toImage(); };
            m_sink.buffer(buffer);
        });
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
        m_camera->start();
        return std::nullopt;
    }

    // On the opening thread: waits until the camera runs, failed, or the start limit passed.
    std::optional<CameraOpenFailure> awaitRunning() {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(startLimitMilliseconds);
        while (!m_answered)
            if (!m_started.wait(&m_mutex, deadline))
                break;
        if (m_running)
            return std::nullopt;
        if (!m_startError.isEmpty())
            return CameraOpenFailure{CameraOpenFailure::Kind::platform, m_startError};
        return CameraOpenFailure{CameraOpenFailure::Kind::unsupported, {}};
    }

    // On the capture thread.
    void tearDown() {
        m_ended = true;
        if (m_camera) {
            disconnect(m_camera, nullptr, this, nullptr);
            disconnect(m_video, nullptr, this, nullptr);
            m_camera->stop();
        }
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

} // namespace

CameraSystemLinux::CameraSystemLinux(QString root) : m_root(std::move(root)) {}

CameraSystemLinux::~CameraSystemLinux() {
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

QThread* CameraSystemLinux::captureThread() {
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("camera frames"));
        m_thread->start();
    }
    return m_thread.get();
}

CameraAuthorization CameraSystemLinux::authorization() {
    const QStringList nodes = videoNodes(m_root);
    if (nodes.isEmpty())
        return CameraAuthorization::granted;
    const bool allRefused = std::all_of(nodes.begin(), nodes.end(), [](const QString& node) { return readNode(node).refused; });
    return allRefused ? CameraAuthorization::denied : CameraAuthorization::granted;
}

std::vector<CameraHardware> CameraSystemLinux::discover() {
    std::vector<CameraHardware> cameras;
    for (const QString& node : videoNodes(m_root)) {
        const NodeReading reading = readNode(node);
        if (!reading.capture)
            continue;
        CameraHardware camera;
        camera.id = stableName(m_root, node);
        camera.name = reading.card;
        camera.model = reading.bus;
        camera.node = node;
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> CameraSystemLinux::open(const CameraHardware& camera,
                                                                                          CameraSessionSink sink) {
    auto* session = new QtSession(std::move(sink));
    session->moveToThread(captureThread());
    std::optional<CameraOpenFailure> failure;
    QMetaObject::invokeMethod(session, [&] { failure = session->build(camera); }, Qt::BlockingQueuedConnection);
    if (!failure)
        failure = session->awaitRunning();
    auto owned = std::make_unique<LinuxSession>(session);
    if (failure)
        return std::unexpected(*failure); // `owned` tears the half-built session down
    return owned;
}

std::vector<QString> CameraSystemLinux::inUseElsewhere(const std::vector<CameraHardware>& cameras) {
    QHash<QString, QString> idByNode;
    for (const CameraHardware& camera : cameras)
        idByNode.insert(QFileInfo(camera.node).canonicalFilePath(), camera.id);
    idByNode.remove(QString());
    QSet<QString> held;
    const QString self = QString::number(::getpid());
    const QDir proc(QDir(m_root).filePath(QStringLiteral("proc")));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.front() < u'0' || pid.front() > u'9')
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // A process that ended meanwhile, or one of another user, lists nothing.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget();
            if (target.isEmpty() || !target.contains(QLatin1StringView("video")))
                continue;
            if (const auto found = idByNode.constFind(QFileInfo(target).canonicalFilePath()); found != idByNode.cend())
                held.insert(*found);
        }
    }
    std::vector<QString> ids;
    for (const CameraHardware& camera : cameras)
        if (held.contains(camera.id))
            ids.push_back(camera.id);
    return ids;
}

} // namespace talvorn::platform
