#include "TALVORN/capture/coordinator/CapturePanel.h"

#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CapturePanelTest, AnchorsMatchTheBottomLeftFormulas) {
    // A 1440 × 900 primary screen whose available area leaves 25 points at its top, given bottom-left as
    // (0, 25, 1440, 875), and a 300 × 80 panel.
    const QRect area = ScreenCoordinates::flipped(QRectF(0, 25, 1440, 875), 900).toRect();
    const QSize size(300, 80);
    const auto bottomLeft = [&](CapturePanel::Placement placement) {
        return ScreenCoordinates::flipped(QRectF(CapturePanel::origin(placement, area, size), size), 900).topLeft();
    };
    EXPECT_EQ(bottomLeft(CapturePanel::Placement::bottomCenter), QPointF(570, 53));
    EXPECT_EQ(bottomLeft(CapturePanel::Placement::bottomTrailing), QPointF(1120, 45));
    EXPECT_EQ(bottomLeft(CapturePanel::Placement::topCenter), QPointF(570, 808));
}

TEST(CapturePanelTest, EscapeClosesOnceAndRunsTheCallback) {
    CapturePanel panel(new QLabel(QStringLiteral("Hello")), 20);
    int closed = 0;
    panel.onClose = [&closed] { ++closed; };
    panel.showOn(nullptr, CapturePanel::Placement::bottomTrailing, true);
    QTest::keyClick(&panel, Qt::Key_Escape);
    panel.closePanel();
    EXPECT_EQ(closed, 1);

    panel.closesOnEscape = false;
    panel.showOn(nullptr, CapturePanel::Placement::bottomTrailing, true);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
}

TEST(CapturePanelTest, AsksForItsStatesBeforeShowing) {
    using State = platform::WindowSystem::State;
    platform::FakeWindowSystem windows;
    CapturePanel card(new QLabel(QStringLiteral("Card")), 20, &windows);
    card.showOn(nullptr, CapturePanel::Placement::bottomTrailing, false);
    const QList<State> all{State::above, State::sticky, State::skipTaskbar, State::skipPager};
    EXPECT_EQ(windows.statesBeforeMapping(card.windowNumber()), all);
    EXPECT_TRUE(windows.requests().isEmpty()) << "nothing is asked of other windows";
}

class CaptureOverlayViewTest : public ::testing::Test {
protected:
    QList<platform::ScreenCapture::Display> displays{{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("one")},
                                                     {2, QRect(1440, 0, 1024, 768), 1.0, QStringLiteral("two")}};
    QList<platform::ScreenCapture::Window> windows{{7, QRect(100, 100, 400, 300), QStringLiteral("Front")},
                                                   {8, QRect(50, 50, 800, 600), QStringLiteral("Behind")}};
    QImage frozen() const {
        QImage picture(2464, 900, QImage::Format_RGB32);
        picture.fill(QColor(90, 120, 160));
        return picture;
    }
};

TEST_F(CaptureOverlayViewTest, ADragPicksAnAreaOnTheDisplayItLiesOn) {
    CaptureOverlayView view(CaptureTarget::area, frozen(), displays, windows);
    std::optional<CaptureSelection> picked;
    QObject::connect(&view, &CaptureOverlayView::picked, [&picked](const CaptureSelection& s) { picked = s; });
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1500, 100));
    QTest::mouseMove(&view, QPoint(1600, 180));
    testing::writeShot(view, QStringLiteral("capture-overlay-area"));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(1600, 180));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, CaptureSelection::area(QRect(1500, 100, 100, 80), 2));
}

// The overlay is a window a screen reader names as it takes the keyboard: by what to do on it, for a
// screenshot or a recording, never an empty frame.
TEST_F(CaptureOverlayViewTest, ItsWindowIsNamedByWhatToDoOnIt) {
    for (const CaptureTarget target : {CaptureTarget::area, CaptureTarget::window, CaptureTarget::screen})
        for (const bool recording : {false, true}) {
            CaptureOverlayView view(target, frozen(), displays, windows);
            view.setRecording(recording);
            const QString name = QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name);
            EXPECT_EQ(name, CaptureOverlayView::instruction(target, recording)) << int(target) << recording;
            EXPECT_TRUE(name.contains(QStringLiteral("Escape"))) << name.toStdString();
        }
}

TEST_F(CaptureOverlayViewTest, AClickIsNoAreaAndEscapeCancels) {
    CaptureOverlayView view(CaptureTarget::area, frozen(), displays, windows);
    bool picked = false;
    bool cancelled = false;
    QObject::connect(&view, &CaptureOverlayView::picked, [&picked] { picked = true; });
    QObject::connect(&view, &CaptureOverlayView::cancelled, [&cancelled] { cancelled = true; });
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(picked);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
}

TEST_F(CaptureOverlayViewTest, AClickPicksTheFrontWindowUnderIt) {
    CaptureOverlayView view(CaptureTarget::window, frozen(), displays, windows);
    std::optional<CaptureSelection> picked;
    QObject::connect(&view, &CaptureOverlayView::picked, [&picked](const CaptureSelection& s) { picked = s; });
    QTest::mouseMove(&view, QPoint(200, 200));
    testing::writeShot(view, QStringLiteral("capture-overlay-window"));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, CaptureSelection::window(7, QRect(100, 100, 400, 300), 1));
}

} // namespace
} // namespace talvorn
