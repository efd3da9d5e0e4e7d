/*
 * Checks option rows, option groups and switch tiles by laying them out at fixed widths, working
 * their inner switches and measuring the result. Heights here depend on wrapped text, so a test
 * first gives the widget a width and its matching height, or lets a layout do so, and shows it
 * before it measures. The inner KitSwitch is found as a child and clicked directly, and the state
 * is then read from the row or tile around it. A shared template at the end holds the different
 * switched items to one behaviour for state, setter and signal.
 */
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitSurface.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;

TEST(V3OptionRowTest, ARowWithoutHintIsItsTallerPartPlusPadding) {
    // The factory returns a row on the heap that gets no parent in this test, which is why the
    // test deletes it at the end.
    auto* row = V3OptionRow::withSwitch("Start at login", std::nullopt, true);
    // The height follows from the width, so the row gets exactly the height it asks for at 400
    // points.
    row->resize(400, row->heightForWidth(400));
    row->show();
    auto* toggle = row->findChild<KitSwitch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(toggle->accessibleName(), "Start at login");
    EXPECT_EQ(row->hintText(), nullptr);
    const int tallest = std::max(row->titleText()->height(), toggle->sizeHint().height());
    // The 20 is the padding above and below together. Only the taller of title and switch counts:
    // parts of 16 and 22 points would give a row of 42.
    EXPECT_EQ(row->height(), tallest + 20);
    delete row;
}

TEST(V3OptionRowTest, LongTextsWrapAndTheControlKeepsItsDistanceAndCentre) {
    const QString hint = QString("Explains what the setting does in more words than fit. ").repeated(4);
    auto* button = new QPushButton("Choose…");
    V3OptionRow row("A setting with a long title that needs more than one line", hint, button);
    row.resize(360, row.heightForWidth(360));
    row.show();
    EXPECT_GT(row.hintText()->visibleLines().size(), 1);
    EXPECT_FALSE(row.hintText()->isTruncated());
    const QWidget* texts = row.titleText()->parentWidget();
    // Both rectangles are relative to their parents, so the difference is a distance only while
    // the text column and the button share one parent.
    EXPECT_GE(button->geometry().left() - texts->geometry().right() - 1, 36);
    // One point of tolerance, since the centre of a rectangle with an even height is rounded to a
    // whole point.
    EXPECT_NEAR(button->geometry().center().y(), row.rect().center().y(), 1);
    // The name carries the whole hint, however many lines it takes on screen.
    EXPECT_EQ(row.accessibleName(), "A setting with a long title that needs more than one line, " + hint);
}

TEST(V3OptionGroupTest, TheNoteSitsEightPointsUnderTheSurfaceIndentedByFour) {
    V3OptionGroup group("Behaviour", QString("Changes apply at once."));
    group.addContent(V3OptionRow::withSwitch("Snap to edges", std::nullopt, false));
    group.resize(420, group.heightForWidth(420));
    group.show();
    EXPECT_TRUE(group.titleText()->isHeading());
    const QRect surface = group.surface()->geometry();
    const QRect note = group.noteText()->geometry();
    // Less 1 because QRect::bottom() is the last row inside the rectangle: a surface ending at 99
    // with a note at 108 leaves 8 points free.
    EXPECT_EQ(note.top() - surface.bottom() - 1, 8);
    EXPECT_EQ(note.left() - surface.left(), 4);

    V3OptionGroup bare("Behaviour", std::nullopt);
    bare.addContent(V3OptionRow::withSwitch("Snap to edges", std::nullopt, false));
    bare.resize(420, bare.heightForWidth(420));
    bare.show();
    EXPECT_EQ(bare.noteText(), nullptr);
    // Without a note the surface reaches the group's last row of points, so no gap for the missing
    // note stays below it. In a group 100 high that row is 99.
    EXPECT_EQ(bare.surface()->geometry().bottom(), bare.height() - 1);
}

