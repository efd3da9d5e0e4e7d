/*
 * Builds the panel's choices, rows and section title without an application model, clicks them
 * with QTest and reads back their sizes, colours and texts. Click counters captured by the action
 * lambdas tell how often an action ran. Tests that need real geometry put the widgets in a shown
 * host and process events first; the title fitting is checked on a lone choice resized by hand.
 */
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/shell/panel/PanelSectionTitle.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

namespace talvorn::testing {
namespace {

TEST(PanelRowsTest, choicesShareARowAreAtLeast52HighAndRunTheirActionOncePerClick) {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    int stops = 0;
    auto* plain = new PanelChoice(QStringLiteral("Stop"), std::nullopt, false, KitSystemColors::red(),
                                  [&stops] { ++stops; });
    auto* icon =
        new PanelChoice(QStringLiteral("1 hour"), QStringLiteral("clock"), true, KitSystemColors::blue(), {});
    // No stretch factors are given, so the equal widths checked below have to come from the
    // choices themselves, although their titles differ in length.
    row->addWidget(plain);
    row->addWidget(icon);
    host.resize(336, 80);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_GE(plain->height(), PanelChoice::minimumHeight);
    EXPECT_EQ(plain->width(), icon->width());

    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    plain->setEnabled(false);
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(stops, 1) << "a disabled choice does nothing";
    shootLightAndDark(host, QStringLiteral("panel-choices"));
}

TEST(PanelRowsTest, aLongChoiceTitleShrinksToFourFifthsThenIsCutButNeverWraps) {
    PanelChoice choice(QStringLiteral("Until a time, an app or a download"), std::nullopt, false,
                       KitSystemColors::blue(), {});
    choice.resize(1000, 52);
    // The three widths go through the three stages: at 1000 px the whole title stands at full
    // size, at 200 px the type shrinks but not below 10, and at 60 px it stays at 10 and the text
    // is cut with an ellipsis (U+2026).
    EXPECT_EQ(choice.fittedTitleSize(), PanelChoice::titleSize);
    EXPECT_EQ(choice.shownTitle(), choice.text());
    choice.resize(200, 52);
    EXPECT_LT(choice.fittedTitleSize(), PanelChoice::titleSize);
    EXPECT_GE(choice.fittedTitleSize(), 10);
    choice.resize(60, 52);
    EXPECT_EQ(choice.fittedTitleSize(), 10);
    EXPECT_TRUE(choice.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_FALSE(choice.shownTitle().contains(QLatin1Char('\n')));
}

TEST(PanelRowsTest, selectionShowsInTheIconSquareAndTheCheckMarkOnly) {
    int clicks = 0;
    auto* trailing =
        new KitText(QStringLiteral("42%"), V3Palette::caption(), KitSystemColors::secondaryLabel());
    PanelRow selected(
        QStringLiteral("headphones"), QStringLiteral("Headphones"), QStringLiteral("Bluetooth"), true,
        KitSystemColors::blue(), [&clicks] { ++clicks; }, trailing);
    PanelRow plain(QStringLiteral("hifispeaker"), QStringLiteral("Speakers"), std::nullopt, false,
                   KitSystemColors::blue(), {});

    ASSERT_NE(selected.checkMark(), nullptr);
    EXPECT_EQ(selected.checkMark()->color(), KitSystemColors::blue());
    EXPECT_EQ(selected.icon()->fill(), KitSystemColors::blue());
    EXPECT_EQ(selected.icon()->color(), V3Palette::white());
    EXPECT_TRUE(selected.isChecked()) << "read as selected by assistive technologies";
    // An unselected row has no check mark widget at all, not a hidden one; the same goes for a
    // missing subtitle.
    EXPECT_EQ(plain.checkMark(), nullptr);
    EXPECT_EQ(plain.icon()->fill(), V3Palette::track());
    EXPECT_EQ(plain.icon()->color(), KitSystemColors::label());
    EXPECT_FALSE(plain.isChecked());
    EXPECT_EQ(plain.subtitleText(), nullptr);
    EXPECT_EQ(plain.icon()->sizeHint(), QSize(PanelRow::iconSide, PanelRow::iconSide));

    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->addWidget(new PanelSectionTitle(QStringLiteral("Output")));
    selected.setParent(&host);
    column->addWidget(&selected);
    host.resize(336, 120);
    host.show();
    QCoreApplication::processEvents();
    // A click anywhere on the row, the icon square and texts included, is the row's.
    QTest::mouseClick(&selected, Qt::LeftButton, {}, selected.icon()->geometry().center());
    // The geometry of the title's parent is used because a widget's geometry is relative to its
    // own parent: the title's would be measured inside that container, not in the row.
    QTest::mouseClick(&selected, Qt::LeftButton, {},
                      selected.titleText()->parentWidget()->geometry().center());
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(selected.isChecked()) << "a click never changes the caller's selection";
    shootLightAndDark(host, QStringLiteral("panel-rows"));
    // The host is declared after this row, so it is destroyed first and would delete every child
    // it still has. The row lives on the stack and has to leave the host before that.
    selected.setParent(nullptr);
}

} // namespace
} // namespace talvorn::testing
