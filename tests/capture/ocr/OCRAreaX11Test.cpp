#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// An area dragged on the capture overlay with the X server's own test input is read as text, and
// Escape on the overlay makes no picture. The overlay needs Qt's X11 windows, so the test runs in a
// child process on the xcb platform.

namespace talvorn {
namespace {

constexpr const char* childMarker = "TALVORN_OCR_AREA_X11_CHILD";

// One step of the user's hand, then a turn of the event loop so the overlay sees it before the next.
void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(tool.waitForFinished(10000)) << "xdotool did not finish";
    QTest::qWait(80);
}

// The overlay is on screen: a window of ours other than `sign`, mapped and exposed.
bool overlayShown(const QWidget& sign) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &sign && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed())
            return true;
    return false;
}

TEST(OCRAreaX11Test, ADraggedAreaIsReadAndEscapeMakesNoPicture) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's drag.");
    testing::runOnXcbInAChild(childMarker, QStringLiteral("OCRAreaX11Child.*"));
}

TEST(OCRAreaX11Child, DragAndEscape) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of OCRAreaX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QLabel sign(QStringLiteral("Parcel waiting at desk seven"));
    // Placed by the test, not the window manager, so its place on the screen is known.
    sign.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    sign.setFont(font);
    sign.setStyleSheet(QStringLiteral("background: white; color: black; padding: 24px;"));
    sign.move(120, 140);
    sign.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sign));
    QTest::qWait(300);
    const QRect area(sign.mapToGlobal(QPoint(0, 0)), sign.size());

    platform::ScreenCaptureXcb screen;
    OCRScreenCapture capture(screen);
    OCRController::Dependencies dependencies;
    OCREngine::Settings settings;
    settings.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    dependencies.engine = std::make_shared<OCREngine>(settings);
    dependencies.capture = &capture;
    dependencies.screenAccess = [&screen] { return screen.canCapture(); };
    OCRController ocr(std::move(dependencies));
    ocr.setEnabled(true);

    // Escape on the overlay first.
    ASSERT_TRUE(ocr.captureAreaImage(false));
    ASSERT_TRUE(testing::waitUntil([&] { return capture.isCapturing() && overlayShown(sign); }, 10000))
        << "the overlay never came on screen";
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(testing::waitUntil([&] { return !ocr.isBusy(); }, 10000)) << "Escape did not end the selection";
    EXPECT_EQ(ocr.message(), OCRError::of(OCRError::Kind::captureCancelled).message
                                 + QStringLiteral(" Your current image and text are unchanged."));
    EXPECT_FALSE(ocr.image());

    ASSERT_TRUE(ocr.captureAreaImage(false));
    ASSERT_TRUE(testing::waitUntil([&] { return capture.isCapturing() && overlayShown(sign); }, 10000))
        << "the overlay never came on screen";
    QTest::qWait(300);
    const QPoint from = area.topLeft() + QPoint(4, 4);
    const QPoint to = area.bottomRight() - QPoint(4, 4);
    const auto point = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    xdotool(QStringList{QStringLiteral("mousemove")} + point(from));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    xdotool(QStringList{QStringLiteral("mousemove")} + point((from + to) / 2));
    xdotool(QStringList{QStringLiteral("mousemove")} + point(to));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(testing::waitUntil([&] { return !ocr.isBusy(); }, 10000)) << "the drag did not end the selection";
    ASSERT_TRUE(ocr.image()) << ocr.message().value_or(QString()).toStdString();
    EXPECT_EQ(ocr.image()->name, QStringLiteral("Screen Area"));
    ASSERT_TRUE(ocr.recognize(false));
    ASSERT_TRUE(testing::waitUntil([&] { return !ocr.isBusy(); }, 30000));
    EXPECT_EQ(ocr.text(), QStringLiteral("Parcel waiting at desk seven")) << ocr.message().value_or(QString()).toStdString();
}

} // namespace
} // namespace talvorn
