/*
 * Checks two building blocks of the settings screens: a page whose content column is capped in
 * width and centred, and a segmented picker built from an array of enum values. The first test
 * shows one page at two window widths and reads the resulting geometry back. The second separates
 * a selection set by code, which must stay silent, from one made by a click, which must emit
 * selectionChanged.
 */
#include "TALVORN/shell/settings/SettingsPage.h"

#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/shell/settings/SettingsCategoryPicker.h"
#include "tests/support/TestSupport.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <array>

namespace talvorn {
namespace {

TEST(SettingsPageTest, theColumnIsAtMost760WideCentredAndShrinksWithTheWindow) {
    SettingsPage page;
    auto* block = new QWidget;
    block->setMinimumHeight(100);
    page.addContent(block);
    page.show();

    page.resize(1200, 500);
    QWidget* viewport = page.scrollArea()->viewport();
    EXPECT_EQ(page.column()->width(), SettingsPage::maximumColumnWidth);
    // The offset is worked out from the viewport's real width, not from 1200, so room taken by a
    // frame or scroll bar does not upset it.
    EXPECT_EQ(page.column()->x(), (viewport->width() - SettingsPage::maximumColumnWidth) / 2);
    EXPECT_EQ(block->x(), SettingsPage::padding);
    EXPECT_EQ(block->y(), SettingsPage::padding);
    EXPECT_EQ(block->width(), SettingsPage::maximumColumnWidth - 2 * SettingsPage::padding);

    // 500 is below the cap, so the column fills the viewport and the centring offset falls to 0.
    page.resize(500, 500);
    EXPECT_EQ(page.column()->width(), viewport->width());
    EXPECT_EQ(page.column()->x(), 0);
    EXPECT_EQ(block->width(), viewport->width() - 2 * SettingsPage::padding);
}

enum class Pane { general, appearance, keys };

TEST(SettingsCategoryPickerTest, segmentsFollowTheDeclarationOrderAndExactlyOneIsSelected) {
    const std::array panes{Pane::general, Pane::appearance, Pane::keys};
    const auto rawValue = [](Pane pane) {
        switch (pane) {
        case Pane::general:
            return QStringLiteral("General");
        case Pane::appearance:
            return QStringLiteral("Look & feel");
        case Pane::keys:
            return QStringLiteral("Keys");
        }
        return QString();
    };
    std::unique_ptr<SettingsCategoryPicker> picker(
        SettingsCategoryPicker::make(QStringLiteral("Switcher settings"), panes, Pane::keys, rawValue));
    EXPECT_EQ(
        picker->control()->titles(),
        (QStringList{QStringLiteral("General"), QStringLiteral("Look & feel"), QStringLiteral("Keys")}));
    EXPECT_EQ(picker->selected(), 2);
    EXPECT_EQ(picker->control()->accessibleName(), QStringLiteral("Switcher settings"));

    QSignalSpy chosen(picker.get(), &SettingsCategoryPicker::selectionChanged);
    picker->setSelected(1);
    EXPECT_EQ(picker->selected(), 1);
    EXPECT_EQ(chosen.count(), 0) << "showing the caller's selection is not a choice";

    // The click needs real geometry, so the picker gets its size and is shown before
    // segmentRect(0) is asked where to hit.
    picker->resize(picker->sizeHint());
    picker->show();
    QTest::mouseClick(picker->control(), Qt::LeftButton, {},
                      picker->control()->segmentRect(0).center().toPoint());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 0);
    talvorn::testing::writeShot(*picker, QStringLiteral("settings-category-picker"));
}

} // namespace
} // namespace talvorn
