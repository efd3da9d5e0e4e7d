/*
 * Drives the mouse settings page through its own switches, menu and buttons, with fakes behind the
 * controllers for the key guard, Caps Lock remap, pointer devices and wheel devices. A click goes
 * from the page to InputTweaksController or MouseScrollController, which stores the preference and
 * acts on the fake; the tests then check the stored value, the fake's state and the text the page
 * shows. The page holds references to controllers and settings, so each test declares those first.
 * Screenshots are written along the way for several states.
 */
#include "TALVORN/devices/devicepages/MousePage.h"
#include "TALVORN/devices/devicepages/MouseDirectionCompare.h"

#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2SwitchRow.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHyperKey.h"
#include "platform/testing/FakeKeyGuard.h"
#include "platform/testing/FakePointerDevices.h"
#include "platform/testing/FakeWheelDevices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

namespace talvorn {
namespace {

// Finds a switch row by its exact title among those visible within the page. Null also means that
// the row sits in a sheet that isn't open, which the first test relies on.
V2SwitchRow* row(MousePage& page, const QString& title) {
    // A sheet's rows go later than their sheet: only the shown ones count.
    for (V2SwitchRow* candidate : page.findChildren<V2SwitchRow*>())
        if (candidate->isVisibleTo(&page) && candidate->titleView() && candidate->titleView()->text() == title)
            return candidate;
    return nullptr;
}

// Does the same for option rows. It takes any widget, and the result is used without a check in
// places, so a renamed title shows up there as a crash, not as a failed expectation.
V3OptionRow* optionRow(QWidget& page, const QString& title) {
    for (V3OptionRow* candidate : page.findChildren<V3OptionRow*>())
        if (candidate->isVisibleTo(&page) && candidate->titleText()->text() == title)
            return candidate;
    return nullptr;
}

// Matches a part of a label, so the tests can name a telling phrase without repeating whole
// sentences. Hidden labels don't count, which lets the same helper prove that a text has gone.
bool showsText(MousePage& page, const QString& part) {
    for (KitText* text : page.findChildren<KitText*>())
        if (text->isVisibleTo(&page) && text->text().contains(part))
            return true;
    return false;
}

TEST(MousePageTest, TheGuardSwitchesAndTheExceptionsChangeTheStoredSettings) {
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    InputTweaksController controller({defaults, &guard, {}, {}, false});
    // No pointer devices are handed over: this test leaves the wheel alone, but the page still
    // gets a scroll controller.
    MouseScrollController mouse({defaults, nullptr});
    MousePage page({controller,
                    defaults,
                    [] {
                        // Text Editor comes before Firefox here on purpose for the menu check
                        // below, which expects the names in alphabetical order.
                        return QList<MousePage::RunningApp>{{QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor")},
                                                            {QStringLiteral("firefox"), QStringLiteral("Firefox")}};
                    },
                    [](const QString& id) { return id == QStringLiteral("firefox") ? QStringLiteral("Firefox") : id; },
                    &mouse});
    page.resize(720, 900);
    // Shown at its size, as in the window: an unshown page would be shot at its size hint.
    page.show();
    KitEnvironment::setAppearance(&page, {});
    testing::writeShot(page, QStringLiteral("mouse-page-light"));
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&page, dark);
    testing::writeShot(page, QStringLiteral("mouse-page-dark"));
    KitEnvironment::setAppearance(&page, {});

    EXPECT_EQ(row(page, QStringLiteral("Quit Guard")), nullptr) << "the guards are in their sheet";
    const QList<V3SectionItem>& sections = page.page().sections();
    // Looks the section up by its id, as the title is display text: the section says "Keyboard &
    // mouse" while the heading of its sheet says "Keyboard & Mouse".
    const auto keys = std::ranges::find(sections, QStringLiteral("keys"), &V3SectionItem::id);
    ASSERT_NE(keys, sections.end());
    EXPECT_EQ(keys->title, QStringLiteral("Keyboard & mouse"));
    page.page().choose(*keys);
    ASSERT_TRUE(page.page().sheetFrame());
    EXPECT_EQ(page.page().sheetFrame()->headingText(), QStringLiteral("Keyboard & Mouse"));
    // Can be found only now that the sheet is open; the same lookup gave null before.
    V2SwitchRow* quit = row(page, QStringLiteral("Quit Guard"));
    ASSERT_TRUE(quit);
    // The click goes to the switch inside the row, as a user's would, so the whole path from
    // widget to stored preference is covered.
    QTest::mouseClick(quit->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(controller.preferences().quitGuard);
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    EXPECT_TRUE(showsText(page, QStringLiteral("every application")));

    // "Add App" lists the running applications by name and adds the chosen one.
    QMenu* menu = page.fillAddMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Firefox"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Text Editor"));
    menu->actions()[0]->trigger();
    // The preference keeps the application's id, while the page shows the name that the lookup
    // function passed to it returns for that id.
    EXPECT_EQ(controller.preferences().guardExceptions, QSet<QString>{QStringLiteral("firefox")});
    EXPECT_TRUE(showsText(page, QStringLiteral("Not guarded in: Firefox")));
    EXPECT_EQ(page.fillAddMenu()->actions().size(), 1) << "an excepted application is not offered again";

