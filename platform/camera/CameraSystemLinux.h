#pragma once

#include "platform/camera/CameraSystem.h"

#include <QString>
#include <memory>

class QThread;

namespace talvorn::platform {

// The cameras of a Linux machine: the capture nodes under /dev read with V4L2 (their card names, bus
// and the stable names under /dev/v4l/by-id), access as the nodes open for this user, and pictures
// through Qt Multimedia (GStreamer's v4l2src, in the module CameraCapture.h names) on a thread of the
// backend's own, which Qt Multimedia's objects need for their event loop.
class CameraSystemLinux final : public CameraSystem {
public:
    // `root` is "/" on a real machine; tests point it at a fixture tree.
    explicit CameraSystemLinux(QString root = QStringLiteral("/"));
    ~CameraSystemLinux() override;

    CameraAuthorization authorization() override;
    CameraAuthorization requestAuthorization() override { return authorization(); }
    std::vector<CameraHardware> discover() override;
    std::expected<std::unique_ptr<CameraSession>, CameraOpenFailure> open(const CameraHardware& camera,
                                                                          CameraSessionSink sink) override;
    // A node another process of this login holds open, as /proc shows its descriptors; processes of
    // other users cannot be seen and do not count.
    std::vector<QString> inUseElsewhere(const std::vector<CameraHardware>& cameras) override;
    // Linux cameras have no system-wide effects: none is ever on.
    std::vector<QString> activeVideoEffects() override { return {}; }

private:
    QThread* captureThread();

    QString m_root;
    std::unique_ptr<QThread> m_thread;
};

} // namespace talvorn::platform
