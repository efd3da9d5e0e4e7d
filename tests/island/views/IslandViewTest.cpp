/*
 * Exercises the island's outline and the view that paints it, mostly by rendering the view to an
 * image and sampling pixels, and by reading back the layout and state it reports. A view test sets
 * a size, passes the island's rectangle through setShape and its content through setState, then
 * grabs the image; clicks and running animations also need the view shown first. Rectangles are in
 * the view's own coordinates, so the same one serves for layout checks and for picking pixels.
 * Inside the loops the view is built afresh, so one case leaves nothing behind for the next.
 */
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandShape.h"
#include "TALVORN/island/views/IslandView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(IslandShape, FlaresIntoTheTopEdgeRoundsTheBottomAndDrawsNothingTooSmall) {
    // The fields are the bottom radius, then the shoulder, so this is a radius of 12 and a
    // shoulder of 6. A rectangle only 1 wide or 1 high yields an empty path.
    const IslandShape shape{12, 6};
    EXPECT_TRUE(shape.path(QRectF(0, 0, 1, 30)).isEmpty());
    EXPECT_TRUE(shape.path(QRectF(0, 0, 200, 1)).isEmpty());
    const QPainterPath path = shape.path(QRectF(10, 0, 200, 32));
    EXPECT_EQ(path.boundingRect(), QRectF(10, 0, 200, 32));
    // The top corners reach the edge's full width; the sides stand in by the shoulder below them.
    EXPECT_TRUE(path.contains(QPointF(12, 0.1)));
    // The left side stands at 10 + 6 = 16 here, so x 12 is outside and x 17 inside, though x 12
    // was inside at the top edge.
    EXPECT_FALSE(path.contains(QPointF(12, 20)));
    EXPECT_TRUE(path.contains(QPointF(17, 20)));
    // The bottom corners are rounded off.
    EXPECT_FALSE(path.contains(QPointF(16.5, 31.5)));
    // For a circular corner of radius 12 the centre would be (28, 20), and (16.5, 31.5) lies about
    // 16.3 from it, so outside. The middle of the bottom edge is clear of both corners.
    EXPECT_TRUE(path.contains(QPointF(110, 31.5)));
}

TEST(IslandShape, TakesLessShoulderAndRadiusInASmallRectangleAndMovesBothTogether) {
    struct Row {
        QRectF rect;
        IslandShape shape;
        double shoulder;
        double radius;
    };
    // In the first row the height binds: the shoulder keeps its 10 and the radius drops from 28 to
    // 32 - 10 = 22. In the second the width binds: two shoulders and two radii share 30, so both
    // come down to 7.5. In the last two rows a value of 0 stays 0 and the other is kept in full.
    for (const Row& row : {Row{QRectF(0, 0, 200, 32), {28, 10}, 10, 22}, Row{QRectF(0, 0, 30, 100), {28, 10}, 7.5, 7.5},
                           Row{QRectF(0, 0, 200, 32), {0, 10}, 10, 0}, Row{QRectF(0, 0, 200, 32), {12, 0}, 0, 12}}) {
        EXPECT_DOUBLE_EQ(row.shape.shoulderIn(row.rect), row.shoulder);
        EXPECT_DOUBLE_EQ(row.shape.radiusIn(row.rect), row.radius);
    }
    // A shoulder of 0 is a plain rectangle down to its rounded bottom.
    const QPainterPath plain = IslandShape{12, 0}.path(QRectF(0, 0, 200, 32));
    EXPECT_TRUE(plain.contains(QPointF(0.5, 10)));
    EXPECT_FALSE(plain.contains(QPointF(1, 31.5)));
    // Both fields move linearly: halfway from 9 to 28 is 18.5, and halfway from 6 to 10 is 8. At 1
    // the whole shape must equal the target.
    const IslandShape halfway = IslandShape::between({9, 6}, {28, 10}, 0.5);
    EXPECT_DOUBLE_EQ(halfway.bottomRadius, 18.5);
    EXPECT_DOUBLE_EQ(halfway.shoulder, 8);
    EXPECT_EQ(IslandShape::between({9, 6}, {28, 10}, 1), (IslandShape{28, 10}));
}