TEST(V3OptionGroupTest, ALongWrappingHintIsShownWholeAndSpareHeightNeverStretchesTheSurface) {
    const QString hint =
        QString("Explains what the setting does in more words than fit on a line. ").repeated(5);
    // With a stretch, the column has an item that can take the spare height. Without one, the
    // group itself is offered the 900 points, and its row must still keep to the height its text
    // needs.
    for (const bool columnHasStretch : {true, false}) {
        SCOPED_TRACE(columnHasStretch ? "a column with room below" : "a column without a stretch");
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        auto* group =
            new V3OptionGroup("Privacy", QString("A note that also needs a few lines at this width."));
        auto* row = V3OptionRow::withSwitch("Share usage data", hint, false);
        group->addContent(row);
        layout->addWidget(group);
        if (columnHasStretch)
            layout->addStretch(1);
        column.resize(360, 900);
        column.show();
        // Lets pending layout requests run, since the wrapped hint's height is settled only once
        // its width is known.
        QCoreApplication::processEvents();
        ASSERT_GT(row->hintText()->visibleLines().size(), 2);
        EXPECT_FALSE(row->hintText()->isTruncated());
        // The label must be at least as high as its text needs at the width it really got; a
        // smaller height would cut the last lines.
        EXPECT_GE(row->hintText()->height(), row->hintText()->heightForWidth(row->hintText()->width()));
        EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
        EXPECT_EQ(group->noteText()->geometry().top() - group->surface()->geometry().bottom() - 1, 8);
    }
}

TEST(V3SwitchTileTest, TheIconFollowsTheSwitchAndTheTextsKeepTheirLimits) {
    const QString hint = QString("A hint that runs over more lines than the tile allows. ").repeated(4);
    const QString title = QStringLiteral("Keep the display awake while a long title runs on and on past two lines");
    V3SwitchTile tile("moon.zzz", title, hint, V3Palette::orange(), false);
    // QWidget::heightForWidth returns -1 when the widget has no height that depends on its width,
    // and the size hint then serves as the height.
    tile.resize(300, tile.heightForWidth(300) > 0 ? tile.heightForWidth(300) : tile.sizeHint().height());
    tile.show();
    // While the switch is off the icon has the secondary label colour; the tint passed to the
    // constructor appears only once it is on.
    EXPECT_EQ(tile.iconColor(), KitSystemColors::secondaryLabel());
    QTest::mouseClick(tile.findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(tile.isChecked());
    EXPECT_EQ(tile.iconColor(), V3Palette::orange());
    // A title wraps once and a hint twice before either is cut.
    EXPECT_EQ(tile.titleText()->visibleLines().size(), 2);
    EXPECT_TRUE(tile.titleText()->isTruncated());
    // The first line and two wraps, where the title gets its first line and one wrap.
    EXPECT_EQ(tile.hintText()->visibleLines().size(), 3);
    EXPECT_TRUE(tile.hintText()->isTruncated());
    EXPECT_EQ(tile.findChild<KitSwitch*>()->controlSize(), KitSwitch::Size::small);
    // The switch is named with the full title, although the title on screen is cut.
    EXPECT_EQ(tile.findChild<KitSwitch*>()->accessibleName(), title);
}

TEST(V3SwitchTileTest, ADisabledTileDimsAndItsSwitchIsDisabled) {
    QWidget container;
    auto* layout = new QHBoxLayout(&container);
    auto* tile = new V3SwitchTile("bolt.fill", "Low Power", std::nullopt, V3Palette::green(), true);
    layout->addWidget(tile);
    container.show();
    // Disables the parent and not the tile, so the tile has to react to the state that Qt hands
    // down to its children.
    container.setEnabled(false);
    EXPECT_EQ(tile->drawnOpacity(), V3SwitchTile::disabledOpacity);
    EXPECT_FALSE(tile->findChild<KitSwitch*>()->isEnabled());
    EXPECT_EQ(tile->iconColor(), V3Palette::green()); // still the tint, only dimmed
    // The tile started switched on, so a click that got through would turn it off and fail the
    // next check.
    QTest::mouseClick(tile->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(tile->isChecked());
    container.setEnabled(true);
    EXPECT_EQ(tile->drawnOpacity(), 1.0);
}

TEST(V3SwitchTileTest, ATileGrowsToTheOfferedHeightWithItsContentCentred) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // Without margins the full 140 points of the row are offered to the tile.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tile = new V3SwitchTile("wifi", "Network", std::nullopt, V3Palette::blue(), true);
    auto* tall = new QWidget;
    // The fixed neighbour makes the row 140 high, more than the tile needs for its own content.
    tall->setFixedHeight(140);
    layout->addWidget(tile);
    layout->addWidget(tall);
    row.resize(600, 140);
    row.show();
    EXPECT_EQ(tile->height(), 140);
    // Half of 140 is 70; the point of tolerance covers rounding of the centre.
    EXPECT_NEAR(tile->findChild<KitSwitch*>()->geometry().center().y(), 70, 1);
}

TEST(V3OptionGroupTest, OptionsInBothAppearances) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    auto* group = new V3OptionGroup("General", QString("These settings apply to every window."));
    group->addContent(
        V3OptionRow::withSwitch("Start at login", QString("Opens TALVORN when you log in."), true));
    group->addContent(new KitDivider);
    group->addContent(new V3OptionRow("Reset layout", std::nullopt, new QPushButton("Reset")));
    layout->addWidget(group);
    auto* tiles = new QWidget;
    auto* tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    tileRow->addWidget(
        new V3SwitchTile("moon.zzz", "Keep Awake", QString("Until 18:00"), V3Palette::orange(), true));
    auto* off = new V3SwitchTile("wifi", "Network Alerts", QString("Tell me when the connection drops"),
                                 V3Palette::blue(), false);
    tileRow->addWidget(off);
    auto* disabled = new V3SwitchTile("bolt.fill", "Low Power", std::nullopt, V3Palette::green(), true);
    // Disabled on its own here, so one shot shows a tile that is on, one that is off and one that
    // is dimmed.
    disabled->setEnabled(false);
    tileRow->addWidget(disabled);
    layout->addWidget(tiles);
    auto host = talvorn::testing::shotHost(column, 800);
    talvorn::testing::shootBothAppearances(*host, "options");
    EXPECT_FALSE(off->titleText()->isTruncated());
    EXPECT_EQ(off->iconColor(), KitSystemColors::secondaryLabel());
    // Written as a number, where the container test compares with V3SwitchTile::disabledOpacity. A
    // change to that constant therefore fails here and not there.
    EXPECT_EQ(disabled->drawnOpacity(), 0.5);
    EXPECT_EQ(group->noteText()->text(), "These settings apply to every window.");
}