    QTest::qWait(300); // the switch's knob slides over
    testing::writeShot(*page.page().sheetFrame(), QStringLiteral("mouse-keys-sheet"));

    // The button has no handle on the page, so it is found by its text.
    for (V2Button* button : page.findChildren<V2Button*>())
        if (button->text() == QStringLiteral("Clear"))
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(controller.preferences().guardExceptions.isEmpty());

    // A guard the session refuses: the page says why.
    guard.refuse(QStringLiteral("Another application holds Ctrl+Q or Ctrl+W, so TALVORN can't guard them."));
    // The refusal is set before this click, because switching the guard on is what makes the
    // controller ask for the keys and learn that it can't have them.
    QTest::mouseClick(row(page, QStringLiteral("Close Guard"))->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_EQ(controller.state(), InputTweaksController::State::needsAccess);
    EXPECT_TRUE(showsText(page, QStringLiteral("Another application holds Ctrl+Q")));
}

TEST(MousePageTest, TheHyperAndPointerSwitchesReachTheControllerAndAFailedRemapShowsWhy) {
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    platform::FakeHyperKey hyper;
    platform::FakePointerDevices pointers;
    pointers.add({{4, QStringLiteral("Logitech USB Mouse"), false}, QList<quint8>{1, 0}, std::nullopt});
    // The touchpad has no acceleration profile but a click method, and the mouse the reverse, so
    // each pointer switch below has one device to act on.
    pointers.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, QList<quint8>{1, 0}});
    // Starts with natural scrolling off, so that turning the wheel around shows as a change from
    // {0} to {1}.
    pointers.device(4)->naturalScrolling = QList<quint8>{0};
    InputTweaksController controller({defaults, &guard, {}, {}, false, &hyper, &pointers});
    MouseScrollController mouse({defaults, &pointers});
    MousePage page({controller, defaults, {}, {}, &mouse});
    // The page is never shown in this test. The helpers still work, since isVisibleTo asks whether
    // a child would be visible if the page were.
    page.resize(720, 900);

