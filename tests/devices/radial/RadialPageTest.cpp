/*
 * Drives the settings page against a real RadialController whose defaults and global input are
 * fakes, and checks both directions of the link between them. A click or a picker signal on the
 * page has to end in radial.preferences() and in the JSON kept under
 * RadialPreferences::defaultsKey, while a change made through radial.update has to appear on the
 * page. The fakes are built first, then the controller from them, then the page from the
 * controller, so they are torn down in the reverse order. Within a test the steps build on one
 * another, since later checks count on the settings that earlier clicks left behind.
 */
#include "TALVORN/devices/radial/RadialPage.h"

#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "tests/devices/radial/RadialTestSupport.h"
#include "tests/kit/AccessibleEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QTest>

namespace talvorn {
namespace {

// Finds the button by its caption, so a renamed caption makes this return null. Callers assert on
// the result before they click it.
V2Button* tryItButton(QWidget& page) {
    for (V2Button* button : page.findChildren<V2Button*>())
        if (button->text() == QStringLiteral("Try It"))
            return button;
    return nullptr;
}

TEST(RadialPageTest, TheSwitchAndTheKeyPickerChangeTheStoredSettingsAndTryItOnlyPreviews) {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    RadialController radial(talvorn::testing::radialTestDependencies(defaults, input));
    // Listening starts while the ring is still switched off, so it is the click on the switch
    // below that has to bring the monitor count to 1.
    radial.setListening(true);
    RadialPage page(radial, defaults);
    page.resize(720, 520);

    QTest::mouseClick(page.enabledRow().findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(radial.preferences().enabled);
    EXPECT_EQ(input.liveMonitors(), 1) << "the hold key is watched once the switch is on";

    // The trigger is chosen in the Options sheet. Fn and Left Ctrl can't be watched as keys of their
    // own, so they are not offered.
    const QList<V3SectionItem>& sections = page.page().sections();
    const auto options = std::ranges::find(sections, QStringLiteral("options"), &V3SectionItem::id);
    // Ends the test here if the section is gone, because the iterator is dereferenced right after.
    // A section that isn't inline opens as a sheet when chosen, which is what the sheet check
    // below relies on.
    ASSERT_NE(options, sections.end());
    EXPECT_FALSE(options->isInline);
    page.page().choose(*options);
    ASSERT_TRUE(page.page().sheet());
    QStringList offered;
    for (int i = 0; i < page.holdKeyPicker().count(); ++i)
        offered << page.holdKeyPicker().itemText(i);
    // The order matters as well as the content: index 1, picked next, has to be the right Control
    // key.
    EXPECT_EQ(offered, (QStringList{radialHoldKeyTitle(RadialHoldKey::rightOption),
                                    radialHoldKeyTitle(RadialHoldKey::rightControl),
                                    radialHoldKeyTitle(RadialHoldKey::rightCommand)}));
    page.holdKeyPicker().setCurrentIndex(1);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand to act as the user.
    emit page.holdKeyPicker().activated(1);
    EXPECT_EQ(radial.preferences().holdKey, RadialHoldKey::rightControl);
    const auto stored = defaults.data(RadialPreferences::defaultsKey);
    ASSERT_TRUE(stored);
    // Compares the parsed record rather than raw bytes, so the order of keys in the JSON doesn't
    // matter.
    EXPECT_EQ(RadialPreferences::fromJson(*stored), radial.preferences());

    // A mouse button instead of the key, and back: the trigger's own row replaces the key's.
    const int mouse = page.triggerPicker().findData(int(RadialTrigger::mouseButton));
    ASSERT_GE(mouse, 0);
    // Just the signal is sent and the current index stays put, so the page has to work from the
    // index the signal carries.
    emit page.triggerPicker().activated(mouse);
    EXPECT_EQ(radial.preferences().trigger, RadialTrigger::mouseButton);
    // The page hasn't been shown yet, so isVisible would be false for both rows. isVisibleTo asks
    // whether a row would show if the page did.
    EXPECT_TRUE(page.mouseButtonRow().isVisibleTo(&page));
    EXPECT_FALSE(page.holdKeyRow().isVisibleTo(&page));
    const int back = page.mouseButtonPicker().findText(QStringLiteral("Back button"));
    ASSERT_GE(back, 0);
    emit page.mouseButtonPicker().activated(back);
    // Buttons are stored by number: 2 is the middle one, 3 is back and 4 is forward, so the text
    // "Back button" has to end as 3.
    EXPECT_EQ(radial.preferences().mouseButton, 3);
    EXPECT_EQ(page.enabledRow().titleView()->text(), QStringLiteral("Hold the back button anywhere"));
    EXPECT_EQ(page.enabledRow().subtitleView()->text(), QStringLiteral("Move towards a slice and let go. One menu everywhere."));
    emit page.triggerPicker().activated(page.triggerPicker().findData(int(RadialTrigger::holdKey)));
    EXPECT_EQ(radial.preferences().trigger, RadialTrigger::holdKey);
    EXPECT_EQ(radial.preferences().holdKey, RadialHoldKey::rightControl) << "the key chosen before stays";
    EXPECT_TRUE(page.holdKeyRow().isVisibleTo(&page));
    page.page().setSheet(std::nullopt);

    // Try It shows the Everywhere ring; choosing a slice there tells what would run and runs nothing.
    int runs = 0;
    // Replaces the hook that carries out commands with a counter, so a preview that really ran
    // something would show as a number above 0.
    radial.perform = [&](RadialCommand) { ++runs; };
    V2Button* tryIt = tryItButton(page);
    ASSERT_TRUE(tryIt);
    QTest::mouseClick(tryIt, Qt::LeftButton);
    ASSERT_TRUE(radial.isShown());
    // Try It takes the slices from the saved Everywhere ring, so slice 0 below is the user's own
    // first slice and not a sample.
    EXPECT_EQ(radial.state().items, radial.preferences().everywhereMenu().items);
    radial.choose(0);
    EXPECT_FALSE(radial.isShown());
    ASSERT_TRUE(radial.message());
    EXPECT_TRUE(radial.message()->contains(QStringLiteral("would run here")));
    // Leaves time for a run that was put off to a later turn of the event loop. Without the wait,
    // a count of 0 would prove little.
    QTest::qWait(150);
    EXPECT_EQ(runs, 0);

    // Shown at its size, as in the window: an unshown page would be shot at its size hint.
    page.resize(900, 1400);
    page.show();
    KitEnvironment::setAppearance(&page, {});
    talvorn::testing::writeShot(page, QStringLiteral("radial-page-light"));
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&page, dark);
    talvorn::testing::writeShot(page, QStringLiteral("radial-page-dark"));
}

// What Try It would have run appears under the card and a screen reader is told it, as it shows.
TEST(RadialPageTest, TheResultOfTryItIsShownAndToldToAScreenReader) {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    RadialController radial(talvorn::testing::radialTestDependencies(defaults, input));
    radial.perform = [](RadialCommand) {};
    RadialPage page(radial, defaults);
    page.resize(900, 1400);
    page.show();
    // The window has to be really on screen, because the check on the message line uses isVisible,
    // which is false while a parent is hidden.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Recording starts once the page is up and before the click, so the events looked for below
    // come from showing the result.
    talvorn::testing::AccessibleEvents heard;

    V2Button* tryIt = tryItButton(page);
    ASSERT_TRUE(tryIt);
    QTest::mouseClick(tryIt, Qt::LeftButton);
    radial.choose(0);
    ASSERT_TRUE(radial.message());

    const auto lines = page.findChildren<KitText*>();
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const KitText* line) {
        return line->isVisible() && line->text() == *radial.message();
    })) << "the message line shows the result";
    // The announcement is checked in two halves: an ObjectShow event sent for the announcer
    // widget, and an accessible name equal to the message. A reader needs both, the event to take
    // notice and the name to have something to say.
    QWidget* announcer = KitAnnouncement::announcer(&page);
    ASSERT_TRUE(announcer) << "nothing was told";
    EXPECT_TRUE(heard.has(QAccessible::ObjectShow, announcer));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name), *radial.message());
}

