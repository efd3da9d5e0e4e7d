/*
 * Checks what the island draws and how it moves: music bars, ear buttons, drop tiles, the blur of
 * arriving content and the way old content leaves. Static helpers are tested on plain values. The
 * view is instead driven through its setters (size, shape, state, tiles, drag point) and read back
 * through its getters or by grabbing it into an image and sampling pixels. Movement depends on the
 * view being on screen, so the point at which a test calls show() is part of what it checks.
 * Animations run in real time, so the tests wait for a condition with a time limit and bound the
 * values in between loosely.
 */
#include "TALVORN/island/views/IslandBlur.h"
#include "TALVORN/island/views/IslandDropView.h"
#include "TALVORN/island/views/IslandLabels.h"
#include "TALVORN/island/views/IslandMarks.h"
#include "TALVORN/island/views/IslandView.h"
#include "TALVORN/island/views/IslandViewServices.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// True as soon as one pixel is brighter than the limit, so a thin symbol or a few letters are
// enough. The area is in widget coordinates but is used directly as image pixels, which agrees
// with a grab at a device pixel ratio of 1.
bool lightIn(const QImage& image, const QRectF& area, int lightness = 90) {
    // Rounds outwards to whole pixels and clips to the image, so pixelColor() is not asked for a
    // point outside it. An area wholly outside becomes an empty rectangle: the loops do not run
    // and the answer is false.
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    // QRect's right() and bottom() are the last pixels inside it (left + width - 1), hence <= in
    // both loops.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (image.pixelColor(x, y).lightness() > lightness)
                return true;
    return false;
}

// The bars move only with the first flag set and the second clear; the other combinations tried
// here give the resting height. The heights depend on the time passed in, so comparisons of
// loudness use the same time on both sides.
TEST(MusicBars, RestStillFollowTheLoudnessAndOtherwiseMoveWithinTheirRow) {
    // The third case rests in spite of a loudness of 0.9: loudness alone does not start the bars.
    for (const auto& rest : {MusicBars::heights(100, false, false), MusicBars::heights(100, true, true),
                             MusicBars::heights(100, false, false, 0.9f)})
        for (double bar : rest)
            EXPECT_DOUBLE_EQ(bar, 5);
    // Silence is not the same as resting: with the flags set for movement and a loudness of 0, the
    // bars drop to 3, below the resting 5.
    for (double bar : MusicBars::heights(1234.5, true, false, 0.0f))
        EXPECT_DOUBLE_EQ(bar, 3) << "silence keeps the bars at their floor";
    // Both sides use time 77, so the loudness is the one thing that differs. Together with the
    // next check, 0.625, 1.0 and 4.0 must all give the same bars.
    EXPECT_EQ(MusicBars::heights(77, true, false, 0.625f), MusicBars::heights(77, true, false, 1.0f))
        << "a loudness of 0.625 already fills the level";
    EXPECT_EQ(MusicBars::heights(77, true, false, 4.0f), MusicBars::heights(77, true, false, 1.0f));
    // NaN fails every ordered comparison, so it can slip through a plain clamp. It also never
    // equals itself, so a height that turned into NaN would fail this comparison.
    EXPECT_EQ(MusicBars::heights(77, true, false, std::nanf("")), MusicBars::heights(77, true, false))
        << "an unreadable level counts as none";
    // Each starts at the opposite end of the range, the lowest at the ceiling and the highest at
    // the floor, so the loop can only move them towards the values really seen.
    double lowest = 14;
    double highest = 3;
    bool moved = false;
    const auto first = MusicBars::heights(0, true, false);
    // Times run from 0 to 299 / 15, about 19.9. The divisor has to be a double: integer division
    // would repeat each time fifteen times.
    for (int tick = 0; tick < 300; ++tick) {
        const auto bars = MusicBars::heights(tick / 15.0, true, false);
        for (double bar : bars) {
            lowest = std::min(lowest, bar);
            highest = std::max(highest, bar);
        }
        moved = moved || bars != first;
    }
    EXPECT_TRUE(moved);
    EXPECT_GE(lowest, 3);
    EXPECT_LE(highest, 14);
    // The row leaves 14 - 3 = 11 for movement, so a spread above 6 is more than half of it.
    EXPECT_GT(highest - lowest, 6) << "the pattern uses most of its row";
}

