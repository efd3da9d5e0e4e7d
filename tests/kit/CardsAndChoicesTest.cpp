#include "TALVORN/kit/FittingText.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V2Card.h"
#include "TALVORN/kit/V2PickRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

KeyboardShortcut commandShiftFour() {
    KeyboardShortcut shortcut;
    shortcut.keyCode = 21;
    shortcut.keyLabel = "4";
    shortcut.modifiers = ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::shift);
    return shortcut;
}

} // namespace

TEST(V2CardTest, ShowsTileTitleSubtitleBadgeAndAlwaysAChevron) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* full =
        new V2Card("Battery health", "battery.75percent", QString("Charge limited to 80 % while plugged in"),
                   V3Palette::green(), QString("12"));
    auto* bare = new V2Card("Displays", "display", std::nullopt, V3Palette::blue(), std::nullopt);
    layout->addWidget(full);
    layout->addWidget(bare);
    auto host = shotHost(column, 380);
    shootBothAppearances(*host, "card");

    EXPECT_EQ(full->subtitleView()->visibleLines().size(), 2);
    EXPECT_EQ(full->subtitleView()->height(),
              full->subtitleView()->heightForWidth(full->subtitleView()->width()));
    EXPECT_EQ(full->tile()->size(), QSize(36, 36));
    EXPECT_EQ(full->titleView()->maxLines(), 2);
    EXPECT_EQ(full->subtitleView()->maxLines(), 2);
    ASSERT_NE(full->badgeView(), nullptr);
    EXPECT_EQ(full->chevron()->symbol(), "chevron.right");
    EXPECT_EQ(bare->subtitleView(), nullptr);
    EXPECT_EQ(bare->badgeView(), nullptr);
    EXPECT_NE(bare->chevron(), nullptr);
    EXPECT_EQ(bare->height(), 64) << "never lower than 64 points";
    EXPECT_EQ(full->accessibleName(), "Battery health, Charge limited to 80 % while plugged in, 12");

    QSignalSpy clicks(bare, &QAbstractButton::clicked);
    QTest::mouseClick(bare, Qt::LeftButton, {}, bare->titleView()->geometry().center());
    EXPECT_EQ(clicks.size(), 1) << "a click on the text reaches the card";
}

TEST(V2CardTest, OfferedMoreHeightItFillsItWithItsContentCentred) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    auto* tall = new V2Card("Clipboard", "doc.on.clipboard",
                            QString("History, favourites, collections and the "
                                    "picker with everything it can do"),
                            V3Palette::accent(), std::nullopt);
    auto* short_ = new V2Card("Notes", "note.text", std::nullopt, V3Palette::accent(), std::nullopt);
    layout->addWidget(tall, 0, 0);
    layout->addWidget(short_, 0, 1);
    auto host = shotHost(grid, 420);
    host->show();
    EXPECT_EQ(short_->height(), tall->height());
    const int tileCentre = short_->tile()->geometry().center().y();
    EXPECT_NEAR(tileCentre, short_->height() / 2, 1);
}

TEST(V2BigChoiceTest, ProminentAndPlainLooks) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* prominent = new V2BigChoice("Capture area", "viewfinder", QString("Drag to choose"), true,
                                      V3Palette::accent(), KeyCaps::make(commandShiftFour(), true));
    auto* plain = new V2BigChoice("Record the screen with sound and camera", "record.circle",
                                  QString("Full screen"), false, V3Palette::red(), nullptr);
    layout->addWidget(prominent);
    layout->addWidget(plain);
    auto host = shotHost(row, 440);
    shootBothAppearances(*host, "big-choice");

    EXPECT_EQ(prominent->fill(), V3Palette::accent());
    EXPECT_EQ(prominent->disc()->color(), V3Palette::white());
    EXPECT_EQ(prominent->disc()->fill(), AdaptiveColor::fixed(Qt::black).withOpacity(0.14));
    EXPECT_EQ(prominent->subtitleView()->color(), V3Palette::white().withOpacity(0.8));
    auto* prominentCaps = dynamic_cast<KeyCaps*>(prominent->accessory());
    ASSERT_NE(prominentCaps, nullptr);
    EXPECT_EQ(prominentCaps->parts(), QStringList({"Shift", "Super", "4"}));
    EXPECT_EQ(prominentCaps->geometry().right(), prominent->width() - 16 - 1);

    EXPECT_EQ(plain->fill(), V3Palette::surface());
    EXPECT_EQ(plain->disc()->color(), V3Palette::red());
    EXPECT_EQ(plain->disc()->fill(), V3Palette::red().withOpacity(0.14));
    EXPECT_EQ(plain->subtitleView()->color(), KitSystemColors::secondaryLabel());
    EXPECT_EQ(plain->accessory(), nullptr);
    EXPECT_EQ(plain->disc()->geometry().left(), 16);
    EXPECT_GE(plain->height(), 112);
    EXPECT_EQ(plain->titleView()->maxLines(), 2);
    EXPECT_DOUBLE_EQ(plain->titleView()->minimumScale(), 0.85);

    QSignalSpy clicks(prominent, &QAbstractButton::clicked);
    QTest::mouseClick(prominentCaps, Qt::LeftButton, {}, prominentCaps->rect().center());
    EXPECT_EQ(clicks.size(), 1) << "the key caps only show the shortcut; the tile takes the click";
}

TEST(V2PickRowTest, SelectionShowsTheCheckMarkOutlineAndSolidTileAndMovesTheTrailingContent) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* trailing = new QPushButton("Edit");
    auto* row = new V2PickRow("Quiet", "fan", QString("Fans stay below 2000 rpm"), false, V3Palette::blue(),
                              trailing);
    auto* chosen = new V2PickRow("Balanced", "fan", QString("The system decides"), true, V3Palette::blue());
    layout->addWidget(row);
    layout->addWidget(chosen);
    auto host = shotHost(column, 380);
    shootBothAppearances(*host, "pick-row");

    EXPECT_FALSE(row->checkMark()->isVisible());
    EXPECT_FALSE(row->outline());
    EXPECT_EQ(row->tile()->color(), V3Palette::blue());
    EXPECT_TRUE(chosen->checkMark()->isVisible());
    EXPECT_EQ(chosen->outline(), V3Palette::blue());
    EXPECT_EQ(chosen->outlineWidth(), 2);
    EXPECT_EQ(chosen->tile()->color(), V3Palette::white());
    EXPECT_TRUE(chosen->isChecked());

    const int before = trailing->geometry().left();
    row->setSelected(true);
    host->layout()->activate();
    row->layout()->activate();
    EXPECT_EQ(before - trailing->geometry().left(), row->checkMark()->width() + 12);

    QSignalSpy clicks(row, &QAbstractButton::clicked);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->titleView()->geometry().center());
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_TRUE(row->isSelected()) << "the caller owns the selection";
    QSignalSpy trailingClicks(trailing, &QPushButton::clicked);
    QTest::mouseClick(trailing, Qt::LeftButton);
    EXPECT_EQ(trailingClicks.size(), 1) << "the trailing content stays a live control";
    EXPECT_EQ(clicks.size(), 1);
}
