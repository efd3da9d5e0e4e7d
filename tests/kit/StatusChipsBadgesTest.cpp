/*
 * Checks the small status widgets: strip, chip, icon badge, now-row and section header. Choices of
 * colour, symbol and radius are read from static functions and need no widget on screen. Layout is
 * checked after shotHost has placed the widget in a host of a given width, often with
 * shootBothAppearances run on that host before the geometry is read. Chips are also drawn into
 * images or clicked, to test what reaches the user rather than what the fields say.
 */
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/DSNowRow.h"
#include "TALVORN/kit/DSSectionHeader.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

// Gives the widget's vertical centre in the coordinates of `within`, which has to be an ancestor
// of the widget for mapTo to work. QRect::center() works in whole pixels, so a widget 24 high at y
// 0 has its centre at 11; callers therefore allow a difference of 1.
int centreY(QWidget* widget, QWidget* within) {
    return widget->mapTo(within, widget->rect().center()).y();
}

} // namespace

TEST(DSStatusStripTest, EachToneHasItsIconAndColourFromTheSymbolTable) {
    struct Case {
        DSStatusStrip::Tone tone;
        const char* symbol;
        // The reference stays valid for the life of the array even if a palette function returns a
        // temporary, because brace initialisation of an aggregate extends the temporary's life.
        const AdaptiveColor& color;
    };
    const Case cases[] = {
        {DSStatusStrip::Tone::info, "info.circle.fill", V3Palette::blue()},
        {DSStatusStrip::Tone::active, "dot.radiowaves.left.and.right", V3Palette::green()},
        {DSStatusStrip::Tone::warning, "exclamationmark.triangle.fill", V3Palette::orange()},
        {DSStatusStrip::Tone::critical, "xmark.octagon.fill", V3Palette::red()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DSStatusStrip::symbol(c.tone), c.symbol);
        EXPECT_EQ(DSStatusStrip::color(c.tone), c.color);
        // The right symbol name is not enough: the kit also has to map it to an icon name, or
        // there would be nothing to draw.
        EXPECT_FALSE(KitSymbols::iconName(DSStatusStrip::symbol(c.tone)).isEmpty()) << c.symbol;
    }
}

TEST(DSStatusStripTest, ALongMessageWrapsAndTheIconAndActionStayCentredOnIt) {
    auto* action = new QPushButton("Fix");
    auto* strip =
        new DSStatusStrip(DSStatusStrip::Tone::warning,
                          "Charging is paused because the battery is warm. It resumes by itself once the "
                          "battery has cooled down, which usually takes a few minutes.",
                          action);
    // Of the 420 points the strip gets 372, as the width check at the end shows, which is too
    // narrow for the message on one line.
    auto host = shotHost(strip, 420);
    shootBothAppearances(*host, "status-strip");

    EXPECT_GT(strip->textView()->visibleLines().size(), 1);
    EXPECT_FALSE(strip->textView()->isTruncated());
    // Equality rules out both a cut last line and slack under the text, which would spoil the
    // centring checked next.
    EXPECT_EQ(strip->textView()->height(), strip->textView()->heightForWidth(strip->textView()->width()));
    EXPECT_NEAR(centreY(strip->icon(), strip), centreY(strip->textView(), strip), 1);
    EXPECT_NEAR(centreY(action, strip), centreY(strip->textView(), strip), 1);
    // A screen reader hears the message and then the action's label, joined by a comma.
    EXPECT_EQ(strip->accessibleName(), strip->text() + ", Fix");
    // The strip stretches to the width offered.
    EXPECT_EQ(strip->width(), 420 - 48);
}

TEST(DSStatusStripTest, WithoutAnActionTheMessageKeepsEightPointsOfRoomAtTheEnd) {
    auto* strip = new DSStatusStrip(DSStatusStrip::Tone::info, QString("word ").repeated(40));
    auto host = shotHost(strip, 360);
    host->show();
    const QRect text = strip->textView()->geometry();
    // QRect::right() is the last pixel inside, hence the extra 1. In a strip 312 wide, a text
    // whose right() is 291 leaves 312 - 12 - 291 - 1 = 8, just enough.
    EXPECT_GE(strip->width() - 12 - text.right() - 1, 8);
    EXPECT_EQ(strip->action(), nullptr);
}

TEST(DSChipTest, SizesFollowSymbolAndTitle) {
    DSChip empty("", std::nullopt, false);
    // An empty chip shows the bare frame of 20 by 24; the same 20 returns below as the part that a
    // symbol or a title is added to.
    EXPECT_EQ(empty.sizeHint(), QSize(20, 24));

    DSChip iconOnly("", QString("star.fill"), false);
    EXPECT_EQ(iconOnly.sizeHint().height(), 24);
    EXPECT_EQ(iconOnly.sizeHint().width(),
              static_cast<int>(std::ceil(20 + KitSymbols::sideForFont(12) * 0.8)));

    DSChip titled("Today", std::nullopt, false);
    const qreal text = QFontMetricsF(V3Palette::detail()).horizontalAdvance("Today");
    // The text advance is fractional, so the width is rounded up; rounding down could leave less
    // room than the title needs.
    EXPECT_EQ(titled.sizeHint().width(), static_cast<int>(std::ceil(20 + text)));
}