namespace {

// What a caller of any row or tile with a switch holds: its state, the setter and the signal.
template <typename Switched> void expectTheSharedSwitchApi(Switched* item, const char* name) {
    // The item must come in switched off and without an owner. Adding it to the layout makes it a
    // child of the host, which deletes it when the function returns.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(item);
    host.resize(420, 120);
    host.show();
    QSignalSpy toggles(item, &Switched::toggled);
    ASSERT_FALSE(item->isChecked()) << name;

    // The spy is already listening, so a signal from this setter would be counted. A caller that
    // sets the state in its own toggled handler relies on this silence.
    item->setChecked(true);
    EXPECT_TRUE(item->isChecked()) << name;
    EXPECT_EQ(toggles.size(), 0) << name << ": the caller's own change is not reported back";

    // The template keyword is needed because the type of item depends on Switched; without it the
    // angle bracket would be parsed as a comparison.
    auto* inner = item->template findChild<KitSwitch*>();
    ASSERT_NE(inner, nullptr) << name;
    // The setter left the item on, so the click turns it off and the space bar turns it on again.
    // That is why the two reported values are false and then true.
    QTest::mouseClick(inner, Qt::LeftButton);
    EXPECT_FALSE(item->isChecked()) << name;
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_Space);
    EXPECT_TRUE(item->isChecked()) << name;
    // Stops the test here when the count is wrong, because the lines below index both entries.
    ASSERT_EQ(toggles.size(), 2) << name;
    EXPECT_EQ(toggles[0][0].toBool(), false) << name << ": a click";
    EXPECT_EQ(toggles[1][0].toBool(), true) << name << ": the space bar";
}

} // namespace

TEST(SwitchedItemsTest, RowsAndTilesShareOneSwitchApi) {
    // The string names the item in a failure message, since the same checks run for each of the
    // three types.
    expectTheSharedSwitchApi(new V2SwitchRow("Sounds", std::nullopt, std::nullopt, false), "switch row");
    expectTheSharedSwitchApi(new V3SwitchTile("wifi", "Network", std::nullopt, V3Palette::blue(), false),
                             "switch tile");
    expectTheSharedSwitchApi(V3OptionRow::withSwitch("Start at login", std::nullopt, false), "option row");

    // This row holds a plain button instead of a switch. Setting a state must be harmless: it is
    // neither kept nor reported.
    V3OptionRow other("Theme", std::nullopt, new QPushButton("Choose…"));
    QSignalSpy toggles(&other, &V3OptionRow::toggled);
    other.setChecked(true);
    EXPECT_FALSE(other.isChecked()) << "a row without a switch has no state";
    EXPECT_EQ(toggles.size(), 0);
}