// The symbol depends on the control and on a paused flag. The table holds controls checked with
// the flag off; the pause controls, where the flag decides the symbol, follow it.
TEST(IslandEarButtons, EachControlHasItsSymbolAndAPausedOneOffersToPlayOn) {
    using C = IslandEarControl;
    const std::pair<C, const char*> rows[] = {
        {C::stopRecording, "stop.fill"}, {C::stopTimer, "stop.fill"},       {C::next, "forward.fill"},
        {C::callMute, "mic.slash.fill"}, {C::callLeave, "phone.down.fill"}, {C::dismissMeeting, "xmark"},
        {C::joinMeeting, "video.fill"},  {C::openSession, "arrow.up.forward.app"},
    };
    for (const auto& [control, symbol] : rows)
        EXPECT_EQ(islandEarControlSymbol(control, false), QLatin1String(symbol)) << islandEarControlName(control).toStdString();
    EXPECT_EQ(islandEarControlSymbol(C::pauseTimer, false), QStringLiteral("pause.fill"));
    EXPECT_EQ(islandEarControlSymbol(C::pauseTimer, true), QStringLiteral("play.fill"));
    EXPECT_EQ(islandEarControlSymbol(C::playPause, true), QStringLiteral("play.fill"));
}

// The ears with their buttons, as the compact island shows them under the pointer: symbols in discs,
// not words.
TEST(IslandView, EarButtonsAreDrawnAsSymbolsInTheirDiscsAndMusicAsBars) {
    // For a QRectF right() is x + width, so the island ends at 233 + 306 = 539. The button places
    // below are counted back from there.
    const QRectF island(233, 0, 306, 27);
    const IslandActivity timer{IslandActivityKind::timer, QStringLiteral("timer"), QStringLiteral("Timer"),
                               QStringLiteral("4:59"), false};
    // The view stays hidden until the bars are checked for movement; grab() paints a hidden widget
    // as well.
    IslandView view;
    view.resize(760, 120);
    view.setShape(island, 12, std::nullopt);
    view.setState({IslandPhase::compact, {timer}, std::nullopt, false, true, 190, 24, false, {}});
    // Pause covers x 483 to 507 and stop 509 to 533, which leaves 2 between them and 6 to the
    // island's end at 539.
    const QRectF pause(island.right() - 56, 2, 24, 22);
    const QRectF stop(island.right() - 30, 2, 24, 22);
    view.setTiles({{QStringLiteral("pau"), pause, IslandEarControl::pauseTimer},
                   {QStringLiteral("sto"), stop, IslandEarControl::stopTimer}});
    QImage image = view.grab().toImage();
    // The disc's rim is a soft grey; the symbol's middle is bright white.
    EXPECT_TRUE(lightIn(image, QRectF(pause.center() - QPointF(3, 3), QSizeF(6, 6)), 200)) << "the pause symbol";
    // The button's centre is at y 2 + 11 = 13, so this samples y 20: low in the disc, beneath the
    // symbol. The lower bound tells the disc from the black island, the upper one from the symbol.
    const QColor rim = image.pixelColor((pause.center() + QPointF(0, 7)).toPoint());
    EXPECT_GT(rim.lightness(), 15);
    EXPECT_LT(rim.lightness(), 90) << "the disc behind it";
    testing::writeShot(view, QStringLiteral("island-marks"));

    // Ending a call is a red disc.
    const IslandActivity call{IslandActivityKind::call, QStringLiteral("phone.fill"), QStringLiteral("Call"),
                              QStringLiteral("0:12"), false};
    // State and tiles are handed over separately, so both are replaced when the view goes on to
    // another activity.
    view.setState({IslandPhase::compact, {call}, std::nullopt, false, true, 190, 24, false, {}});
    view.setTiles({{QStringLiteral("End"), stop, IslandEarControl::callLeave}});
    image = view.grab().toImage();
    // The same spot beneath the symbol as for the pause button, so the colour read is the disc's.
    const QColor end = image.pixelColor((stop.center() + QPointF(0, 7)).toPoint());
    EXPECT_GT(end.red(), 180);
    EXPECT_LT(end.green(), 100);

    // Music plays its bars in the right ear; they move only on screen, while playing, with motion.
    const IslandActivity music{IslandActivityKind::nowPlaying, QStringLiteral("music.note"), QStringLiteral("Song"),
                               QString(), false};
    // With no tiles left, light found in the right ear comes from the bars and not from a button.
    view.setTiles({});
    view.setState({IslandPhase::compact, {music}, std::nullopt, false, false, 190, 24, false, {}});
    image = view.grab().toImage();
    EXPECT_TRUE(lightIn(image, QRectF(island.right() - 30, 4, 24, 20), 60)) << "the bars";
    EXPECT_FALSE(view.barsMove()) << "off screen";
    view.show();
    EXPECT_TRUE(view.barsMove());
    // Differs from the playing music in its paused flag alone, so nothing else can explain why the
    // bars stop.
    IslandActivity paused = music;
    paused.paused = true;
    view.setState({IslandPhase::compact, {paused}, std::nullopt, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.barsMove()) << "paused music rests";
    platform::AppearanceState still;
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    // The music has to play again before the check: with the paused state still in place the bars
    // would rest anyway, and reduced motion would not be tested.
    view.setState({IslandPhase::compact, {music}, std::nullopt, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.barsMove()) << "reduced motion";
    EXPECT_DOUBLE_EQ(view.arrivalScale(), 1) << "and no bounce";
    view.hide();
}

// The bars ask for the music's loudness only while they show, and take the loudness they are given.
TEST(IslandView, TheMusicIsMeteredOnlyWhileItsBarsShow) {
    const QRectF island(233, 0, 306, 27);
    const IslandActivity music{IslandActivityKind::nowPlaying, QStringLiteral("music.note"), QStringLiteral("Song"),
                               QString(), false};
    // Both live outside the inner block because the lambdas refer to them for as long as the view
    // exists, and the list is read once more after the view is gone.
    QList<bool> metering;
    int loudnessReads = 0;
    {
        IslandView view;
        IslandViewServices services;
        services.meterMusic = [&](bool shown) {
            // Drops repeats of the same value, so the list is a plain on and off history and it
            // does not matter how often the view reports the same thing.
            if (metering.isEmpty() || metering.last() != shown)
                metering << shown;
        };
        services.musicLoudness = [&]() -> std::optional<float> {
            ++loudnessReads;
            return 1.0f;
        };
        // The services go in before the first state, so the hooks are in place when the music
        // arrives.
        view.setServices(services);
        view.resize(760, 120);
        view.setShape(island, 12, std::nullopt);
        view.setState({IslandPhase::compact, {music}, std::nullopt, false, false, 190, 24, false, {}});
        // Asks for contains(true) and not for last(), because the list may still be empty: no call
        // at all and a call with false are both right here.
        EXPECT_FALSE(metering.contains(true)) << "off screen, nothing is measured";
        view.show();
        // last() needs a list that is not empty, so this relies on show() having called the hook.
        EXPECT_EQ(metering.last(), true);
        (void)view.grab();
        // The grab() above paints at once, without waiting for the event loop. The number of reads
        // is left open; there only has to be one.
        EXPECT_GT(loudnessReads, 0) << "the bars read the loudness as they draw";
        IslandActivity paused = music;
        paused.paused = true;
        view.setState({IslandPhase::compact, {paused}, std::nullopt, false, false, 190, 24, false, {}});
        EXPECT_EQ(metering.last(), false) << "paused music is not measured";
        // Playing again matters for the last check too: the meter is on when the block ends, so
        // the final false must come from the view's destruction.
        view.setState({IslandPhase::compact, {music}, std::nullopt, false, false, 190, 24, false, {}});
        EXPECT_EQ(metering.last(), true);
    }
    EXPECT_EQ(metering.last(), false) << "a view that goes stops its meter";
}

// Goes through the summary of what is dragged, the caption of a tile at rest and under the drag,
// and the height of the row that holds the tiles.
TEST(IslandDropView, SaysWhatIsDraggedAndWhatLettingGoOnEachTileDoes) {
    struct Row {
        IslandDragged dragged;
        const char* symbol;
        const char* text;
    };
    // A single thing is called by its name if it has one, else "File" or "Link". With more than
    // one the count wins over the name, so three things with the name "a.txt" read "3 files". The
    // first flag after the name chooses between file and link, for the symbol as well as the text.
    for (const Row& row : {Row{{1, QStringLiteral("beach.png"), true, true}, "doc.fill", "beach.png"},
                           Row{{1, std::nullopt, false, false}, "link", "Link"},
                           Row{{1, std::nullopt, true, false}, "doc.fill", "File"},
                           Row{{3, QStringLiteral("a.txt"), true, false}, "doc.fill", "3 files"},
                           Row{{2, std::nullopt, false, false}, "link", "2 links"}}) {
        const IslandDropView::Summary summary = IslandDropView::summary(row.dragged);
        EXPECT_EQ(summary.symbol, QLatin1String(row.symbol));
        EXPECT_EQ(summary.text, QLatin1String(row.text));
    }
    using T = IslandDropTarget;
    // Lit captions are not unique to a target: KDE Connect and mail share "Release to go", while
    // their idle captions differ.
    for (const auto& [target, idle, lit] : {std::tuple{T::shelf, "Keep for later", "Release to keep"},
                                            std::tuple{T::copy, "Paste anywhere", "Release to copy"},
                                            std::tuple{T::kdeConnect, "To your phone", "Release to go"},
                                            std::tuple{T::mail, "New email", "Release to go"}}) {
        const IslandDropView::Tile tile = IslandDropView::tile(target);
        EXPECT_EQ(IslandDropView::caption(tile, false), QLatin1String(idle));
        EXPECT_EQ(IslandDropView::caption(tile, true), QLatin1String(lit));
    }
    EXPECT_EQ(IslandDropView::rowHeight(0), 26) << "no tile: the padding alone";
    // 26 of padding and a tile of 104, the tile height that the drawing test further down uses as
    // well.
    EXPECT_EQ(IslandDropView::rowHeight(3), 130);
}

// Five tiles side by side on the island (560 wide, 26 in from each side, 8 apart): every title shows
// whole, on two lines where one is too narrow ("Remove Background"), never shortened, and every
// caption, idle or lit, on its one line.
TEST(IslandView, EveryDropTileTitleAndCaptionShowsWholeWithFiveTiles) {
    // 560 - 52 - 32 = 476, so each tile gets 95.2; the title and caption widths are derived from
    // that.
    const double tileWidth = (560 - 2 * 26 - 4 * 8) / 5.0;
    // The same metrics break the title and measure its lines below, so both agree on what fits.
    const QFontMetricsF metrics(IslandDropView::titleFont(QFont()));
    const double width = IslandDropView::titleWidth(tileWidth);
    for (const NotchDropTile tile : allNotchDropTiles) {
        const QString title = notchDropTileTitle(tile);
        const QStringList lines = IslandDropView::titleLines(title, metrics, width);
        SCOPED_TRACE(title.toStdString());
        // Joining the lines with a space has to give the title back exactly, so a dropped word or
        // an added ellipsis shows up here.
        EXPECT_EQ(lines.join(QLatin1Char(' ')), title) << "the title was shortened";
        EXPECT_LE(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width);
    }
    // Captions have a font and a usable width of their own, so the title's measurements say
    // nothing about them.
    const QFontMetricsF captions(IslandDropView::captionFont(QFont()));
    for (const NotchDropTileKind& kind : notchDropTileKinds) {
        const IslandDropView::Tile tile = IslandDropView::tile(kind.target);
        // The two captions of a tile differ in length, so a fit at rest does not prove one under
        // the drag.
        for (const bool lit : {false, true}) {
            const QString caption = IslandDropView::caption(tile, lit);
            EXPECT_LE(captions.horizontalAdvance(caption), IslandDropView::captionWidth(tileWidth))
                << caption.toStdString() << " is cut";
        }
    }
    // A single word too wide for any tile is the one thing shortened.
    const QStringList narrow = IslandDropView::titleLines(QStringLiteral("Extraordinarily"), metrics, 30);
    // There is no space to break at, so the word stays on one line and is cut there, ending in
    // U+2026, the ellipsis. The size is asserted because narrow[0] is read next.
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_TRUE(narrow[0].endsWith(QChar(0x2026)));
}

// The drop phase as the controller lays it out on a 1920-wide screen: the tile under the drag lights
// up with its full colour, the others keep their faint wells.
TEST(IslandView, TheDropViewDrawsTheOfferedTilesAndLightsTheOneUnderTheDrag) {
    // The island spans x 100 to 660, so the tiles start 26 in, at 126.
    const QRectF island(100, 0, 560, 154);
    const double top = 24 + IslandDropView::rowTop;
    // 52 is the padding of both sides and 16 the two gaps: 492 / 3 = 164 for each tile. They start
    // at 126, 298 and 470, and the last ends at 634, again 26 from the island's edge.
    const double width = (560 - 52 - 16) / 3.0;
    QList<IslandOutlineTile> tiles;
    const IslandDropTarget targets[] = {IslandDropTarget::shelf, IslandDropTarget::kdeConnect, IslandDropTarget::copy};
    for (int index = 0; index < 3; ++index)
        tiles.push_back({QString(), QRectF(126 + index * (width + 8), top, width, 104), targets[index]});
    struct Shot {
        const char* name;
        IslandDragged dragged;
    };
    // One drag for each kind of summary. The tiles stay the same, so the checks on the wells hold
    // for all three, and the name goes into the name of the saved picture.
    for (const Shot& shot : {Shot{"files", {2, QStringLiteral("report.pdf"), true, false}},
                             Shot{"images", {3, QStringLiteral("beach.png"), true, true}},
                             Shot{"link", {1, std::nullopt, false, false}}}) {
        IslandView view;
        view.resize(760, 200);
        view.setShape(island, 28, std::nullopt);
        view.setState({IslandPhase::drop, {}, std::nullopt, false, false, 190, 24, false, shot.dragged});
        view.setTiles(tiles);
        // The getter returns an optional index, so this checks that it is empty; index 0, the
        // Shelf tile, would count as set.
        EXPECT_FALSE(view.targetedDropTile());
        // Index 2 is the Copy tile, whose centre is at x 470 + 82 = 552.
        view.setDragPoint(tiles[2].rect.center());
        ASSERT_EQ(view.targetedDropTile(), 2);
        const QImage image = view.grab().toImage();
        const auto wellOf = [&](int index) {
            // 16 left of the tile's middle and 34 below its top: beside the symbol but still
            // inside its well, so the colour is the well's own.
            return image.pixelColor(QPoint(int(tiles[index].rect.center().x()) - 16, int(tiles[index].rect.top()) + 34));
        };
        EXPECT_GT(wellOf(2).green(), 150) << "the Copy tile's well is filled green";
        EXPECT_LT(wellOf(0).lightness(), 60) << "the Shelf tile's well stays faint";
        // Samples x 116 to 196 at the left end of the island; the next check takes x 550 to 644 at
        // the right end, with a lower limit for its text.
        EXPECT_TRUE(lightIn(image, QRectF(island.left() + 16, 4, 80, 16))) << "the summary left of the notch";
        EXPECT_TRUE(lightIn(image, QRectF(island.right() - 110, 4, 94, 16), 70)) << "\"Drop on a tile\"";
        testing::writeShot(view, QStringLiteral("island-drop-%1").arg(QLatin1String(shot.name)));
        // A drag that leaves takes its point away, and no tile may stay lit after that.
        view.setDragPoint(std::nullopt);
        EXPECT_FALSE(view.targetedDropTile());
    }
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Blurs a white square of 20 by 20 in the middle of a clear image of 40 by 40 and reads the alpha
// at points inside and outside the square.
TEST(IslandBlur, SpreadsTheContentIntoTransparencyAndLeavesItAloneAtRadiusZero) {
    QImage square(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the margin around the square has to be cleared
    // before drawing.
    square.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            square.setPixelColor(x, y, Qt::white);
    // Radius 0 has to give back an equal image, which includes its size: nothing is added around
    // it.
    EXPECT_EQ(IslandBlur::blurred(square, 0), square);
    const QImage soft = IslandBlur::blurred(square, 8);
    // Asserted because the points below are only valid in an image of 72 by 72.
    ASSERT_EQ(soft.size(), QSize(40 + 32, 40 + 32)) << "grown by twice the radius each side";
    // The result is shifted by 16, so this is the source point (8, 20): two pixels left of the
    // square's edge at x 10, on its middle row. Its alpha was 0 before the blur.
    const int outside = soft.pixelColor(16 + 8, 16 + 20).alpha();
    EXPECT_GT(outside, 10) << "the edge spreads out";
    EXPECT_LT(outside, 250);
    EXPECT_GT(soft.pixelColor(16 + 20, 16 + 20).alpha(), 150) << "the middle stays";
    EXPECT_EQ(soft.pixelColor(0, 0).alpha(), 0) << "no solid border: the far corner stays clear";
}

// A notice is recognised by its id, not its text: the same title under a new id comes in as new
// content, while a new title under the same id changes in place.
TEST(IslandView, NewContentComesInBlurredFromTheTopAndOnlyFadesWithReducedMotion) {
    IslandNotice notice;
    notice.title = QStringLiteral("Copied");
    IslandView view;
    view.resize(760, 200);
    view.setShape(QRectF(210, 0, 340, 70), 20, std::nullopt);
    view.setState({IslandPhase::notice, {}, notice, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.isTransitioning()) << "off screen nothing moves";
    view.show();
    IslandNotice next = notice;
    next.id = QUuid::createUuid();
    view.setState({IslandPhase::notice, {}, next, false, false, 190, 24, false, {}});
    ASSERT_TRUE(view.isTransitioning()) << "a new notice comes in";
    // Read right after the state change, before the event loop runs again, so the values are still
    // close to the start of the movement.
    const IslandBlur start = view.transitionBlur();
    EXPECT_GT(start.radius, 4);
    EXPECT_LT(start.scale, 1);
    EXPECT_DOUBLE_EQ(start.anchor.y(), 0) << "anchored at the top";
    (void)view.grab();
    EXPECT_TRUE(testing::waitUntil([&] { return !view.isTransitioning(); }, 3000)) << "waited for it to settle";
    EXPECT_TRUE(view.transitionBlur().isIdentity());
    // The id stays as it is; the transition before has settled, so one that runs now could only
    // come from this change.
    next.title = QStringLiteral("Copied 2");
    view.setState({IslandPhase::notice, {}, next, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.isTransitioning()) << "the same notice updated in place";

    platform::AppearanceState still;
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    // Another new id is needed, or the state would count as an update and nothing would come in.
    next.id = QUuid::createUuid();
    view.setState({IslandPhase::notice, {}, next, false, false, 190, 24, false, {}});
    ASSERT_TRUE(view.isTransitioning());
    // The transition still runs, but without blur or scale, so both can be compared exactly at
    // whatever moment they are read.
    EXPECT_DOUBLE_EQ(view.transitionBlur().radius, 0);
    EXPECT_DOUBLE_EQ(view.transitionBlur().scale, 1);
    view.hide();
}

// Follows one view through a bubble coming and going, the ears closing and a notice closing, then
// repeats bubble and closing with reduced motion. Each part waits for the one before to settle,
// because what is still leaving would mix with the next check.
TEST(IslandView, WhatGoesOutShrinksOrFadesAndTheBubbleSlidesFromBehindTheIsland) {
    const QRectF island(241, 0, 278, 24);
    // The island ends at x 241 + 278 = 519 and the bubble starts at 525, so the gap is 6. Its own
    // width of 32 and that gap make 38, which is why it starts more than 30 to the left.
    const QRectF bubble(525, 0, 32, 24);
    IslandActivity recording{IslandActivityKind::recording, QStringLiteral("record.circle"), QStringLiteral("Recording"),
                             QStringLiteral("0:42"), false};
    IslandActivity awake{IslandActivityKind::awake, QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Keep Awake"),
                         QStringLiteral("1h"), false};
    IslandView view;
    view.resize(760, 200);
    view.setShape(island, 12, std::nullopt);
    view.setState({IslandPhase::compact, {recording}, std::nullopt, false, false, 190, 24, false, {}});
    view.show();

    // A second activity: the bubble starts small, behind the island, and grows out to its place.
    view.setState({IslandPhase::compact, {recording, awake}, std::nullopt, false, false, 190, 24, false, {}});
    // The second activity comes with the state and the bubble's place with the shape, so the look
    // is read after both calls.
    view.setShape(island, 12, bubble);
    const IslandView::BubbleLook coming = view.bubbleLook();
    EXPECT_LT(coming.scale, 0.5);
    EXPECT_LT(coming.offset, -30) << "its own width and the gap to the left";
    EXPECT_LT(coming.opacity, 0.2);
    (void)view.grab();
    // A default BubbleLook stands for the bubble at rest in its place.
    EXPECT_TRUE(testing::waitUntil([&] { return view.bubbleLook() == IslandView::BubbleLook{}; }, 3000))
        << "waited for the bubble to settle";

    // It goes: still drawn a while, shrinking back towards the island.
    view.setState({IslandPhase::compact, {recording}, std::nullopt, false, false, 190, 24, false, {}});
    view.setShape(island, 12, std::nullopt);
    ASSERT_TRUE(view.leavingBubbleLook());
    // An empty look ends the wait too: on a busy machine the bubble may already be gone when the
    // condition is next tried.
    EXPECT_TRUE(testing::waitUntil([&] {
        const auto look = view.leavingBubbleLook();
        return !look || (look->scale < 0.9 && look->offset < 0);
    }, 3000)) << "waited for it to shrink";
    EXPECT_TRUE(testing::waitUntil([&] { return !view.leavingBubbleLook(); }, 3000)) << "waited for it to go";

    // The island closes: the ears shrink out and fade; a notice going only fades.
    view.setState({IslandPhase::closed, {}, std::nullopt, false, false, 190, 24, false, {}});
    ASSERT_TRUE(view.isLeaving());
    (void)view.grab();
    // As with the bubble, being gone already counts, so a slow run does not fail by missing the
    // middle of the movement.
    EXPECT_TRUE(testing::waitUntil([&] { return !view.isLeaving() || view.leavingScale() < 0.95; }, 3000));
    EXPECT_TRUE(testing::waitUntil([&] { return !view.isLeaving(); }, 3000)) << "waited for the ears to go";
    IslandNotice notice;
    notice.title = QStringLiteral("Copied");
    view.setShape(QRectF(210, 0, 340, 70), 20, std::nullopt);
    // The notice is shown and closed without a pause. What leaves is then the notice, whose scale
    // stays exactly 1 for the whole way out.
    view.setState({IslandPhase::notice, {}, notice, false, false, 190, 24, false, {}});
    view.setState({IslandPhase::closed, {}, std::nullopt, false, false, 190, 24, false, {}});
    ASSERT_TRUE(view.isLeaving());
    EXPECT_DOUBLE_EQ(view.leavingScale(), 1);
    EXPECT_TRUE(testing::waitUntil([&] { return !view.isLeaving(); }, 3000));

    // With reduced motion everything only fades.
    platform::AppearanceState still;
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    view.setShape(island, 12, bubble);
    view.setState({IslandPhase::compact, {recording, awake}, std::nullopt, false, false, 190, 24, false, {}});
    // The bubble has its full size and place from the first moment, so exact values can be
    // compared without waiting.
    EXPECT_DOUBLE_EQ(view.bubbleLook().scale, 1);
    EXPECT_DOUBLE_EQ(view.bubbleLook().offset, 0);
    view.setState({IslandPhase::closed, {}, std::nullopt, false, false, 190, 24, false, {}});
    ASSERT_TRUE(view.isLeaving());
    EXPECT_DOUBLE_EQ(view.leavingScale(), 1);
    // Closing sends off the ears and the bubble together. Asserted because the look is
    // dereferenced next.
    ASSERT_TRUE(view.leavingBubbleLook());
    EXPECT_DOUBLE_EQ(view.leavingBubbleLook()->scale, 1);
    view.hide();
}

} // namespace
} // namespace talvorn