// A chip that cannot act now looks it: its title is drawn fainter than an enabled chip's.
TEST(DSChipTest, ADisabledChipDrawsItsTitleFainter) {
    // Draws the chip on white and returns the smallest sum of red, green and blue in the picture,
    // which is its darkest ink. The image is filled first because render() blends onto what is
    // already there, and the chip is sized by hand because no layout does it.
    const auto darkest = [](DSChip& chip) {
        chip.resize(chip.sizeHint());
        QImage picture(chip.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        chip.render(&picture);
        // 765 is the sum for white, so a picture with nothing darker returns it unchanged.
        int least = 255 * 3;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                least = std::min(least, pixel.red() + pixel.green() + pixel.blue());
            }
        return least;
    };
    DSChip live("Left", std::nullopt, false);
    DSChip off("Left", std::nullopt, false);
    off.setEnabled(false);
    // A margin of 60 in the sum is 20 per channel on average, so a barely lighter title does not
    // pass.
    EXPECT_GT(darkest(off), darkest(live) + 60) << "the disabled title is as dark as a live one";
}

TEST(DSChipTest, ClickingRunsTheActionWithoutChangingTheSelection) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* selected = new DSChip("Selected", QString("checkmark"), true);
    auto* plain = new DSChip("Plain", std::nullopt, false);
    layout->addWidget(selected);
    layout->addWidget(plain);
    layout->addStretch(1);
    auto host = shotHost(row, 360);
    shootBothAppearances(*host, "chip");

    EXPECT_EQ(selected->titleFont().weight(), QFont::DemiBold);
    EXPECT_EQ(plain->titleFont().weight(), QFont::Normal);
    // The chip reports the click and leaves its selection alone, whether it was selected or not;
    // changing it is up to whoever listens.
    QSignalSpy clicks(plain, &QAbstractButton::clicked);
    QTest::mouseClick(plain, Qt::LeftButton, {}, plain->rect().center());
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_FALSE(plain->isSelected());
    QTest::mouseClick(selected, Qt::LeftButton, {}, selected->rect().center());
    EXPECT_TRUE(selected->isSelected());
}

TEST(DSChipTest, AMenuChipMakesRoomForItsChevronAndATintFillsItWhileSelected) {
    DSChip plain("Sort", QString("arrow.up.arrow.down"), false);
    DSChip menu("Sort", QString("arrow.up.arrow.down"), false);
    menu.setOpensMenu(true);
    // Each hint may be rounded to whole points separately, so the difference can be off by one
    // from the sum of the spacing and the chevron's side.
    EXPECT_NEAR(menu.sizeHint().width(), plain.sizeHint().width() + DSChip::itemSpacing + DSChip::chevronSide, 1);
    menu.resize(menu.sizeHint());
    EXPECT_EQ(menu.visibleTitle(), QStringLiteral("Sort")) << "the chevron never cuts the title";

    // Selected, the chip takes its tint; unselected, the well colour whatever the tint.
    const AdaptiveColor red = AdaptiveColor::fixed(QColor(0xD7, 0x00, 0x15));
    DSChip tinted("Microphone", std::nullopt, true);
    tinted.setTint(red);
    tinted.resize(tinted.sizeHint());
    const QImage on = tinted.grab().toImage();
    // The sample is taken at mid width, two rows below the top edge, to read the fill rather than
    // the rounded ends or the title.
    EXPECT_EQ(on.pixelColor(on.width() / 2, 2).rgb(), QColor(0xD7, 0x00, 0x15).rgb());
    tinted.setSelected(false);
    const QImage off = tinted.grab().toImage();
    EXPECT_EQ(off.pixelColor(off.width() / 2, 2).rgb(), V3Palette::track().resolve(lightAppearance()).rgb());
}

TEST(DSChipTest, ATooNarrowChipCutsItsTitle) {
    DSChip chip("A rather long chip title", std::nullopt, false);
    // Thirty points over the minimum leave room for part of the title but not for the whole of it.
    chip.resize(chip.minimumSizeHint().width() + 30, 24);
    // U+2026 is the one-character ellipsis; three full stops would fail here.
    EXPECT_TRUE(chip.visibleTitle().endsWith(QChar(0x2026)));
}

