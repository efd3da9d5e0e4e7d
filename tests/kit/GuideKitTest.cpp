/*
 * Exercises the guide cards for steps and tips and the clickable idea card. Each test builds a
 * card, places it in a host of a chosen width, renders it in both appearances where a picture is
 * wanted, and then reads positions, accessible texts and text fitting from the live widgets. The
 * widths are picked around the points where columns change. The idea test also drives the hover
 * state and the click, with and without reduced motion.
 */
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/V3Tips.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

QList<V3Step> threeSteps() {
    return {{"hand.raised", "Choose", "Pick what should stay awake."},
            {"clock", "Set a time", "Sessions end by themselves."},
            {"checkmark.circle", "Done", "The menu bar shows what runs."}};
}

QList<QWidget*> cells(V3Card* card) {
    // Relies on the grid being the first item of the card's content layout and having a layout of
    // its own. The cells come back in insertion order, so index 0 is the first step or tip.
    QWidget* grid = card->contentLayout()->itemAt(0)->widget();
    QList<QWidget*> result;
    for (int i = 0; i < grid->layout()->count(); ++i)
        result << grid->layout()->itemAt(i)->widget();
    return result;
}

} // namespace

TEST(V3StepsTest, ThreeStepsShareARowWhenThereIsRoomAndBalanceOtherwise) {
    V3Card* wide = V3Steps::make(threeSteps(), V3Palette::orange());
    // 534 is the smallest grid width that still holds three columns; the added 2 * 16 + 48 makes
    // up for the insets between the host's edge and the grid.
    auto wideHost = shotHost(wide, 534 + 2 * 16 + 48);
    shootBothAppearances(*wideHost, "steps");
    const QList<QWidget*> row = cells(wide);
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0]->y(), row[2]->y());
    EXPECT_EQ(row[0]->objectName(), "Choose");
    EXPECT_EQ(row[1]->accessibleName(), "Set a time, Sessions end by themselves.");
    EXPECT_EQ(static_cast<EqualGrid*>(row[0]->parentWidget()->layout())->maxColumns(), 3);

    V3Card* narrow = V3Steps::make(threeSteps(), V3Palette::orange());
    // One point less than above, so three columns no longer fit and the last step has to move to a
    // lower row.
    auto narrowHost = shotHost(narrow, 533 + 2 * 16 + 48);
    narrowHost->show();
    const QList<QWidget*> stacked = cells(narrow);
    EXPECT_LT(stacked[0]->y(), stacked[2]->y());
}

// The index passed in starts at 0 while the badge shows index + 1, so index 9 has to give two
// digits.
TEST(V3StepsTest, BadgesCountFromOne) {
    EXPECT_EQ(V3Steps::badgeText(0), "1");
    EXPECT_EQ(V3Steps::badgeText(9), "10");
    V3Card* single = V3Steps::make({{"star", "Only", "One step."}}, V3Palette::blue());
    EXPECT_EQ(cells(single).size(), 1);
    // This card was never put into a host, so the test deletes it itself.
    delete single;
}

TEST(V3TipsTest, TwoColumnsAtMostAndALongTipWrapsUnderItsIcon) {
    const QList<V3Tips::Tip> tips = {
        {"keyboard", "Press the shortcut twice to end every session at once, wherever you are."},
        {"bolt.fill", "Rules start sessions by themselves."},
        {"display",
         "An external display can keep the computer awake while it is connected, even with the lid "
         "closed and the power adapter plugged in."},
    };
    V3Card* card = V3Tips::make(tips, V3Palette::blue());
    // Wide enough that only the column limit keeps the third tip out of the first row.
    auto host = shotHost(card, 800);
    shootBothAppearances(*host, "tips");
    const QList<QWidget*> tipCells = cells(card);
    ASSERT_EQ(tipCells.size(), 3);
    EXPECT_EQ(tipCells[0]->y(), tipCells[1]->y());
    EXPECT_GT(tipCells[2]->y(), tipCells[0]->y()) << "never a third column";
    const auto* text = tipCells[2]->findChild<KitText*>();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isTruncated());
    // The height must be exactly what the wrapped text needs at its final width: less would cut
    // lines, more would leave a gap.
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
}

TEST(V3IdeaTest, HoverFadesInTheBorderAndFillsThePillAndAClickRunsTheAction) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    auto* idea =
        new V3Idea("moon.zzz", "Awake while downloading", "Keeps the computer awake until downloads finish.",
                   V3Palette::accent(), "Add rule");
    // The longer description makes this card the taller one, so equal heights below show that the
    // short card stretches to fill the row.
    auto* tall = new V3Idea("display", "External display",
                            "Stay awake while an external display is connected, with "
                            "the lid closed and the adapter plugged in, for as long "
                            "as you like.",
                            V3Palette::orange(), "Add");
    layout->addWidget(idea, 0, 0);
    layout->addWidget(tall, 0, 1);
    auto host = shotHost(grid, 520);
    host->show();
    EXPECT_EQ(idea->height(), tall->height()) << "fills the height of its row";
    EXPECT_EQ(idea->accessibleName(),
              "Awake while downloading, Keeps the computer awake until downloads finish.");
    EXPECT_EQ(idea->accessibleDescription(), "Add rule");
    EXPECT_EQ(idea->titleView()->maxLines(), 1);
    // Padding, the 34-point icon row, then 8 points.
    EXPECT_EQ(idea->titleView()->geometry().top(), 12 + 34 + 8);

    // Sets a known appearance before the hover is timed, because the animated fade depends on it.
    KitEnvironment::setAppearance(host.get(), lightAppearance());
    idea->setHovering(true);
    // The progress changes over time, so the test keeps the event loop running until it reaches
    // the end value, for at most a second.
    EXPECT_TRUE(QTest::qWaitFor([idea] { return idea->hoverProgress() == 1.0; }, 1000));
    shootBothAppearances(*host, "idea");
    idea->setHovering(false);
    // The fade has to be back at 0 before the reduced motion check, or a progress of 1.0 there
    // would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([idea] { return idea->hoverProgress() == 0.0; }, 1000));

    platform::AppearanceState still = lightAppearance();
    still.reduceMotion = true;
    KitEnvironment::setAppearance(host.get(), still);
    idea->setHovering(true);
    // Read straight after the call, without running the event loop, so the value must have jumped
    // within setHovering.
    EXPECT_EQ(idea->hoverProgress(), 1.0) << "no animation with reduce motion";

    QSignalSpy clicks(idea, &QAbstractButton::clicked);
    QTest::mouseClick(idea, Qt::LeftButton, {}, idea->titleView()->geometry().center());
    EXPECT_EQ(clicks.size(), 1);
}
