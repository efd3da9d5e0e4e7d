#include "platform/camera/CameraSystemLinux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// A machine without a camera node, or with a "video" node that is no capture device, lists nothing
// and lets the camera be asked for: the page then says that no camera was reported.
TEST(CameraSystemLinuxTest, NodesThatAreNoCaptureDevicesAreNotListedAndAccessStaysGranted) {
    QTemporaryDir root;
    CameraSystemLinux none(root.path());
    EXPECT_TRUE(none.discover().empty());
    EXPECT_EQ(none.authorization(), CameraAuthorization::granted);

    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev/v4l/by-id")));
    QFile notACamera(root.filePath(QStringLiteral("dev/video0")));
    ASSERT_TRUE(notACamera.open(QIODevice::WriteOnly));
    notACamera.close();
    ASSERT_TRUE(QFile::link(notACamera.fileName(), root.filePath(QStringLiteral("dev/v4l/by-id/usb-Fake-video-index0"))));
    CameraSystemLinux fixture(root.path());
    EXPECT_TRUE(fixture.discover().empty()) << "a file that answers no V4L2 query is no camera";
    EXPECT_EQ(fixture.authorization(), CameraAuthorization::granted);
}

// Another process holding a node open shows in /proc as a descriptor linked to it; our own
// descriptors, other nodes and processes that list nothing do not count.
TEST(CameraSystemLinuxTest, ACameraIsInUseElsewhereWhileAnotherProcessHoldsItsNode) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev")));
    for (const char* node : {"dev/video0", "dev/video2"}) {
        QFile file(root.filePath(QString::fromLatin1(node)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto holds = [&](const QString& pid, const QString& fd, const QString& target) {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc/%1/fd").arg(pid)));
        ASSERT_TRUE(QFile::link(target, root.filePath(QStringLiteral("proc/%1/fd/%2").arg(pid, fd))));
    };
    holds(QStringLiteral("4242"), QStringLiteral("7"), root.filePath(QStringLiteral("dev/video0")));
    holds(QStringLiteral("4242"), QStringLiteral("8"), root.filePath(QStringLiteral("dev/null-video")));
    holds(QString::number(QCoreApplication::applicationPid()), QStringLiteral("3"), root.filePath(QStringLiteral("dev/video2")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc/self/fd")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc/999")));

    std::vector<CameraHardware> cameras(2);
    cameras[0].id = QStringLiteral("usb-Held-video-index0");
    cameras[0].node = root.filePath(QStringLiteral("dev/video0"));
    cameras[1].id = QStringLiteral("usb-Ours-video-index0");
    cameras[1].node = root.filePath(QStringLiteral("dev/video2"));
    CameraSystemLinux fixture(root.path());
    EXPECT_EQ(fixture.inUseElsewhere(cameras), std::vector<QString>{QStringLiteral("usb-Held-video-index0")});
    EXPECT_TRUE(fixture.activeVideoEffects().empty());
}

// Opening goes through the capture module beside the program, found and opened on this first use: a
// camera Qt Multimedia does not list fails as a value with its sentence, and nothing is delivered.
TEST(CameraSystemLinuxTest, OpeningACameraTheSystemDoesNotListFailsWithItsSentence) {
    QTemporaryDir root;
    CameraSystemLinux cameras(root.path());
    CameraHardware absent;
    absent.id = QStringLiteral("usb-Absent-video-index0");
    absent.name = QStringLiteral("TALVORN Absent Camera");
    absent.node = root.filePath(QStringLiteral("dev/video99"));
    bool delivered = false;
    const auto opened = cameras.open(absent, CameraSessionSink{[&](const CameraBuffer&) { delivered = true; },
                                                               [&] { delivered = true; }});
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, CameraOpenFailure::Kind::platform);
    EXPECT_EQ(opened.error().message, QStringLiteral("The camera TALVORN Absent Camera could not be opened."));
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace talvorn::platform