// The bare island at each phase's size, as the controller gives it for a 1920-wide screen.
TEST(IslandView, FillsTheShapeBlackAtEachPhasesSize) {
    struct Phase {
        const char* name;
        QRectF island;
        double radius;
        std::optional<QRectF> bubble;
    };
    // The islands are centred on x 380, the middle of the 760-wide view; compact, for instance,
    // runs from 241 to 519. Its bubble starts at 525, leaving a gap of 6.
    const Phase phases[] = {
        {"compact", QRectF(241, 0, 278, 24), 12, QRectF(525, 0, 32, 24)},
        {"notice", QRectF(210, 0, 340, 70), 20, std::nullopt},
        {"open", QRectF(80, 0, 600, 204), 28, std::nullopt},
        {"drop", QRectF(100, 0, 560, 156), 28, std::nullopt},
    };
    for (const Phase& phase : phases) {
        IslandView view;
        view.resize(760, 440);
        view.setShape(phase.island, phase.radius, phase.bubble);
        const QImage image = view.grab().toImage();
        const QPoint inside = phase.island.center().toPoint();
        EXPECT_EQ(image.pixelColor(inside), QColor(Qt::black)) << phase.name;
        // Alpha is what tells background from island here: a clear pixel and a black one can share
        // the same red, green and blue.
        EXPECT_EQ(image.pixelColor(QPoint(5, 430)).alpha(), 0) << phase.name;
        EXPECT_EQ(image.pixelColor((phase.island.bottomLeft() + QPointF(1, -1)).toPoint()).alpha(), 0)
            << phase.name << ": the bottom corner is rounded";
        if (phase.bubble) {
            EXPECT_EQ(image.pixelColor(phase.bubble->center().toPoint()), QColor(Qt::black)) << phase.name;
        }
        EXPECT_TRUE(view.drawnRegion().contains(inside));
        testing::writeShot(view, QStringLiteral("island-shape-%1").arg(QLatin1String(phase.name)));
    }
}


// Whether any pixel in `area` is lighter than the island's black, so something is drawn there.
bool drawsIn(const QImage& image, const QRectF& area) {
    // toAlignedRect grows a fractional area outward to whole pixels, and the intersection keeps
    // pixelColor inside the image. An area wholly outside leaves an empty rectangle, the loops do
    // not run and the answer is false, so a test that expects nothing drawn must pass an area
    // within the image. Areas come in view coordinates, which match image pixels at a device pixel
    // ratio of 1.
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // Lightness runs from 0 to 255, so near-black values up to 60 still count as nothing
            // drawn.
            if (image.pixelColor(x, y).lightness() > 60)
                return true;
        }
    }
    return false;
}

// Detail, short text, level, incoming call and the reading flag keep their defaults; a test sets
// those its case needs, and they decide which parts the layout has.
IslandNotice notice(IslandNoticeKind kind, const QString& symbol, const QString& title) {
    IslandNotice made;
    made.kind = kind;
    made.symbol = symbol;
    made.title = title;
    return made;
}

struct NoticeCase {
    const char* shot;
    IslandNotice notice;
};

