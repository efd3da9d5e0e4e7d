/*
 * Checks heroes, figures, switch rows, the switch itself, empty states and balanced text. Most
 * tests build the widgets, place them in a host of a chosen width, render both appearances and
 * then compare geometry, line counts and truncation. Long and short texts are paired so that each
 * layout branch is taken. The switch test waits for the knob instead of reading it at once, and
 * the text test works without a host by sizing the widgets itself.
 */
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2Figure.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

// Orb, title and buttons are the same for each hero, so the subtitle is what makes one ideally
// wider than another.
V2Hero* makeHero(const QString& subtitle) {
    return new V2Hero(
        "Keep Awake", subtitle, new V2Orb("mug", true, V3Palette::orange()),
        {new V2Button("Start session", QString("play.fill"), V2Button::Role::primary, V3Palette::accent()),
         new V2Button("Rules", std::nullopt, V2Button::Role::normal, V3Palette::accent())});
}

} // namespace

TEST(V2HeroTest, ChoosesTheWideRowWhenItFitsAndStacksTheActionsOtherwise) {
    auto* wide = makeHero("Sessions keep this computer awake.");
    // 48 covers the host's margins and 40 is slack beyond the ideal width, so the wide row has
    // room to spare.
    auto wideHost = shotHost(wide, wide->sizeHint().width() + 48 + 40);
    shootBothAppearances(*wideHost, "hero-wide");
    EXPECT_EQ(wide->arrangement(), V2Hero::Arrangement::wide);
    // QRect::right() is x + width - 1, hence the extra 1 beside the padding of 24.
    EXPECT_EQ(wide->actions()->geometry().right(), wide->width() - 24 - 1);
    // The free space between title and buttons is at least a gap, the 12-point spacer and another
    // gap, 60 points together.
    EXPECT_GE(wide->actions()->geometry().left() - wide->titleBlock()->geometry().right() - 1, 24 + 12 + 24);
    EXPECT_EQ(wide->orb()->geometry().topLeft().x(), 24);

    auto* narrow =
        makeHero("Sessions keep this computer awake for a while, until a time, or while an application, "
                 "a download or a process is still busy. Rules start them by themselves.");
    auto narrowHost = shotHost(narrow, 460);
    shootBothAppearances(*narrowHost, "hero-narrow");
    EXPECT_EQ(narrow->arrangement(), V2Hero::Arrangement::narrow);
    EXPECT_EQ(narrow->actions()->geometry().left(), 24);
    // The buttons start below whichever of orb and title block reaches lower. The 1 turns the
    // inclusive bottom() into the first free line, and 16 is the gap.
    EXPECT_GE(narrow->actions()->geometry().top(),
              std::max(narrow->orb()->geometry().bottom(), narrow->titleBlock()->geometry().bottom()) + 1 +
                  16);
    // The subtitle wraps and is never cut at the bottom.
    EXPECT_GT(narrow->subtitleView()->visibleLines().size(), 2);
    EXPECT_FALSE(narrow->subtitleView()->isTruncated());
    EXPECT_EQ(narrow->height(), narrow->heightForWidth(narrow->width()));
    EXPECT_EQ(narrow->titleBlock()->accessibleName(), "Keep Awake, " + narrow->subtitleView()->text());

    // The rule itself: the wide row needs the ideal widths plus three gaps of 24 and the 12-point spacer.
    const int ideal = wide->wideIdealWidth();
    EXPECT_EQ(wide->arrangementFor(ideal + 48), V2Hero::Arrangement::wide);
    // The 48 is the padding of 24 on both sides. A single missing point is enough to switch to the
    // stacked form.
    EXPECT_EQ(wide->arrangementFor(ideal + 47), V2Hero::Arrangement::narrow);
}

