/*
 * Drives the switcher's settings sheet through the signals of its rows, then reads the outcome
 * from the controller, the fake host and the sheet itself. Starting state is set on the fakes
 * before make(), so that the controller and the sheet begin from it. A change that travels through
 * the host is followed by settle() before the sheet is checked.
 */
#include "TALVORN/windows/switcher/SwitcherSheetView.h"

#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/windows/switcher/SwitcherSettingsView.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/switcher/SwitcherTestFixture.h"

namespace talvorn {
namespace {

class SwitcherSheetViewTest : public ::testing::Test, public testing::SwitcherFixture {};

TEST_F(SwitcherSheetViewTest, TryItFollowsTheModuleAndKeyCapsTheShortcut) {
    // Written straight to the field, so no signal is sent: the controller simply starts with the
    // module off.
    host.enabled = false;
    auto controller = make();
    SwitcherSheetView sheet(*controller);
    sheet.resize(640, 420);
    EXPECT_FALSE(sheet.tryButton()->isEnabled());
    EXPECT_FALSE(sheet.moduleRow()->isChecked());
    EXPECT_TRUE(sheet.showsKeyCaps());

    // Emitted by hand in place of a click. The request reaches the host, whose moduleStatesChanged
    // brings the button and the row up to date.
    emit sheet.moduleRow()->toggled(true);
    settle();
    EXPECT_TRUE(host.enabled);
    EXPECT_TRUE(sheet.tryButton()->isEnabled());
    EXPECT_TRUE(sheet.moduleRow()->isChecked());

    controller->setShortcut(std::nullopt);
    EXPECT_FALSE(sheet.showsKeyCaps());
}

TEST_F(SwitcherSheetViewTest, CompactListIsWrittenIntoTheOptionsAndTheNoticeFollowsScreenAccess) {
    previews.setCanCapture(false);
    auto controller = make();
    SwitcherSheetView sheet(*controller);
    sheet.resize(640, 420);
    sheet.show();
    EXPECT_TRUE(sheet.showsScreenNotice());
    ASSERT_NE(sheet.settingsView(), nullptr) << "the full settings follow the card";
    testing::writeShot(sheet, QStringLiteral("switcher-sheet"));

    emit sheet.lookPicker()->currentIndexChanged(2);
    ASSERT_TRUE(controller->preferences().advanced);
    EXPECT_EQ(controller->preferences().advanced->presentation, SwitcherPresentation::list);
    EXPECT_TRUE(controller->preferences().advanced->includeFullScreen);

    // Without previews no screen access is needed, so the notice goes although capture is still
    // refused.
    emit sheet.previewsRow()->toggled(false);
    EXPECT_FALSE(controller->preferences().showsPreviews);
    EXPECT_FALSE(sheet.showsScreenNotice());
    previews.setCanCapture(true);
    controller->requestScreenAccess();
    emit sheet.previewsRow()->toggled(true);
    EXPECT_FALSE(sheet.showsScreenNotice());
}

} // namespace
} // namespace talvorn