TEST(RadialPageTest, TheRingsLookAndPlaceAreStoredAndTheRingIsDrawnWithThem) {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    RadialController radial(talvorn::testing::radialTestDependencies(defaults, input));
    RadialPage page(radial, defaults);
    page.resize(720, 900);
    page.showOptions();
    EXPECT_EQ(page.sizePicker().currentIndex(), 1) << "Medium";
    EXPECT_EQ(page.sizePicker().titles(), (QStringList{QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")}));

    // Setting the index is enough to change the stored size here, unlike the combo boxes, which
    // also need their activated signal.
    page.sizePicker().setCurrentIndex(2);
    EXPECT_EQ(radial.preferences().size, RadialSize::large);
    // Row i of the page belongs to entry i of this table, so the order of the rows is checked too.
    // The member pointer lets one loop read four different settings.
    const struct {
        const char* title;
        bool RadialPreferences::*field;
        bool initially;
    } rows[] = {{"Names under icons", &RadialPreferences::showsLabels, true},
                {"Open at the pointer", &RadialPreferences::atPointer, true},
                {"Light up in the accent colour", &RadialPreferences::accentHover, true},
                {"Faster animation", &RadialPreferences::fastAnimation, false}};
    // Guards the indexing in the loop, which goes up to ringRows()[3].
    ASSERT_EQ(page.ringRows().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        V3OptionRow* row = page.ringRows()[i];
        EXPECT_EQ(row->titleText()->text(), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(row->isChecked(), rows[i].initially) << rows[i].title;
        QTest::mouseClick(row->findChild<KitSwitch*>(), Qt::LeftButton);
        // A click has to flip exactly the setting named by the row: "Faster animation" starts
        // false and must read true, while the other three go from true to false.
        EXPECT_EQ(radial.preferences().*(rows[i].field), !rows[i].initially) << rows[i].title;
    }
    const auto stored = defaults.data(RadialPreferences::defaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(RadialPreferences::fromJson(*stored), radial.preferences()) << "stored as changed";

    // A change made elsewhere shows on the page.
    radial.update([](RadialPreferences& preferences) {
        // By now the size is large and the labels are off, so both assignments are real changes. A
        // page that missed them would still show index 2 and an unchecked first row.
        preferences.size = RadialSize::small;
        preferences.showsLabels = true;
    });
    EXPECT_EQ(page.sizePicker().currentIndex(), 0);
    EXPECT_TRUE(page.ringRows()[0]->isChecked());
    EXPECT_EQ(radial.preferences().size, RadialSize::small) << "showing the change wrote nothing back";
    page.show();
    ASSERT_TRUE(page.page().sheetFrame());
    talvorn::testing::writeShot(*page.page().sheetFrame(), QStringLiteral("radial-page-ring-options"));
}

TEST(RadialPageTest, HowItWorksNamesTheTriggerThatOpensTheRing) {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    RadialController radial(talvorn::testing::radialTestDependencies(defaults, input));
    RadialPage page(radial, defaults);
    // Looks the text up afresh on each call, so it works whether the card relabels its texts or
    // builds new ones. With no line starting with "Hold " it returns an empty string, which
    // matches no expected value.
    const auto firstStep = [&] {
        for (KitText* text : page.howItWorksCard()->findChildren<KitText*>())
            if (text->text().startsWith(QStringLiteral("Hold ")))
                return text->text();
        return QString();
    };
    // The button number is set for the other triggers as well, where it must not leak into the
    // sentence: holdKey with button 2 names the right Option key, not the middle button.
    const struct {
        RadialTrigger trigger;
        int mouseButton;
        QString expected;
    } cases[] = {
        {RadialTrigger::holdKey, 2, QStringLiteral("Hold ") + radialHoldKeyTitle(RadialHoldKey::rightOption)},
        {RadialTrigger::shortcut, 2, QStringLiteral("Hold your shortcut")},
        {RadialTrigger::mouseButton, 2, QStringLiteral("Hold the middle button")},
        {RadialTrigger::mouseButton, 4, QStringLiteral("Hold the forward button")},
    };
    for (const auto& c : cases) {
        // One page lives through all the cases, so each sentence has to follow from the update and
        // not from building the page.
        radial.update([&](RadialPreferences& preferences) {
            preferences.trigger = c.trigger;
            preferences.mouseButton = c.mouseButton;
        });
        EXPECT_EQ(firstStep(), c.expected);
    }
    ASSERT_EQ(page.howItWorksCard()->findChildren<KitText*>().size() >= 6, true) << "three titles and three sentences";
}

} // namespace
} // namespace talvorn
