// A real scrolling capture: XTest turns the wheel over a Qt scroll area in a process of its own, the
// frames are read from the X server, and the joined picture is the whole page.
#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/capture/scrolling/ScrollPagePattern.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(ScrollingCaptureXTest, ScrollingByItselfStitchesAQtScrollAreasWholeContent) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    QProcess page;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    page.setProcessEnvironment(environment);
    page.start(QStringLiteral(TALVORN_CAPTURE_SCROLL_PAGE), {});
    ASSERT_TRUE(page.waitForStarted(5000));
    QRect viewport;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            if (!page.canReadLine())
                return false;
            const QStringList fields = QString::fromLatin1(page.readLine()).split(QLatin1Char(' '));
            viewport = QRect(fields.value(1).toInt(), fields.value(2).toInt(), fields.value(3).toInt(),
                             fields.value(4).toInt());
            return true;
        },
        15000));
    ASSERT_EQ(viewport.size(), QSize(560, 400));

    auto screen = std::make_shared<platform::ScreenCaptureXcb>(display);
    ScrollingCapture capture(
        [screen, viewport](std::function<void(std::optional<QImage>)> done) {
            auto* watcher = new QObject;
            thenQueued(QtConcurrent::run([screen, viewport] { return screen->grabArea(viewport, false); }),
                watcher, [done, watcher](std::expected<QImage, platform::PlatformError> frame) {
                    done(frame ? std::optional<QImage>(*frame) : std::nullopt);
                    watcher->deleteLater();
                });
        },
        [screen, viewport](int notches, ScrollingCapture::Scrolled done) {
            const auto scrolled = screen->scrollDown(viewport.center(), notches);
            done(scrolled ? std::nullopt : std::optional<QString>(scrolled.error().message));
        },
        [](std::chrono::milliseconds delay, std::function<void()> work) { QTimer::singleShot(delay, std::move(work)); });
    std::optional<std::optional<QImage>> result;
    capture.run([&result](std::optional<QImage> picture) { result = std::move(picture); });
    capture.toggleAutomatic();
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }, 90000)) << capture.frames() << " frames";
    page.kill();
    page.waitForFinished(5000);

    ASSERT_TRUE(result->has_value());
    const QImage stitched = (*result)->convertToFormat(QImage::Format_RGB32);
    const QImage expected = testing::scrollPagePattern();
    ASSERT_EQ(stitched.size(), expected.size()) << capture.frames() << " frames";
    int wrongRows = 0;
    for (int y = 0; y < expected.height(); ++y)
        if (std::memcmp(stitched.constScanLine(y), expected.constScanLine(y), size_t(expected.bytesPerLine())) != 0)
            ++wrongRows;
    EXPECT_EQ(wrongRows, 0);
}

} // namespace
} // namespace talvorn
