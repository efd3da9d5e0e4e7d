/*
 * Drives the settings section against a real controller that runs on fake defaults, windows and
 * input. Changes go from the section through the controller into the stored record, and the tests
 * read them back from the defaults, from the controller or from a second controller. Tucking takes
 * the other direction as well: a click moves the fake window, and the section then lists it and
 * shows a message. That part finishes after the click returns, so those tests wait for the result.
 */
#include "TALVORN/windows/extras/WindowExtrasSection.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using namespace std::chrono_literals;
using Trigger = WindowExtrasPreferences::PaletteTrigger;

namespace {

// The controller is declared after the fakes it is built on, so it is destroyed before them.
struct SectionRig {
    platform::FakeDefaults defaults;
    platform::FakeWindowSystem windows;
    platform::FakeGlobalInput input;
    std::unique_ptr<WindowExtrasController> controller;

    SectionRig() {
        platform::WindowDescription window;
        window.id = 7;
        window.pid = 300;
        window.ownerName = "Text Editor";
        window.title = "notes.txt — a long title that will not fit on the row of the settings card at all";
        window.frame = {200, 200, 500, 400};
        windows.addWindow(window);
        WindowExtrasController::Timing timing;
        // A 1 ms step keeps the slides of tuck and bring back well within the 1000 ms the tests
        // wait.
        timing.slideStep = 1ms;
        controller = std::make_unique<WindowExtrasController>(defaults, windows, input, 1, timing,
                                                              WindowExtrasController::Clock{});
    }
    // Id, process and frame match the window added in the constructor, so tucking this target acts
    // on the fake window 7.
    WindowSnapshot target() const { return {7, "Text Editor", "notes.txt", 300, QRectF(200, 200, 500, 400)}; }
};

} // namespace

TEST(WindowExtrasSectionTest, SwitchingThePaletteStoresTheWholeRecordAndShowsTheTriggerRow) {
    SectionRig rig;
    WindowExtrasSection section(*rig.controller, rig.target(), Qt::blue, true);
    section.resize(640, 600);
    section.show();
    EXPECT_TRUE(section.triggerRow()->isHidden());
    // Building and showing the section must not store anything; the count is taken before the
    // first edit.
    EXPECT_EQ(rig.defaults.writeCount(), 0);

    // Changes peek through the controller after the section was built, so a section that saved a
    // copy from its construction would lose the 22.
    rig.controller->publishPreferences([&] {
        auto p = rig.controller->preferences();
        p.peek = 22;
        return p;
    }());
    WindowExtrasPreferences on = rig.controller->preferences();
    on.greenButtonPalette = true;
    section.setPreference(on);
    EXPECT_FALSE(section.triggerRow()->isHidden());
    // Monitoring follows the palette switch: it starts here and has stopped once the switch is off
    // again below.
    EXPECT_TRUE(rig.controller->isMonitoring());
    const auto stored =
        WindowExtrasPreferences::decode(*rig.defaults.data(WindowExtrasPreferences::storageKey));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->greenButtonPalette);
    EXPECT_EQ(stored->peek, 22) << "the fields the section does not edit are carried over";

    const int writes = rig.defaults.writeCount();
    section.setPreference(on);
    EXPECT_EQ(rig.defaults.writeCount(), writes) << "an unchanged record writes nothing";

    WindowExtrasPreferences off = on;
    off.greenButtonPalette = false;
    section.setPreference(off);
    EXPECT_TRUE(section.triggerRow()->isHidden());
    EXPECT_FALSE(rig.controller->isMonitoring());
}