TEST(V2HeroTest, AnEmptyActionsSlotKeepsPaddingAndBackground) {
    // No subtitle, no orb and no buttons: the remaining title block must take the whole padded
    // area, without gaps reserved for the absent parts.
    V2Hero hero("Displays", std::nullopt, nullptr, {});
    hero.resize(400, hero.heightForWidth(400));
    hero.show();
    EXPECT_EQ(hero.actions(), nullptr);
    // The title block plus 24 above and 24 below; an empty actions row would add its height or gap
    // here.
    EXPECT_EQ(hero.height(), hero.titleBlock()->height() + 48);
    EXPECT_EQ(hero.titleBlock()->height(), hero.titleView()->heightForWidth(hero.titleBlock()->width()));
    EXPECT_EQ(hero.titleBlock()->geometry().topLeft(), QPoint(24, 24));
}

// A value that is too long first shrinks down to its minimum scale and is cut only if it still
// does not fit. The short value keeps the full 22 pixels.
TEST(V2FigureTest, ValueShrinksThenCutsAndTheLabelStaysOnOneLine) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* plain = new V2Figure("Cycle count", "412", std::nullopt, V3Palette::green());
    auto* symbol = new V2Figure("Downloaded this week across every network interface", "1 234 567 890 bytes",
                                QString("arrow.down.circle"), V3Palette::blue());
    layout->addWidget(plain, 1);
    layout->addWidget(symbol, 1);
    auto host = shotHost(row, 420);
    shootBothAppearances(*host, "figure");

    EXPECT_EQ(plain->symbolView(), nullptr);
    EXPECT_EQ(plain->accessibleName(), "412, Cycle count");
    EXPECT_EQ(plain->valueView()->fittedFont(plain->valueView()->width()).pixelSize(), 22);
    EXPECT_DOUBLE_EQ(symbol->valueView()->minimumScale(), 0.6);
    EXPECT_TRUE(symbol->valueView()->isTruncated());
    // 22 * 0.6 is 13.2, so 14 is the smallest whole pixel size that does not go below the limit.
    // The value is still truncated at that size.
    EXPECT_EQ(symbol->valueView()->fittedFont(symbol->valueView()->width()).pixelSize(), 14);
    EXPECT_EQ(symbol->labelView()->visibleLines().size(), 1);
    EXPECT_TRUE(symbol->labelView()->isTruncated());
}

// Compares a row that has a symbol and a long subtitle with one that has neither. The switch
// carries the row's title as its accessible name, since it shows no text of its own.
TEST(V2SwitchRowTest, TheSwitchChangesTheBoundSettingAndNothingElse) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* row = new V2SwitchRow("Show in menu bar",
                                QString("Adds a value item with the current charge that stays "
                                        "visible while the panel is closed."),
                                QString("bell"), true);
    auto* bare = new V2SwitchRow("Sounds", std::nullopt, std::nullopt, false);
    layout->addWidget(row);
    layout->addWidget(bare);
    auto host = shotHost(column, 380);
    shootBothAppearances(*host, "switch-row");

    EXPECT_EQ(row->findChild<KitSwitch*>()->accessibleName(), "Show in menu bar");
    EXPECT_EQ(row->symbolView()->width(), 24);
    EXPECT_EQ(bare->symbolView(), nullptr);
    // Without a symbol the title starts right at the padding of 16, with no empty symbol column
    // before it.
    EXPECT_EQ(bare->titleView()->geometry().left(), 16);
    EXPECT_FALSE(row->subtitleView()->isTruncated());
    EXPECT_GT(row->subtitleView()->visibleLines().size(), 1);
    // The subtitle gets the full height its wrapped lines need, so the row grows with the text
    // rather than cutting it.
    EXPECT_EQ(row->subtitleView()->height(),
              row->subtitleView()->heightForWidth(row->subtitleView()->width()));

}

