#include "platform/camera/CameraSystemLinux.h"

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

} // namespace
} // namespace talvorn::platform
