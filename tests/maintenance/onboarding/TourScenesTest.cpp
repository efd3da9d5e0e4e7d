/*
 * Checks the onboarding pictures in three ways: as plain phase tables, as running loops or
 * animations, and as pixels painted into an image. The phase tables come from static functions
 * that need no scene object, so a wrong step shows up there before any drawing is involved.
 * Painting uses the reduce-motion picture, which rests on a fixed phase and so gives the same
 * pixels on each run. The widget tests instead turn the event loop until a state is reached, since
 * their animations do not advance without it. The text-size tests change the application font,
 * which is shared by the whole process, and put it back through a scope guard.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/maintenance/onboarding/ClipboardScene.h"
#include "TALVORN/maintenance/onboarding/DoneMark.h"
#include "TALVORN/maintenance/onboarding/NotchScene.h"
#include "TALVORN/maintenance/onboarding/ScenePalette.h"
#include "TALVORN/maintenance/onboarding/SceneThumb.h"
#include "TALVORN/maintenance/onboarding/WelcomeHero.h"
#include "TALVORN/maintenance/onboarding/WindowsScene.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <cmath>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(WindowsScene, TheWindowsSnapToTheHalvesPhaseByPhaseAndRestSnappedUnderReduceMotion) {
    using Zone = WindowsScene::Zone;
    // The frames are in desk units, not picture pixels. QRectF's right() is x plus width, unlike
    // QRect's, so the left half ends at 6 + 165 = 171 and the right half starts 6 further on, at
    // 177.
    const QRectF left(6, 20, 165, 228);
    const QRectF right(177, 20, 165, 228);
    const QRectF notes(36, 52, 190, 140);
    const QRectF browser(130, 96, 190, 140);
    // Each row is the lit zone, then the notes frame, then the browser frame. A window is already
    // in its half during the phase that lights the zone, and phase 3 keeps both halves with the
    // zone gone, before phase 4 returns to the starting frames.
    const QList<WindowsScene::Layout> phases{
        {std::nullopt, notes, browser}, {Zone::left, left, browser}, {Zone::right, left, right},
        {std::nullopt, left, right},    {std::nullopt, notes, browser}};
    for (int phase = 0; phase < phases.size(); ++phase)
        EXPECT_EQ(WindowsScene::layout(phase), phases[phase]) << "phase " << phase;
    EXPECT_EQ(WindowsScene::zoneFrame(Zone::left), left) << "a zone lights up exactly where its window lands";
    EXPECT_EQ(WindowsScene::zoneFrame(Zone::right), right);
    EXPECT_EQ(left.right() + 6, right.left());
    EXPECT_EQ(right.right() + 6, WindowsScene::desk.width()) << "6-point gaps around the halves";
    EXPECT_EQ(left.bottom() + 6, WindowsScene::desk.height());

    WindowsScene scene;
    EXPECT_EQ(scene.loop().count(), 5);
    EXPECT_EQ(scene.loop().interval(), std::chrono::milliseconds(1100));
    EXPECT_EQ(scene.loop().shownPhase(true), 3) << "reduce motion: both snapped, no zone";
    // The second argument is reduce motion: being shown is not enough to step the loop. It steps
    // only with the scene shown and motion allowed, and the three calls cover both ways of
    // stopping it.
    scene.setShown(true, true);
    EXPECT_FALSE(scene.loop().isStepping());
    scene.setShown(true, false);
    EXPECT_TRUE(scene.loop().isStepping());
    scene.setShown(false, false);
    EXPECT_FALSE(scene.loop().isStepping());

    // Drawn on a clear picture, the snapped windows are white where the halves are.
    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill the colours read back later
    // could be leftovers instead of what the scene drew.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // The loop was just stopped by setShown, but that does not matter here: with reduce motion the
    // picture is that of phase 3, whatever step the loop stood on.
    scene.paint(painter, true);
    painter.end();
    const qreal scale = TourScene::drawn.width() / WindowsScene::desk.width();
    // The desk is scaled to the picture's full width, and the height left over is split evenly
    // above and below. Points in desk units need both the scale and this offset to land on the
    // right pixel.
    const qreal top = (TourScene::drawn.height() - WindowsScene::desk.height() * scale) / 2;
    // The point is (88.5, 200) on the desk. The loose notes frame ends at y = 192 and the loose
    // browser frame starts at x = 130, so neither would cover it: white here means the notes
    // window really is snapped.
    const QColor inLeftHalf = picture.pixelColor(QPointF(left.center().x() * scale, top + 200 * scale).toPoint());
    EXPECT_EQ(inLeftHalf, QColor(Qt::white));
}

TEST(ClipboardScene, ItemsStackNewestFirstThenThePasteKeysPickTheNewest) {
    using Look = ClipboardScene::Look;
    // The lists hold item indexes from top to bottom. With 4 items there is one empty phase, four
    // that each put the next index in front, and two for the paste, which makes the 7 phases the
    // loop must count. Both flags are true only in phase 5.
    const QList<Look> phases{
        {{}, false, false},           {{0}, false, false},          {{1, 0}, false, false},
        {{2, 1, 0}, false, false},    {{3, 2, 1, 0}, false, false}, {{3, 2, 1, 0}, true, true},
        {{3, 2, 1, 0}, true, false},
    };
    for (int phase = 0; phase < phases.size(); ++phase)
        EXPECT_EQ(ClipboardScene::look(4, phase), phases[phase]) << "phase " << phase;

    ClipboardScene scene(ClipboardScene::demoItems());
    EXPECT_EQ(scene.loop().count(), 7);
    EXPECT_EQ(scene.loop().interval(), std::chrono::milliseconds(900));
    EXPECT_EQ(scene.loop().shownPhase(true), 5) << "the still picture is the paste moment";
    EXPECT_EQ(ClipboardScene::demoItems().size(), 4);
    EXPECT_EQ(ClipboardScene::demoItems()[1].title, QStringLiteral("talvorn.app/help"));

    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    scene.paint(painter, true);
    painter.end();
    // The picked row on top carries the accent border at its leading edge.
    const qreal left = (TourScene::drawn.width() - 290) / 2;
    // The sizes are written out again here: a block 290 wide and 190 + 14 + 34 = 238 high, centred
    // in the scene. If the scene's own layout changes, these must change too or the sample point
    // slides off the border.
    const qreal top = (TourScene::drawn.height() - (190 + 14 + 34)) / 2;
    EXPECT_EQ(picture.pixelColor(QPoint(int(left + 1.5), int(top + 22))), QColor(108, 92, 231));
}

// The desktop's text size for the rest of a test: `points` against the usual 10.
[[nodiscard]] auto withDesktopText(qreal points) {
    // The guard copies this font by value, so it can restore it after this function has returned.
    // The caller must keep the guard in a named variable: a discarded one would restore the font
    // at once. It also restores when a failed ASSERT leaves the test early.
    const QFont original = QApplication::font();
    QFont font = original;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    return qScopeGuard([original] { QApplication::setFont(original); });
}

// Under a larger desktop text the key names grow while the scene keeps its size: the caps are laid out
// from the names, so none is cut and none runs into its neighbour, held down or not.
TEST(ClipboardScene, EachPasteKeyCapHoldsItsNameApartFromTheOthersUnderEachDesktopTextSize) {
    const QRectF scene(QPointF(), TourScene::drawn);
    for (const qreal points : {10.0, 15.0}) {
        const auto restore = withDesktopText(points);
        // Made after the font change, so that the metrics and the caps are both measured at the
        // same text size.
        const QFontMetricsF metrics(ClipboardScene::keyFont());
        for (const bool keysDown : {false, true}) {
            SCOPED_TRACE(::testing::Message() << points << " pt text, keys " << (keysDown ? "down" : "up"));
            const QList<QRectF> caps = ClipboardScene::keyCapRects(keysDown);
            // This has to stop the test instead of just noting a failure, because the loop below
            // uses one index for both the caps and the key names.
            ASSERT_EQ(caps.size(), ClipboardScene::pasteKeys().size());
            for (qsizetype index = 0; index < caps.size(); ++index) {
                const QString& key = ClipboardScene::pasteKeys()[index];
                EXPECT_GE(caps[index].width(), metrics.horizontalAdvance(key) + 2) << key.toStdString();
                EXPECT_GE(caps[index].height(), metrics.height() + 2) << key.toStdString();
                EXPECT_TRUE(scene.contains(caps[index])) << key.toStdString();
                if (index > 0) {
                    // The first cap has no neighbour on its left, so the gap is checked from the
                    // second on.
                    EXPECT_GE(caps[index].left() - caps[index - 1].right(), 4) << key.toStdString();
                }
            }
            EXPECT_NEAR(caps.first().left() - scene.left(), scene.right() - caps.last().right(), 1e-9)
                << "the row stays centred";
        }
    }

    // The scene draws its caps where the layout puts them.
    const auto restore = withDesktopText(15);
    // The guard above stays alive to the end of the test, so the caps asked for after painting are
    // laid out at the same 15 points as the ones drawn.
    ClipboardScene scene15(ClipboardScene::demoItems());
    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    scene15.paint(painter, true);
    painter.end();
    // Asks for the held-down caps because the reduce-motion picture is phase 5, the paste moment.
    for (const QRectF& cap : ClipboardScene::keyCapRects(true)) {
        // Samples 2 points inside the top edge, at the middle of the cap, and expects its
        // part-clear fill.
        EXPECT_EQ(picture.pixelColor(QPointF(cap.center().x(), cap.top() + 2).toPoint()).alpha(), 89);
        // Samples 2 points left of the cap, which is still clear of the neighbour because the gaps
        // are at least 4. A cap drawn wider than its layout would leave some alpha here.
        EXPECT_EQ(picture.pixelColor(QPointF(cap.left() - 2, cap.center().y()).toPoint()).alpha(), 0);
    }
}

// The paste moment, whole and still, at the usual and at a half as large again desktop text.
TEST(ClipboardScene, ThePasteMomentIsDrawnUnderEachDesktopTextSize) {
    // The first pair fixes the element type as a double and a const char pointer, which lets the
    // second be a bare brace list and the names differ in length.
    for (const auto& [points, name] : {std::pair{10.0, "clipboard-scene-text1"}, {15.0, "clipboard-scene-text1.5"}}) {
        const auto restore = withDesktopText(points);
        SceneThumb thumb(ScenePalette::clipboard(), SceneThumb::Anchor::centre, TourScene::drawn, 18,
                         std::make_unique<ClipboardScene>(ClipboardScene::demoItems()));
        platform::AppearanceState still;
        still.reduceMotion = true;
        // Set before the shot is taken, so the thumb shows the still phase and not whichever step
        // its loop has reached. The check after it only asks for a non-empty result; it compares
        // no pixels.
        KitEnvironment::setAppearance(&thumb, still);
        EXPECT_FALSE(testing::writeShot(thumb, QString::fromLatin1(name)).isEmpty());
    }
}

TEST(DoneMark, TheCheckDrawsItselfAndTheHaloPulsesButStandsStillUnderReduceMotion) {
    // The callable answers whether motion is reduced. With true, show() jumps straight to the
    // finished check, so no events need to be processed before the values are read.
    DoneMark still([] { return true; });
    still.show();
    EXPECT_EQ(still.drawn(), 1) << "the finished check at once";
    EXPECT_EQ(still.pulse(), 0);
    EXPECT_FALSE(still.isPulsing()) << "a steady halo";

    DoneMark moving([] { return false; });
    EXPECT_EQ(moving.drawn(), 0);
    moving.show();
    // Both conditions are asked for at the same moment, so the picture below is taken with the
    // check complete. Processing events inside the condition is what lets the animation advance
    // while waiting.
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return moving.isPulsing() && moving.drawn() == 1;
    }, 10000)) << "drawn " << moving.drawn();
    QImage picture(DoneMark::side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    moving.render(&picture);
    EXPECT_EQ(picture.pixelColor(54, 76), QColor(Qt::white)) << "the check's corner is drawn";
}

TEST(WelcomeHero, TheBadgesRingTheTileClockwiseAndStandStillUnderReduceMotion) {
    EXPECT_EQ(WelcomeHero::badges().size(), 10);
    EXPECT_EQ(WelcomeHero::badges()[0].symbol, QStringLiteral("moon.fill"));
    const QPointF first = WelcomeHero::badgeOffset(0, 10, 0);
    EXPECT_NEAR(first.x(), 135, 1e-9) << "badge 0 to the right of the centre";
    EXPECT_NEAR(first.y(), 0, 1e-9);
    // With even spacing, badge 2 of 10 sits at 72 degrees, about (41.7, 128.4). Qt's y axis points
    // down, so a positive y means below the centre, and the length check keeps it on the same
    // circle of radius 135.
    const QPointF third = WelcomeHero::badgeOffset(2, 10, 0);
    EXPECT_GT(third.y(), 0) << "the next badges run clockwise on screen (down from the right)";
    EXPECT_NEAR(std::hypot(third.x(), third.y()), 135, 1e-9);
    const QPointF turned = WelcomeHero::badgeOffset(3, 10, 1);
    EXPECT_NEAR(turned.x(), WelcomeHero::badgeOffset(3, 10, 0).x(), 1e-9) << "a whole turn looks like none";

    WelcomeHero still([] { return true; });
    still.show();
    EXPECT_FALSE(still.isMoving());
    EXPECT_EQ(still.turn(), 0);
    EXPECT_EQ(still.tileOffset(), 5) << "the tile rests 5 points low";

    WelcomeHero moving([] { return false; });
    moving.show();
    EXPECT_TRUE(moving.isMoving());
}

// A slide left open costs nothing once the hero has shown itself: it moves only while on screen, and
// only for its motion time, then rests where it is.
TEST(WelcomeHero, MovesOnlyWhileShownAndComesToRestAfterItsMotionTime) {
    // The last argument shortens the motion time to 400 ms, so the test can see the hero come to
    // rest without waiting for the default length.
    WelcomeHero hero([] { return false; }, WelcomeHero::drawing, nullptr, std::chrono::milliseconds(400));
    hero.show();
    ASSERT_TRUE(hero.isMoving());
    hero.hide();
    EXPECT_FALSE(hero.isMoving()) << "hidden, it stops";
    hero.show();
    EXPECT_TRUE(hero.isMoving()) << "shown again, it goes on";
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return !hero.isMoving();
    }, 10000)) << "the hero still moved 10 s after its motion time";
    // Taken once the hero is at rest. The exact comparisons after hiding and showing it again
    // prove that it neither restarts nor jumps back to its starting pose.
    const qreal turn = hero.turn();
    const qreal offset = hero.tileOffset();
    hero.hide();
    hero.show();
    EXPECT_FALSE(hero.isMoving()) << "at rest for good";
    EXPECT_EQ(hero.turn(), turn);
    EXPECT_EQ(hero.tileOffset(), offset);
    EXPECT_LE(WelcomeHero::motionLength, std::chrono::seconds(20));
}

TEST(DoneMark, TheHaloPulsesAFewTimesAndNeverWhileHidden) {
    DoneMark mark([] { return false; });
    mark.show();
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return mark.isPulsing();
    }, 10000)) << "the halo never pulsed";
    mark.hide();
    EXPECT_FALSE(mark.isPulsing());
    mark.show();
    // No events are processed between show() and this check, so the pulsing must resume at once,
    // without the wait that the first showing needed.
    EXPECT_TRUE(mark.isPulsing());
    // The wait is longer than the others because the whole run of pulses has to finish, not just
    // begin.
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return !mark.isPulsing();
    }, 20000)) << "the halo still pulsed after " << DoneMark::pulses << " pulses";
}

TEST(NotchScene, ThePointerOpensTheIslandAndLeavesAsItClosesAndTheStillPictureIsOpen) {
    using Look = NotchScene::Look;
    // Each row is whether the island is open, where the pointer is, and a flag that drops only in
    // the last phase. The pointer reaches (22, 16) one phase before the island opens, and phases 2
    // and 3 are equal on purpose: the open island is held for two steps, 2400 ms.
    const QList<Look> phases{{false, {110, 250}, true}, {false, {22, 16}, true}, {true, {22, 150}, true},
                             {true, {22, 150}, true},   {false, {110, 250}, false}};
    for (int phase = 0; phase < phases.size(); ++phase)
        EXPECT_EQ(NotchScene::look(phase), phases[phase]) << "phase " << phase;
    NotchScene scene;
    EXPECT_EQ(scene.loop().count(), 5);
    EXPECT_EQ(scene.loop().interval(), std::chrono::milliseconds(1200));
    EXPECT_TRUE(scene.isOpen(true)) << "reduce motion: the open island with the pointer in it";
    // Nothing has started the loop, so this reads phase 0, whereas the reduce-motion answer above
    // comes from the resting phase.
    EXPECT_FALSE(scene.isOpen(false)) << "it starts closed";
    QImage picture(TourScene::drawn.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    scene.paint(painter, true);
    painter.end();
    EXPECT_EQ(picture.pixelColor(int(TourScene::drawn.width() / 2 - 150), 160), QColor(Qt::black))
        << "the open island reaches far to the left of the notch";
}

} // namespace
} // namespace talvorn