TEST(DSIconBadgeTest, CornerRadiusGlyphAndColoursFollowSizeActiveAndCategory) {
    // The radius steps at 40 and does not scale with the size: 40 gives 12, while 39 already gives
    // 10.
    EXPECT_EQ(DSIconBadge::cornerRadius(40), 12);
    EXPECT_EQ(DSIconBadge::cornerRadius(39), 10);
    // The glyph is 0.47 of the badge's size: 40 × 0.47 = 18.8.
    EXPECT_DOUBLE_EQ(DSIconBadge("bolt.fill", std::nullopt, false, 40).glyphPixels(), 18.8);

    const auto light = lightAppearance();
    const auto dark = darkAppearance();
    EXPECT_EQ(DSIconBadge::symbolColor(std::nullopt, true, light), V3Palette::white().resolve(light));
    EXPECT_EQ(DSIconBadge::fillColor(std::nullopt, true, light), V3Palette::accent().resolve(light));
    EXPECT_EQ(DSIconBadge::symbolColor(std::nullopt, false, light), KitSystemColors::label().resolve(light));
    EXPECT_EQ(DSIconBadge::fillColor(std::nullopt, false, light), V3Palette::track().resolve(light));
    // In the dark an active badge keeps the light shade, an inactive symbol takes the bright one.
    EXPECT_EQ(DSIconBadge::fillColor(DSCategory::work, true, dark), QColor(0x73, 0x57, 0xE8));
    EXPECT_EQ(DSIconBadge::symbolColor(DSCategory::work, false, dark), QColor(0x9D, 0x88, 0xFF));
}

TEST(DSIconBadgeTest, ADegenerateSizeDrawsNothingAndTakesNoRoom) {
    // NaN needs its own case because each ordered comparison with it is false, so a check such as
    // size < 0 would let it through.
    for (qreal size : {-4.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        DSIconBadge badge("bolt.fill", DSCategory::power, true, size);
        EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
        EXPECT_EQ(badge.badgeSize(), 0);
        // The hint is empty, so the badge is given a real area by force; otherwise grab() would
        // have nothing to paint.
        badge.resize(40, 40);
        badge.grab(); // paints nothing and must not trip over the size
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (bool active : {false, true}) {
        layout->addWidget(new DSIconBadge("bolt.fill", DSCategory::power, active, 40));
        layout->addWidget(new DSIconBadge("gearshape", std::nullopt, active, 28));
    }
    layout->addStretch(1);
    auto host = shotHost(row, 320);
    shootBothAppearances(*host, "icon-badge");
}

// Starts with both a tint and a category and removes one at a time, so each step shows the next
// choice in line.
TEST(DSNowRowTest, TheSquareTakesTheTintOverTheCategoryOverTheAccent) {
    const AdaptiveColor tint = V3Palette::orange();
    EXPECT_EQ(DSNowRow::squareColor(DSCategory::files, tint), tint);
    EXPECT_EQ(DSNowRow::squareColor(DSCategory::files, std::nullopt), DSCategory(DSCategory::files).solid());
    EXPECT_EQ(DSNowRow::squareColor(std::nullopt, std::nullopt), V3Palette::accent());
}

TEST(DSNowRowTest, ShowsTitleDetailAndActionsOnOneLineEach) {
    auto* actions = new QPushButton("Stop");
    auto* row = new DSNowRow("timer", DSCategory::work, std::nullopt, "Focus timer",
                             QString("12 minutes left of a very long session that will not fit on this line"),
                             actions);
    auto host = shotHost(row, 360);
    shootBothAppearances(*host, "now-row");
    EXPECT_EQ(row->icon()->size(), QSize(28, 28));
    EXPECT_EQ(row->titleView()->text(), "Focus timer");
    // The detail is longer than the row, and has to be cut on its single line instead of wrapping
    // and making the row taller.
    EXPECT_EQ(row->detailView()->visibleLines().size(), 1);
    EXPECT_TRUE(row->detailView()->isTruncated());
    // The cut text must still end at least 8 points before the button; the 1 makes up for right()
    // being the last pixel inside.
    EXPECT_GE(actions->geometry().left() - row->detailView()->geometry().right() - 1, 8);

    DSNowRow bare("timer", std::nullopt, std::nullopt, "Focus timer", std::nullopt);
    // Without a detail there is no empty view but a null pointer, so code using detailView() has
    // to check it.
    EXPECT_EQ(bare.detailView(), nullptr);
}

TEST(DSSectionHeaderTest, TheTitleIsAHeadingAndTheTrailingViewSitsAtTheEnd) {
    auto* trailing = new QPushButton("Edit");
    auto* header = new DSSectionHeader("Sessions", trailing);
    auto host = shotHost(header, 360);
    shootBothAppearances(*host, "section-header");
    EXPECT_TRUE(header->titleView()->isHeading());
    EXPECT_EQ(header->titleView()->font(), V3Palette::heading());
    // right() equal to width minus 1 means the button touches the header's end with no margin
    // after it.
    EXPECT_EQ(trailing->geometry().right(), header->width() - 1);
    EXPECT_GE(trailing->geometry().left() - header->titleView()->geometry().right() - 1, 8);
}