TEST(IslandView, DrawsEveryNoticeBelowTheNotchWithItsTrailingPart) {
    IslandNotice level = notice(IslandNoticeKind::level, QStringLiteral("speaker.wave.2"), QStringLiteral("Volume"));
    level.level = 0.5;
    IslandNotice call = notice(IslandNoticeKind::message, QStringLiteral("phone.fill"), QStringLiteral("Ada Lovelace"));
    call.detail = QStringLiteral("Incoming call");
    call.incomingCall = IncomingCall{QStringLiteral("1"), QStringLiteral("org.gnome.Calls"), QStringLiteral("Ada"),
                                     QStringLiteral("Calls")};
    IslandNotice download = notice(IslandNoticeKind::file, QStringLiteral("arrow.down.circle"), QStringLiteral("report.pdf"));
    download.detail = QStringLiteral("Downloaded");
    download.shortText = QStringLiteral("2.4 MB");
    IslandNotice reading = notice(IslandNoticeKind::activity, QStringLiteral("text.viewfinder"), QStringLiteral("Reading text"));
    reading.readingText = true;
    // With a level, a reading shows a progress bar beside its Cancel; without one it would show a
    // spinner there.
    reading.level = 0.25;
    const NoticeCase cases[] = {{"level", level}, {"call", call}, {"download", download}, {"reading", reading}};
    for (const NoticeCase& each : cases) {
        // A ringing call's island stands taller by the strip its buttons take.
        const QRectF island(210, 0, 340, each.notice.incomingCall ? 70 + IslandView::callStrip : 70);
        IslandView view;
        view.resize(760, 440);
        view.setShape(island, 20, std::nullopt);
        // The state is filled by position: phase, activities, notice, glass chosen, buttons
        // showing in the ear, notch width 190, notch height 24, call busy, and a last field left
        // at its default. A field inserted in the middle would shift these values in this file's
        // setState calls.
        view.setState({IslandPhase::notice, {}, each.notice, false, false, 190, 24, false, {}});
        const std::optional<IslandView::NoticeLayout> layout = view.noticeLayout();
        // The layout is an optional, and the checks below dereference it, so a missing one must
        // end the test here.
        ASSERT_TRUE(layout) << each.shot;
        EXPECT_GE(layout->icon.top(), 24) << each.shot << ": the notch stays clear";
        EXPECT_TRUE(island.contains(layout->icon) && island.contains(layout->title)) << each.shot;
        EXPECT_EQ(layout->detail.has_value(), each.notice.detail.has_value()) << each.shot;
        const QImage image = view.grab().toImage();
        EXPECT_TRUE(drawsIn(image, layout->title)) << each.shot;
        // The notch spans 380 - 95 to 380 + 95 and is 24 high; this samples its middle, x 320 to
        // 440 and y 2 to 20.
        EXPECT_FALSE(drawsIn(image, QRectF(island.center().x() - 60, 2, 120, 18))) << each.shot << ": nothing under the notch";
        const bool bar = each.notice.level.has_value();
        // This holds for the reading case because it has a level. A reading without one also has a
        // trailing part, for its spinner, so adding such a case here would need a wider condition.
        EXPECT_EQ(layout->trailing.has_value(), bar || each.notice.shortText.has_value()) << each.shot;
        EXPECT_EQ(layout->answer.has_value() && layout->decline.has_value(), each.notice.incomingCall.has_value())
            << each.shot;
        // The view has not been shown, so isVisible would be false for its children whatever the
        // notice; isVisibleTo asks whether the button would appear if the view did.
        EXPECT_EQ(view.answerButton().isVisibleTo(&view), each.notice.incomingCall.has_value()) << each.shot;
        EXPECT_EQ(view.cancelButton().isVisibleTo(&view), each.notice.readingText) << each.shot;
        if (layout->answer) {
            // Side by side under the row, inside the island, clear of the text and of its rounded bottom.
            EXPECT_TRUE(island.adjusted(0, 0, 0, -8).contains(layout->answer->united(*layout->decline))) << each.shot;
            EXPECT_GE(layout->answer->top(), layout->icon.bottom());
            EXPECT_GE(layout->answer->width(), 96);
            // The pair is centred as a unit: a gap of 12 between the buttons, and the midpoint of
            // their outer edges on the island's centre at x 380. The 0.5 tolerance allows for
            // rounding to pixels.
            EXPECT_NEAR(layout->decline->left() - layout->answer->right(), 12, 0.5);
            EXPECT_NEAR((layout->answer->left() + layout->decline->right()) / 2, island.center().x(), 0.5);
            EXPECT_EQ(view.answerButton().geometry(), layout->answer->toAlignedRect());
            const QImage image = view.grab().toImage();
            // Samples 6 in from the button's outer edge and 12 down. Comparing channels rather
            // than exact colours lets the shade change while the hue still has to lead.
            const QColor answer = image.pixelColor(layout->answer->topLeft().toPoint() + QPoint(6, 12));
            const QColor decline = image.pixelColor(layout->decline->topRight().toPoint() + QPoint(-6, 12));
            EXPECT_GT(answer.green(), answer.red()) << "Answer is green";
            EXPECT_GT(decline.red(), decline.green()) << "Decline is red";
        }
        if (layout->cancel) {
            EXPECT_TRUE(island.contains(*layout->cancel)) << each.shot;
            EXPECT_GE(layout->cancel->left(), layout->trailing->right()) << "Cancel follows the progress";
            EXPECT_DOUBLE_EQ(layout->trailing->width(), IslandView::readingBarWidth);
            EXPECT_GE(layout->trailing->left(), layout->title.right());
        }
        if (bar && !each.notice.readingText) {
            EXPECT_DOUBLE_EQ(layout->trailing->width(), IslandView::levelBarWidth);
        }
        if (bar) {
            // Filled up to the level, the track after it.
            const QRectF track = *layout->trailing;
            // The fill ends at the level's share of the track: at 0.5 the edge is the middle, at
            // 0.25 a quarter along. Sampling 6 to either side avoids the blended edge, and needs a
            // track wider than 24 for the 0.25 case to stay inside it.
            const double edge = track.left() + track.width() * *each.notice.level;
            EXPECT_GT(image.pixelColor(QPointF(edge - 6, track.center().y()).toPoint()).lightness(), 120) << each.shot;
            EXPECT_LT(image.pixelColor(QPointF(edge + 6, track.center().y()).toPoint()).lightness(), 80) << each.shot;
        }
        testing::writeShot(view, QStringLiteral("island-notice-%1").arg(QLatin1String(each.shot)));
    }
    EXPECT_EQ(IslandView::noticeTint(call).green() > IslandView::noticeTint(call).red(), true) << "a call is green";
}

