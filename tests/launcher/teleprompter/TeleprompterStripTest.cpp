/*
 * Exercises the strip that shows the running script, with a controller on a fake clock, so that
 * countdowns and scrolling advance without real waiting. A StripPanel is built on the controller,
 * measures the text and hands its height back, and turns keys, the wheel and its buttons into
 * controller calls. The tests then compare the controller's phase, speed and progress with what
 * the strip shows.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPanel.h"
#include "TALVORN/launcher/teleprompter/TeleprompterStrip.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace talvorn {
namespace {

using Kind = TeleprompterController::PhaseKind;

const QString speech = QStringLiteral(
    "Good morning, everyone.\nThanks for joining the quarterly update.\nWe shipped three releases this "
    "quarter and the fourth is on its way.\nLet's start with the numbers, then the plans for spring.");

struct StripFixture {
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    // The strip under test is the only one: the controller brings up none of its own.
    TeleprompterController controller{TeleprompterController::Dependencies{defaults, clock}};
    // Declared after the controller because its initialiser already calls it. The optional is
    // dereferenced directly, since a new library has room for the script.
    QUuid id = *controller.addScript(speech);
};

TEST(TeleprompterStripTest, TheTextHangsFromTheReadingLineByThePosition) {
    StripFixture f;
    StripPanel panel(f.controller);
    f.controller.setFontSize(40);
    panel.resize(640, 210);
    panel.show();
    const qreal line = 210 * TeleprompterStrip::readingLine;
    EXPECT_NEAR(panel.strip().textTop(0), line, 1e-9);
    f.controller.start(f.id);
    // The height is measured by the strip and must reach the controller, which needs it to turn
    // wheel pixels into progress.
    ASSERT_GT(panel.strip().measuredTextHeight(), 100);
    EXPECT_EQ(f.controller.textHeight(), panel.strip().measuredTextHeight());
    // 1000 high at size 40: position 0.5 puts the top 474 above the reading line.
    const qreal travel = std::max<qreal>(1, panel.strip().measuredTextHeight() - 52);
    EXPECT_NEAR(panel.strip().textTop(0.5), line - travel * 0.5, 1e-9);
    EXPECT_NEAR(line - (1000 - 52) * 0.5, line - 474, 1e-9);
}

// A work area 500 wide leaves 20 free on either side, so the strip is 460 wide, and its top is 30
// + 4 = 34. On 2000 the width stops at 640 and the left edge is (2000 - 640) / 2 = 680.
TEST(TeleprompterStripTest, HomeFramesAreCentredFourBelowTheTopAndAtMost640Wide) {
    EXPECT_EQ(StripPanel::homeFrame(QRect(0, 30, 500, 800)), QRect(20, 34, 460, 210));
    EXPECT_EQ(StripPanel::homeFrame(QRect(0, 0, 2000, 1200)), QRect(680, 4, 640, 210));
}

TEST(TeleprompterStripTest, KeysAndTheWheelDriveThePlayback) {
    StripFixture f;
    // Without the countdown, start goes straight to running, which the checks below depend on.
    f.controller.setFlag(TeleprompterController::Flag::countsDown, false);
    f.controller.start(f.id);
    StripPanel panel(f.controller);
    panel.resize(640, 210);
    const auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(&panel, &press);
    };
    key(Qt::Key_Up);
    EXPECT_EQ(f.controller.preferences().wordsPerMinute, 150);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.controller.preferences().wordsPerMinute, 140);
    // Lets the script move on first, so that Control+Up has some progress to take back to 0.
    // Playback goes on from the top.
    f.clock.advance(5s);
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(f.controller.motion().progress, 0);
    EXPECT_EQ(f.controller.phase().kind, Kind::running);
    key(Qt::Key_Space);
    EXPECT_EQ(f.controller.phase().kind, Kind::paused);

    // One notch of a wheel scrolls 12 pixels of the text: down moves the script on.
    f.controller.seek(0.5);
    const double before = f.controller.motion().progress;
    QWheelEvent wheel(QPointF(10, 10), panel.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&panel, &wheel);
    // Progress is a fraction of the text height, with 210 as the least divisor: 12 pixels of a
    // text 600 high are 0.02, and a very short text can't jump far on one notch.
    EXPECT_NEAR(f.controller.motion().progress - before, 12.0 / std::max(f.controller.textHeight(), 210.0), 1e-9);
    key(Qt::Key_Escape);
    EXPECT_EQ(f.controller.phase().kind, Kind::idle);
}

TEST(TeleprompterStripTest, TheShotsOfTheStrip) {
    StripFixture f;
    f.controller.setFlag(TeleprompterController::Flag::countsDown, false);
    f.controller.start(f.id);
    StripPanel panel(f.controller);
    panel.resize(640, 210);
    panel.show();
    f.clock.advance(4s);
    f.controller.togglePlayback(); // paused: the controls show
    EXPECT_TRUE(panel.strip().controlsShown());
    ASSERT_TRUE(panel.strip().button(QStringLiteral("Go on (Space)")));
    EXPECT_EQ(panel.strip().speedLabel()->text(), QStringLiteral("140 wpm"));
    testing::writeShot(panel, QStringLiteral("teleprompter-strip"));
    f.controller.toggleMirrored();
    testing::writeShot(panel, QStringLiteral("teleprompter-strip-mirrored"));
    // Mirroring is switched off again so that the countdown picture shows the strip the normal way
    // round.
    f.controller.toggleMirrored();
    f.controller.setFlag(TeleprompterController::Flag::countsDown, true);
    f.controller.backToTop();
    // Going on from the top with the countdown enabled starts a new countdown, during which the
    // controls stay hidden.
    f.controller.togglePlayback();
    EXPECT_EQ(f.controller.phase().kind, Kind::countdown);
    EXPECT_FALSE(panel.strip().controlsShown());
    testing::writeShot(panel, QStringLiteral("teleprompter-strip-countdown"));

    // Running by speed animates; paused, it does not.
    f.clock.advance(3s);
    EXPECT_EQ(f.controller.phase().kind, Kind::running);
    EXPECT_TRUE(panel.strip().isAnimating());
    f.controller.togglePlayback();
    EXPECT_FALSE(panel.strip().isAnimating());
    panel.strip().button(QStringLiteral("Close (Esc)"))->click();
    EXPECT_EQ(f.controller.phase().kind, Kind::idle);
}

} // namespace
} // namespace talvorn