    // The wheel: turned around on the mouse, and said so.
    EXPECT_TRUE(showsText(page, QStringLiteral("Off. The mouse scrolls the same way")));
    QTest::mouseClick(row(page, QStringLiteral("Reverse the mouse wheel"))->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(mouse.preferences().enabled);
    EXPECT_EQ(pointers.device(4)->naturalScrolling, QList<quint8>{1});
    EXPECT_TRUE(page.findChild<DirectionCompare*>());
    // Turning only up and down is more than the driver's natural scrolling can do, as that turns
    // both directions. The mice would have to be taken over, and this controller was given no
    // wheel devices, hence the message below.
    QTest::mouseClick(optionRow(page, QStringLiteral("Left and right"))->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_FALSE(mouse.preferences().reverseHorizontal);
    EXPECT_TRUE(showsText(page, QStringLiteral("This session has no mice TALVORN can read.")));

    // Pairs each row's title with the preference it should set, through a pointer to member, so
    // one loop can click the row and read back the matching field.
    const struct {
        const char* title;
        bool InputTweaksPreferences::*field;
    } switches[] = {
        {"Caps Lock as Hyper", &InputTweaksPreferences::hyperKey},
        {"Turn off mouse acceleration", &InputTweaksPreferences::linearMouse},
        {"Click with three fingers for a middle click", &InputTweaksPreferences::middleClick},
    };
    for (const auto& s : switches) {
        // The Hyper row is in the "keys" sheet and the other two are in "more". The right sheet
        // has to be open before the lookup, or row() returns null.
        page.showSheet(s.field == &InputTweaksPreferences::hyperKey ? QStringLiteral("keys") : QStringLiteral("more"));
        V2SwitchRow* found = row(page, QString::fromLatin1(s.title));
        ASSERT_TRUE(found) << s.title;
        QTest::mouseClick(found->findChild<KitSwitch*>(), Qt::LeftButton);
        EXPECT_TRUE(controller.preferences().*(s.field)) << s.title;
    }
    EXPECT_TRUE(hyper.hyper());
    // The profile went from {1, 0} to {0, 1}, so the switch reached the device and not just the
    // stored preference. The touchpad's click method makes the same move.
    EXPECT_EQ(pointers.device(4)->accelerationProfile, (QList<quint8>{0, 1}));
    EXPECT_EQ(pointers.device(5)->clickMethod, (QList<quint8>{0, 1}));
    testing::writeShot(*page.page().sheetFrame(), QStringLiteral("mouse-more-sheet"));
    // Opens the sheet anew after "more" was shown, so its rows have to take their state from the
    // controller and not from the earlier clicks.
    page.showSheet(QStringLiteral("keys"));
    EXPECT_TRUE(showsText(page, QStringLiteral("held together")));
    EXPECT_TRUE(row(page, QStringLiteral("Caps Lock as Hyper"))->isChecked()) << "a sheet opened again shows the setting";

    // A remap the server refuses: the row says so instead of its hint, and stays on.
    QTest::mouseClick(row(page, QStringLiteral("Caps Lock as Hyper"))->findChild<KitSwitch*>(), Qt::LeftButton);
    // Set while the switch is off. The loop left it on, the click above turned it off, and the
    // next one is therefore a new attempt at remapping, which fails.
    hyper.setRefusing(true);
    QTest::mouseClick(row(page, QStringLiteral("Caps Lock as Hyper"))->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(row(page, QStringLiteral("Caps Lock as Hyper"))->isChecked());
    EXPECT_TRUE(showsText(page, QStringLiteral("Caps Lock couldn't be remapped.")));
    EXPECT_FALSE(showsText(page, QStringLiteral("held together")));
}

// Runs the comparison with a natural touchpad, a standard one and none. It should exist only while
// the wheel is reversed, and its wheel side must look the same whatever the touchpad does.
TEST(MousePageTest, WhileTheWheelIsTurnedAroundTheTouchpadAndTheWheelDirectionsAreCompared) {
    const struct {
        const char* name;
        std::optional<bool> touchpadNatural;
    } cases[] = {{"natural touchpad", true}, {"standard touchpad", false}, {"no touchpad", std::nullopt}};
    // Everything is built anew for each case, so no stored setting or device carries over to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeDefaults defaults;
        platform::FakeKeyGuard guard;
        platform::FakePointerDevices pointers;
        pointers.add({{4, QStringLiteral("Logitech USB Mouse"), false}, std::nullopt, std::nullopt, false, false,
                      QList<quint8>{0}});
        // Asks whether there is a touchpad, not which way it scrolls: an optional holding false
        // still counts as true here. The direction is read with the asterisk, giving {1} for
        // natural and {0} for standard.
        if (c.touchpadNatural)
            pointers.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, std::nullopt, false, false,
                          QList<quint8>{quint8(*c.touchpadNatural)}});
        InputTweaksController controller({defaults, &guard, {}, {}, false, nullptr, &pointers});
        MouseScrollController mouse({defaults, &pointers});
        MousePage page({controller, defaults, {}, {}, &mouse});
        page.resize(720, 900);
        page.show();
        EXPECT_EQ(page.findChild<DirectionCompare*>(), nullptr) << "nothing to compare while the wheel is as it was";

        mouse.setEnabled(true);
        // Has to be looked up after enabling, since the widget doesn't exist before, and the
        // pointer must not be used once the wheel is switched back, as the last check finds no
        // such widget any more.
        auto* compare = page.findChild<DirectionCompare*>();
        ASSERT_TRUE(compare);
        EXPECT_TRUE(compare->isVisibleTo(&page));
        EXPECT_TRUE(showsText(page, QStringLiteral("Turned around: wheel down goes up the page")));
        // The touchpad's hint comes first and the wheel's last. Without a touchpad the wheel's is
        // the only one, so back() fits all three cases while hints[0] is read only when there are
        // two.
        const QList<ScrollHint*> hints = compare->findChildren<ScrollHint*>();
        ASSERT_EQ(hints.size(), c.touchpadNatural ? 2 : 1);
        if (c.touchpadNatural) {
            EXPECT_TRUE(showsText(page, DirectionCompare::touchpadText(*c.touchpadNatural)));
            EXPECT_EQ(hints[0]->down(), *c.touchpadNatural) << "the touchpad's bars go its way";
        }
        EXPECT_TRUE(hints.back()->down()) << "the turned wheel's bars";
        // The bars move over time, so their travel is polled for up to two seconds. This also
        // makes sure that the screenshot catches them away from rest.
        ASSERT_TRUE(testing::waitUntil([&] { return hints.back()->travel() > 0.2; }, 2000)) << "waited for the bars to swing";
        // One picture is enough, so only the natural case writes it. The first half of the
        // condition guards the second, which may not read an empty optional.
        if (c.touchpadNatural && *c.touchpadNatural)
            testing::writeShot(page, QStringLiteral("mouse-page-direction-compare"));

        mouse.setEnabled(false);
        EXPECT_EQ(page.findChild<DirectionCompare*>(), nullptr);
    }
}