// Each of the notice's buttons, clicked, reaches its own action once; the call's wait while an answer or
// decline is under way, and none stays once its notice is gone.
TEST(IslandView, TheNoticesButtonsReachTheirActionOnceAndTheCallsWaitWhileBusy) {
    IslandNotice call = notice(IslandNoticeKind::message, QStringLiteral("phone.fill"), QStringLiteral("Ada"));
    call.incomingCall = IncomingCall{QStringLiteral("1"), QStringLiteral("org.gnome.Calls"), QStringLiteral("Ada"),
                                     QStringLiteral("Calls")};
    IslandNotice reading = notice(IslandNoticeKind::capture, QStringLiteral("text.viewfinder"), QStringLiteral("Reading text…"));
    reading.readingText = true;
    struct Case {
        const char* what;
        IslandNotice notice;
        // Points to the view's accessor rather than to a button, because the view does not exist
        // until the loop builds it.
        IslandButton& (IslandView::*button)() const;
        const char* expected;
    };
    const Case cases[] = {{"answer", call, &IslandView::answerButton, "answer"},
                          {"decline", call, &IslandView::declineButton, "decline"},
                          {"cancel", reading, &IslandView::cancelButton, "cancel"}};
    for (const Case& each : cases) {
        IslandView view;
        QStringList done;
        // One callback serves both call buttons and tells them apart by its argument; Cancel has
        // its own. Both append to the same list, so a wrong or doubled action shows up in the
        // comparison.
        view.setNoticeActions({[&](IncomingCallAction action) {
                                   done.push_back(action == IncomingCallAction::answer ? QStringLiteral("answer")
                                                                                       : QStringLiteral("decline"));
                               },
                               [&] { done.push_back(QStringLiteral("cancel")); }});
        view.resize(760, 440);
        view.setShape(QRectF(210, 0, 340, each.notice.incomingCall ? 114 : 70), 20, std::nullopt);
        view.setState({IslandPhase::notice, {}, each.notice, false, false, 190, 24, false, {}});
        view.show();
        // The same reference is used through the three states below, so setState has to keep the
        // button object and change only its visibility and enabled state.
        IslandButton& button = (view.*each.button)();
        ASSERT_TRUE(button.isVisible()) << each.what;
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        EXPECT_EQ(done, QStringList{QLatin1String(each.expected)}) << each.what;

        // Same notice with the busy field now true. A disabled button ignores the click, so the
        // call cases stay at 1 entry while Cancel adds a second.
        view.setState({IslandPhase::notice, {}, each.notice, false, false, 190, 24, true, {}});
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        // Only the call's buttons wait for an answer or decline; Cancel stays pressable.
        EXPECT_EQ(done.size(), each.notice.incomingCall ? 1 : 2) << each.what << ": a press while busy";
        EXPECT_EQ(button.isEnabled(), !each.notice.incomingCall) << each.what;
        if (each.notice.incomingCall) {
            EXPECT_FALSE(view.answerButton().isEnabled() || view.declineButton().isEnabled()) << "both wait";
            testing::writeShot(view, QStringLiteral("island-notice-call-busy"));
        }

        view.setState({IslandPhase::compact, {}, std::nullopt, false, false, 190, 24, false, {}});
        EXPECT_FALSE(button.isVisible()) << each.what << ": gone with its notice";
    }
}

