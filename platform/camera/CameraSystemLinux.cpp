/*
 * Finds the machine's cameras by opening the video nodes under a root folder, and starts capture
 * on them through a module loaded on demand. Authorisation and discovery both list and read the
 * nodes afresh on every call, so nothing about a camera is cached between them. Opening a camera
 * hands the module one long-lived thread, started on first use and shared by later sessions.
 * Whether a camera is busy is found separately, by matching the descriptors under proc with the
 * cameras' nodes. Sessions have to be destroyed before this object, since their teardown runs on
 * its thread.
 */
#include "platform/camera/CameraSystemLinux.h"

#include "platform/camera/CameraCapture.h"
#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// What one attempt to open a node told. The defaults stand for a node that failed to open for some
// reason other than access.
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
    // O_NONBLOCK keeps the open from waiting on the device, and O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reading.refused = errno == EACCES || errno == EPERM;
        return reading;
    }
    v4l2_capability capability{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
        // With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole device and device_caps
        // just this node; without it only the former is filled.
        const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                              : capability.capabilities;
        // A metadata node of the same camera carries no pictures.
        reading.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
        // The fields are fixed-size arrays, so strnlen stops at the array's end if no terminator
        // comes first.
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
    // QDir::System lets device nodes in, which QDir::Files alone leaves out.
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    // mid(5) cuts off "video": "video10" compares as 10. A rest that is no number counts as 0.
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
    // Sorting by name makes the choice repeatable when several links lead to one node. The result
    // is the link's bare file name, whereas the fallback below is the node's full path.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.fileName();
    return node;
}

} // namespace

CameraSystemLinux::CameraSystemLinux(QString root) : m_root(std::move(root)) {}

CameraSystemLinux::~CameraSystemLinux() {
    if (m_thread) {
        // A QThread must not be destroyed while it runs, so its event loop is ended and the thread
        // waited for.
        m_thread->quit();
        m_thread->wait();
    }
}

// Takes no lock: it relies on CameraSystem's rule of one caller thread at a time.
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
    // Without nodes nothing was refused; all_of on an empty list would be true and report denied.
    if (nodes.isEmpty())
        return CameraAuthorization::granted;
    // One node that is not refused is enough: with video0 refused and video1 opening, the answer
    // is granted.
    const bool allRefused = std::all_of(nodes.begin(), nodes.end(), [](const QString& node) { return readNode(node).refused; });
    return allRefused ? CameraAuthorization::denied : CameraAuthorization::granted;
}

std::vector<CameraHardware> CameraSystemLinux::discover() {
    std::vector<CameraHardware> cameras;
    for (const QString& node : videoNodes(m_root)) {
        const NodeReading reading = readNode(node);
        // This also drops nodes that could not be opened, so a user without access gets an empty
        // list and authorization() tells why.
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
    auto capture = ProgramModule::make<CameraCapture>(cameraCaptureModule, cameraCaptureFactory,
                                                      QCoreApplication::translate("CameraSystemLinux", "The camera"));
    if (!capture)
        return std::unexpected(CameraOpenFailure{CameraOpenFailure::Kind::platform, capture.error().message});
    // The thread is first asked for here, after the module has loaded, so a failed load starts
    // none.
    return (*capture)->open(camera, std::move(sink), *captureThread());
}

std::vector<QString> CameraSystemLinux::inUseElsewhere(const std::vector<CameraHardware>& cameras) {
    QHash<QString, QString> idByNode;
    for (const CameraHardware& camera : cameras)
        idByNode.insert(QFileInfo(camera.node).canonicalFilePath(), camera.id);
    // Nodes that no longer exist resolve to an empty path. Left in, that key would match any
    // descriptor whose target does not resolve either.
    idByNode.remove(QString());
    QSet<QString> held;
    const QString self = QString::number(::getpid());
    const QDir proc(QDir(m_root).filePath(QStringLiteral("proc")));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The process's own captures are not use elsewhere, and entries not starting with a digit
        // are no processes.
        if (pid == self || pid.front() < u'0' || pid.front() > u'9')
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // A process that ended meanwhile, or one of another user, lists nothing.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget();
            // A cheap test on the link's text spares resolving the many descriptors that cannot be
            // a video node.
            if (target.isEmpty() || !target.contains(QLatin1StringView("video")))
                continue;
            if (const auto found = idByNode.constFind(QFileInfo(target).canonicalFilePath()); found != idByNode.cend())
                held.insert(*found);
        }
    }
    std::vector<QString> ids;
    // Going through `cameras` again gives the ids in the caller's order, which the set does not
    // keep.
    for (const CameraHardware& camera : cameras)
        if (held.contains(camera.id))
            ids.push_back(camera.id);
    return ids;
}

} // namespace talvorn::platform