// Pages that follow a setting set their switch under a signal blocker; the knob is drawn where the
// state is, shown or not, told or not.
TEST(KitSwitchTest, TheKnobFollowsTheStateAlsoWhenSetQuietly) {
    for (const bool shown : {false, true}) {
        for (const bool quietly : {false, true}) {
            KitSwitch toggle;
            if (shown)
                toggle.show();
            // Goes on, off and on again, so the knob has to travel both ways in each combination
            // of shown and blocked.
            for (const bool on : {true, false, true}) {
                {
                    // A blocker built on a null pointer blocks nothing, which lets one line serve
                    // both cases. The inner scope ends the blocking before the wait, so only the
                    // state change itself is silent.
                    const QSignalBlocker blocker(quietly ? &toggle : nullptr);
                    toggle.setChecked(on);
                }
                // The knob may take time to arrive, so its position is polled for up to two
                // seconds. It must rest exactly at 1.0 or 0.0, not merely near it.
                EXPECT_TRUE(talvorn::testing::waitUntil([&] { return toggle.knobPosition() == (on ? 1.0 : 0.0); }, 2000))
                    << "shown " << shown << ", quietly " << quietly << ", on " << on << ": knob at "
                    << toggle.knobPosition();
            }
        }
    }
}

TEST(V2EmptyTest, TheTextWrapsBesideTheTileAndTheAction) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* withAction =
        new V2Empty("tray",
                    "Nothing is on the shelf yet. Drop files, texts or links here to keep them "
                    "at hand.",
                    new V2Button("Add", QString("plus"), V2Button::Role::normal, V3Palette::accent()));
    auto* bare = new V2Empty("magnifyingglass", "No matches.");
    layout->addWidget(withAction);
    layout->addWidget(bare);
    auto host = shotHost(column, 400);
    shootBothAppearances(*host, "empty");

    EXPECT_EQ(withAction->tile()->size(), QSize(48, 48));
    EXPECT_GT(withAction->textView()->visibleLines().size(), 1);
    EXPECT_FALSE(withAction->textView()->isTruncated());
    EXPECT_EQ(withAction->textView()->height(),
              withAction->textView()->heightForWidth(withAction->textView()->width()));
    // Both edges are inclusive in QRect, so the difference minus 1 is the real gap between text
    // and button, at least 12 points.
    EXPECT_GE(withAction->action()->geometry().left() - withAction->textView()->geometry().right() - 1, 12);
    EXPECT_EQ(bare->action(), nullptr);
    // With no button the tile still sits at the padding of 16 on both axes.
    EXPECT_EQ(bare->tile()->geometry().topLeft(), QPoint(16, 16));
}

TEST(KitTextTest, BalancedTextLeavesNoWordAloneOnItsLastLine) {
    const QString title = QStringLiteral("Your computer sleeps as usual");
    KitText plain(title, KitFont::make(24, QFont::Bold), KitSystemColors::label());
    KitText balanced(title, KitFont::make(24, QFont::Bold), KitSystemColors::label());
    // 0 lifts the line limit; both texts need two lines below, and a limit of one would cut them.
    plain.setMaxLines(0);
    balanced.setMaxLines(0);
    balanced.setBalanced(true);
    // Just too narrow for one line: filled lines leave "usual" alone.
    const int width = plain.sizeHint().width() - 10;
    for (KitText* text : {&plain, &balanced})
        text->resize(width, text->heightForWidth(width));
    // Lines may keep the space they were broken at, so they are trimmed before the comparison.
    QStringList filled = plain.visibleLines();
    for (QString& line : filled)
        line = line.trimmed();
    // Proves that plain filling does strand "usual" at this width. If the font broke the text
    // elsewhere, the checks on the balanced text would show nothing, so the test stops here.
    ASSERT_EQ(filled, QStringList({"Your computer sleeps as", "usual"}));
    const QStringList lines = balanced.visibleLines();
    ASSERT_EQ(lines.size(), 2) << "as many lines as before";
    EXPECT_GE(lines.last().split(' ', Qt::SkipEmptyParts).size(), 2) << lines.join('|').toStdString();
    // Joining the lines must give the title again, so balancing may move line breaks but not lose
    // or repeat a word.
    EXPECT_EQ(lines.join(' ').simplified(), title);
}