// A reading that tells no progress turns a spinner beside its Cancel while on screen; one with progress
// shows its bar instead.
TEST(IslandView, AReadingWithoutProgressSpinsAndOneWithProgressShowsItsBar) {
    IslandNotice reading = notice(IslandNoticeKind::capture, QStringLiteral("text.viewfinder"), QStringLiteral("Reading text…"));
    reading.readingText = true;
    IslandView view;
    view.resize(760, 440);
    view.setShape(QRectF(210, 0, 340, 70), 20, std::nullopt);
    view.setState({IslandPhase::notice, {}, reading, false, false, 190, 24, false, {}});
    // The state already asks for a spinner, but the animation waits until the view is visible.
    EXPECT_FALSE(view.isSpinning()) << "nothing turns off screen";
    view.show();
    EXPECT_TRUE(view.isSpinning());
    const QRectF trailing = *view.noticeLayout()->trailing;
    const QImage image = view.grab().toImage();
    // The spinner fills the last 14 pixels of the trailing part. The next check leaves out the
    // last 20, a margin of 6 beside it, so the spinner cannot be mistaken for a bar.
    EXPECT_TRUE(drawsIn(image, QRectF(trailing.right() - 14, trailing.center().y() - 7, 14, 14))) << "the spinner";
    EXPECT_FALSE(drawsIn(image, QRectF(trailing.left(), trailing.top(), trailing.width() - 20, trailing.height())))
        << "no bar without progress";
    testing::writeShot(view, QStringLiteral("island-notice-reading-spinner"));
    reading.level = 0.4;
    view.setState({IslandPhase::notice, {}, reading, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.isSpinning());
    view.setState({IslandPhase::compact, {}, std::nullopt, false, false, 190, 24, false, {}});
    EXPECT_FALSE(view.isSpinning());
}

TEST(IslandView, CompactEarsShowThePrimaryActivityAndTheBubbleTheSecond) {
    const QRectF island(241, 0, 278, 24);
    const QRectF bubble(525, 0, 32, 24);
    IslandActivity recording{IslandActivityKind::recording, QStringLiteral("record.circle"), QStringLiteral("Recording"),
                             QStringLiteral("0:42"), false};
    IslandActivity awake{IslandActivityKind::awake, QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Keep Awake"),
                         QStringLiteral("1h"), false};
    IslandView view;
    view.resize(760, 440);
    view.setShape(island, 12, bubble);
    view.setState({IslandPhase::compact, {recording, awake}, std::nullopt, false, false, 190, 24, false, {}});
    QImage image = view.grab().toImage();
    // The notch takes 190 of the 278, leaving 44 for either ear. The dot is sampled at the left
    // ear's centre, x 241 + 22 = 263, and half the height of 24.
    const double ear = (island.width() - 190) / 2;
    const QColor dot = image.pixelColor(QPoint(int(island.left() + ear / 2), 12));
    EXPECT_GT(dot.red(), 180) << "the recording dot is red";
    EXPECT_LT(dot.green(), 110);
    EXPECT_TRUE(drawsIn(image, QRectF(island.right() - ear, 0, ear, 24))) << "the short text";
    // Starts 10 inside the notch's left edge and stops 10 before its right one, x 295 to 465, so
    // marks at the ears' inner edges do not count.
    EXPECT_FALSE(drawsIn(image, QRectF(island.left() + ear + 10, 0, 170, 24))) << "nothing under the notch";
    EXPECT_TRUE(drawsIn(image, bubble.adjusted(8, 4, -8, -4))) << "the second activity's symbol";
    testing::writeShot(view, QStringLiteral("island-compact"));
    testing::writeShot(view, QStringLiteral("island-bubble"));
    EXPECT_FALSE(view.isPulsing()) << "nothing pulses off screen";

    // On screen the dot pulses between bright and dim, unless motion is reduced.
    view.show();
    EXPECT_TRUE(view.isPulsing());
    double dimmest = 1;
    // The opacity swings with time, so it is polled until a reading falls below 0.6; the lowest
    // value seen is kept.
    ASSERT_TRUE(testing::waitUntil([&] {
        dimmest = std::min(dimmest, view.recordingDotOpacity());
        return dimmest < 0.6;
    }, 3000)) << "waited for the dot to dim";
    platform::AppearanceState still;
    still.reduceMotion = true;
    KitEnvironment::setAppearance(&view, still);
    // Hiding and showing again makes the view appear afresh under reduced motion, where the dot
    // must rest at full opacity instead of stopping partway through a pulse.
    view.hide();
    view.show();
    EXPECT_FALSE(view.isPulsing());
    EXPECT_DOUBLE_EQ(view.recordingDotOpacity(), 1);
    view.hide();

    // With its buttons showing, the right ear leaves the short text to them.
    view.setState({IslandPhase::compact, {recording}, std::nullopt, false, true, 190, 24, false, {}});
    // With one activity left there is no second for a bubble, so the shape drops it too.
    view.setShape(island, 12, std::nullopt);
    image = view.grab().toImage();
    EXPECT_FALSE(drawsIn(image, QRectF(island.right() - ear, 0, ear, 24)));
}

TEST(IslandView, GlassIsTranslucentOnlyWhenOpenWithACompositorAndChosen) {
    const QRectF island(80, 0, 600, 204);
    struct Case {
        IslandPhase phase;
        bool glass;
        bool compositing;
        bool expected;
    };
    // The first row meets the three conditions; the next three each take one away: the compositor,
    // the choice, the open phase. Drop counts as open for this purpose, a notice does not.
    for (const Case& each : {Case{IslandPhase::open, true, true, true}, Case{IslandPhase::open, true, false, false},
                             Case{IslandPhase::open, false, true, false}, Case{IslandPhase::notice, true, true, false},
                             Case{IslandPhase::drop, true, true, true}}) {
        IslandView view;
        view.resize(760, 440);
        view.setShape(island, 28, std::nullopt);
        view.setCompositing(each.compositing);
        view.setState({each.phase, {}, std::nullopt, each.glass, false, 190, 24, false, {}});
        EXPECT_EQ(view.usesGlass(), each.expected);
        // usesGlass is what the view reports; the alpha at the island's centre confirms that the
        // painting follows it, with 255 meaning opaque.
        const int alpha = view.grab().toImage().pixelColor(island.center().toPoint()).alpha();
        EXPECT_EQ(alpha < 255, each.expected) << alpha;
    }
}

} // namespace
} // namespace talvorn