TEST(MousePageTest, WithReduceMotionTheScrollHintsBarsStayAtRest) {
    QWidget root;
    platform::AppearanceState still;
    still.reduceMotion = true;
    // Set before the hint is created, so it finds reduced motion already in force and has no
    // moment in which to start moving.
    KitEnvironment::setAppearance(&root, still);
    auto* hint = new ScrollHint(true, &root);
    root.show();
    // Gives an animation time to move the bars; checked at once, a travel of zero would prove
    // nothing.
    QTest::qWait(300);
    EXPECT_EQ(hint->travel(), 0.0);
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Smooth scrolling needs the mice taken over, which needs access to them. The test follows the
// page from refused access, through the check button, to a running takeover, then scrolls the
// sample box.
TEST(MousePageTest, GlidingWithoutAccessShowsTheAccessCardUntilAccessIsGrantedAndTheTryItBoxScrolls) {
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    platform::FakePointerDevices pointers;
    pointers.add({{4, QStringLiteral("Logitech USB Mouse"), false}, std::nullopt, std::nullopt, false, false,
                  QList<quint8>{0}});
    platform::FakeWheelDevices wheels;
    const QString missing = QStringLiteral("TALVORN may not read the mice under /dev/input.");
    // In place before the controller is built, so its first attempt already meets the missing
    // access.
    wheels.setAccessProblem(missing);
    InputTweaksController controller({defaults, &guard, {}, {}, false, nullptr, &pointers});
    MouseScrollController mouse({defaults, &pointers, &wheels});
    MousePage page({controller, defaults, {}, {}, &mouse});
    page.resize(720, 1400);
    page.show();

    EXPECT_FALSE(optionRow(page, QStringLiteral("Smooth scrolling"))->isEnabled()) << "dimmed while the wheel is off";
    mouse.setEnabled(true);
    QTest::mouseClick(optionRow(page, QStringLiteral("Smooth scrolling"))->findChild<KitSwitch*>(), Qt::LeftButton);
    EXPECT_TRUE(mouse.preferences().smooth);
    // The wish is stored even though it can't be carried out yet; that is what lets the later
    // check start the takeover without another click on the switch.
    EXPECT_EQ(mouse.state(), MouseScrollController::State::needsAccess);
    EXPECT_TRUE(showsText(page, missing));
    EXPECT_TRUE(showsText(page, QStringLiteral("sudo usermod -aG input")));
    testing::writeShot(page, QStringLiteral("mouse-page-access"));

    // Granting access changes nothing by itself here: someone has to look again, and the button
    // below does so.
    wheels.setAccessProblem(std::nullopt);
    V2Button* check = nullptr;
    for (V2Button* button : page.findChildren<V2Button*>())
        if (button->isVisibleTo(&page) && button->accessibleName().contains(QStringLiteral("Check Again")))
            check = button;
    ASSERT_TRUE(check);
    // The controller also looks again at intervals, but the state is read right after this click
    // without waiting, so the button has to do the work.
    check->click();
    EXPECT_EQ(mouse.state(), MouseScrollController::State::working);
    EXPECT_TRUE(wheels.filtering());
    EXPECT_FALSE(showsText(page, missing));
    EXPECT_TRUE(page.findChild<DirectionCompare*>());

    auto* box = page.findChild<QScrollArea*>(QStringLiteral("MouseTryIt"));
    ASSERT_TRUE(box);
    // Multiplies before dividing to stay in whole numbers: for a box 170 high the bound is 39 *
    // 170 / 10 = 663, so the content must be more than 3.9 times as high as the box.
    EXPECT_GT(box->widget()->height(), 39 * box->height() / 10) << "forty lines in a 170-pixel box";
    // An angle delta of -120 is one ordinary wheel step down. It is sent straight to the viewport,
    // which handles it before sendEvent returns, so the scroll bar can be read at once.
    QWheelEvent wheel(QPointF(20, 20), box->viewport()->mapToGlobal(QPointF(20, 20)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &wheel);
    EXPECT_GT(box->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace talvorn