TEST(WindowExtrasSectionTest, PickingATriggerChangesItsHintAndANewControllerReadsItBack) {
    SectionRig rig;
    // Stored before the controller below is built, because that controller takes its preferences
    // from the defaults. The record names no trigger, so the picker starts from the rightClick
    // fallback.
    rig.defaults.setValue(WindowExtrasPreferences::storageKey, QByteArray(R"({"greenButtonPalette": true})"));
    // The rig's own controller was built while the defaults were still empty, so this test needs a
    // new one.
    WindowExtrasController controller(rig.defaults, rig.windows, rig.input, 1);
    WindowExtrasSection section(controller, std::nullopt, Qt::blue, false);
    section.show();
    ASSERT_NE(section.findChild<V3Section*>(), nullptr);
    EXPECT_EQ(section.findChild<V3Section*>()->id(), "extras");
    EXPECT_EQ(section.triggerPicker()->choices(),
              (QStringList{"Shift+right-click the title bar", "Point at it while holding Alt",
                           "Rest the pointer on it"}));
    // Emits the picker's signal directly instead of opening it. The index is the position in the
    // choices above: 2 is resting the pointer, 1 is holding Alt.
    Q_EMIT section.triggerPicker()->activated(2);
    EXPECT_EQ(controller.preferences().paletteTrigger, Trigger::rest);
    EXPECT_EQ(section.triggerRow()->hintText()->text(), WindowExtrasSection::triggerHint(Trigger::rest));
    Q_EMIT section.triggerPicker()->activated(1);
    EXPECT_EQ(section.triggerRow()->hintText()->text(), WindowExtrasSection::triggerHint(Trigger::option));

    // Shares nothing with the first controller but the defaults and the fakes, so equal
    // preferences prove that the picks were stored.
    WindowExtrasController nextLaunch(rig.defaults, rig.windows, rig.input, 1);
    EXPECT_EQ(nextLaunch.preferences(), controller.preferences());
}

TEST(WindowExtrasSectionTest, TuckedWindowsAreListedWithBringBackAndTheMessageShowsInFull) {
    SectionRig rig;
    WindowExtrasSection section(*rig.controller, std::nullopt, Qt::blue, true);
    section.resize(640, 600);
    section.show();
    // Without a target there is nothing to tuck, so the button stays disabled until setTarget
    // supplies a window.
    EXPECT_FALSE(section.tuckLeftButton()->isEnabled());
    EXPECT_TRUE(section.tuckedRows().isEmpty());
    EXPECT_TRUE(section.messageText()->isHidden());

    section.setTarget(rig.target());
    ASSERT_TRUE(section.tuckRightButton()->isEnabled());
    QTest::mouseClick(section.tuckRightButton(), Qt::LeftButton);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return section.tuckedRows().size() == 1; }, 1000)) << "waited 1000 ms for section.tuckedRows().size() == 1";
    EXPECT_FALSE(section.messageText()->isHidden());
    EXPECT_EQ(section.messageText()->text(), "Push the pointer against the right edge to bring it back.");
    EXPECT_NE(section.bringAllBackButton(), nullptr);
    auto* title = section.tuckedRows().first()->findChild<KitText*>("title");
    ASSERT_NE(title, nullptr);
    // The new row and the message have changed the height the content needs. The section is given
    // that height before the title's lines are counted, since a squeezed layout could distort the
    // result.
    section.resize(640,
                   section.hasHeightForWidth() ? section.heightForWidth(640) : section.sizeHint().height());
    QTest::qWait(10);
    EXPECT_EQ(title->visibleLines().size(), 1);
    talvorn::testing::writeShot(section, "windows-extras-section");

    QTest::mouseClick(section.tuckedRows().first()->findChild<KitBorderedButton*>(), Qt::LeftButton);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return section.tuckedRows().isEmpty(); }, 1000)) << "waited 1000 ms for section.tuckedRows().isEmpty()";
    // The row's removal and the window's return are waited for separately, so neither has to come
    // first. The window must end exactly on the frame it had before the tuck.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.windows.window(7)->frame == QRect(200, 200, 500, 400); }, 1000)) << "waited 1000 ms for rig.windows.window(7)->frame == QRect(200, 200, 500, 400)";
}
