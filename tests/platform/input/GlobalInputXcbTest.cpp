/*
 * Feeds made-up pointer and keyboard events to a real X server and checks which input events a
 * monitor reports for them. A second client sends them through XTest, the server passes them on,
 * and the monitor's callback appends them to a list that the tests poll with a time limit. Steps
 * build on one another: a button or modifier stays down until its release is sent, and many waits
 * look at the last event seen. The first test covers mouse, keys, wheel and the end of monitoring;
 * the second follows one of two twin modifier keys.
 */
#include "platform/input/GlobalInputXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace talvorn::platform {

namespace {

constexpr xcb_keysym_t escape = 0xff1b;
constexpr xcb_keysym_t shiftLeft = 0xffe1;
constexpr xcb_keysym_t letterA = 0x61;
constexpr xcb_keysym_t superLeft = 0xffeb;
constexpr xcb_keysym_t superRight = 0xffec;

// The type is a core X event code, and the detail is a button number or a keycode. For motion,
// detail 0 makes x and y absolute positions. The sync makes sure the server has handled the event
// before the next step.
void fake(testing::OtherXClient& client, quint8 type, quint8 detail, qint16 x = 0, qint16 y = 0) {
    xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, x, y, 0);
    client.sync();
}

} // namespace

// Drives the server's pointer and keyboard like a user would, through XTest from another client.
TEST(GlobalInputXcbXTest, RawEventsBecomeThePressesDragsAndKeysOfTheSessionWithoutTheirKeyCodes) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    GlobalInputXcb input(*x);
    ASSERT_TRUE(input.canMonitor());

    // The two lists grow together: where[i] is the pointer location read inside the callback for
    // seen[i].
    QList<InputEvent> seen;
    QList<QPointF> where;
    auto monitor =
        input.monitor(InputEventMask::of({InputEvent::Kind::leftMouseDown, InputEvent::Kind::leftMouseDragged,
                                          InputEvent::Kind::leftMouseUp, InputEvent::Kind::keyDown,
                                          InputEvent::Kind::modifiersChanged, InputEvent::Kind::scrollWheel}),
                      [&](const InputEvent& event) {
                          seen.append(event);
                          where.append(input.pointerLocation());
                      });
    ASSERT_TRUE(monitor.has_value());

    testing::OtherXClient client;
    // No button is down yet, so this motion adds no event and the press is the first one seen. It
    // still moves the pointer, which is why the press is expected at (100, 120).
    fake(client, XCB_MOTION_NOTIFY, 0, 100, 120);
    fake(client, XCB_BUTTON_PRESS, 1);
    // Besides waiting, this makes sure the list is not empty, which the later calls to last() rely
    // on.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !seen.isEmpty(); }, 2000)) << "waited 2000 ms for !seen.isEmpty()";
    EXPECT_EQ(seen.first().kind, InputEvent::Kind::leftMouseDown);
    EXPECT_EQ(where.first(), QPointF(100, 120));
    EXPECT_TRUE(input.isMouseButtonPressed());

    // The same kind of motion as before counts as a drag now, because button 1 is still held.
    fake(client, XCB_MOTION_NOTIFY, 0, 200, 220);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().kind == InputEvent::Kind::leftMouseDragged; }, 2000)) << "waited 2000 ms for seen.last().kind == InputEvent::Kind::leftMouseDragged";
    EXPECT_EQ(where.last(), QPointF(200, 220));
    fake(client, XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().kind == InputEvent::Kind::leftMouseUp; }, 2000)) << "waited 2000 ms for seen.last().kind == InputEvent::Kind::leftMouseUp";
    EXPECT_FALSE(input.isMouseButtonPressed());

    fake(client, XCB_KEY_PRESS, client.keycode(shiftLeft));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().kind == InputEvent::Kind::modifiersChanged; }, 2000)) << "waited 2000 ms for seen.last().kind == InputEvent::Kind::modifiersChanged";
    EXPECT_TRUE(seen.last().modifiers.contains(InputModifiers::shift));
    fake(client, XCB_KEY_RELEASE, client.keycode(shiftLeft));
    // Waits for the state with no modifiers left, so that the letter below starts from a clear
    // keyboard.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().modifiers.bits == 0; }, 2000)) << "waited 2000 ms for seen.last().modifiers.bits == 0";

    fake(client, XCB_KEY_PRESS, client.keycode(letterA));
    // The release is sent at once, before the server's auto-repeat could add further key-downs.
    fake(client, XCB_KEY_RELEASE, client.keycode(letterA));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().kind == InputEvent::Kind::keyDown; }, 2000)) << "waited 2000 ms for seen.last().kind == InputEvent::Kind::keyDown";
    EXPECT_FALSE(seen.last().isEscape);
    fake(client, XCB_KEY_PRESS, client.keycode(escape));
    fake(client, XCB_KEY_RELEASE, client.keycode(escape));
    // The letter's event left isEscape false, so only a new event can end this wait.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().isEscape; }, 2000)) << "waited 2000 ms for seen.last().isEscape";

    // A wheel's step, up or down, sideways too, is a scroll and never a button of its own.
    for (quint8 step : {4, 5, 6, 7}) {
        // From step 5 on, the last event is already a scroll left by the step before, so a wait on
        // its kind would pass at once. A growing count proves that a new event came.
        const qsizetype earlier = seen.size();
        fake(client, XCB_BUTTON_PRESS, step);
        fake(client, XCB_BUTTON_RELEASE, step);
        ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.size() > earlier; }, 2000)) << int(step);
        EXPECT_EQ(seen.last().kind, InputEvent::Kind::scrollWheel) << int(step);
        EXPECT_EQ(seen.last().button, step);
    }
    // Leaves time for a late event from the last release, which would then be the last one in the
    // list.
    QTest::qWait(50);
    EXPECT_EQ(seen.last().kind, InputEvent::Kind::scrollWheel) << "the wheel's release is no event";

    const qsizetype before = seen.size();
    // Letting go of the monitor ends the delivery. The click that follows would otherwise add a
    // press and a release.
    monitor->reset();
    fake(client, XCB_MOTION_NOTIFY, 0, 300, 300);
    fake(client, XCB_BUTTON_PRESS, 1);
    fake(client, XCB_BUTTON_RELEASE, 1);
    // Absence cannot be waited for, so the test allows a fixed time in which stray events would
    // arrive.
    QTest::qWait(100);
    EXPECT_EQ(seen.size(), before) << "a monitor that is gone delivers nothing";
}

// The right-hand key itself, whatever its left twin does: dictation's hold-to-talk key.
TEST(GlobalInputXcbXTest, TheRightHandModifierIsFollowedByItselfAndIsNoKeyDown) {
    TALVORN_REQUIRE_X_SERVER();
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    GlobalInputXcb input(*x);
    QList<InputEvent> seen;
    auto monitor = input.monitor(
        InputEventMask::of({InputEvent::Kind::keyDown, InputEvent::Kind::sideModifierChanged}),
        [&](const InputEvent& event) { seen.append(event); });
    ASSERT_TRUE(monitor.has_value());
    testing::OtherXClient client;
    // Keeps the right Super key's events alone, in order, as true for a press and false for a
    // release; those of the left key are passed over.
    const auto sides = [&] {
        QList<bool> presses;
        for (const InputEvent& event : seen)
            if (event.kind == InputEvent::Kind::sideModifierChanged && event.modifierKey == InputEvent::ModifierKey::rightSuper)
                presses.append(event.keyPressed);
        return presses;
    };
    fake(client, XCB_KEY_PRESS, client.keycode(superRight));
    fake(client, XCB_KEY_PRESS, client.keycode(superLeft));
    // Super as a modifier stays on here, because the left key is still down. A monitor that
    // watched the modifier state alone would miss this release; the expected list is true, then
    // false.
    fake(client, XCB_KEY_RELEASE, client.keycode(superRight));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return sides().size() == 2; }, 2000)) << "waited for the right key's press and release";
    EXPECT_EQ(sides(), (QList<bool>{true, false})) << "the release counts while the left twin is held";
    // The left key goes up first, so the letter is typed with no Super held.
    fake(client, XCB_KEY_RELEASE, client.keycode(superLeft));
    fake(client, XCB_KEY_PRESS, client.keycode(letterA));
    fake(client, XCB_KEY_RELEASE, client.keycode(letterA));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return seen.last().kind == InputEvent::Kind::keyDown; }, 2000));
    // Counts over the complete list, so a key-down from any of the earlier Super presses would
    // raise the number above 1.
    const auto keyDowns = std::count_if(seen.begin(), seen.end(), [](const InputEvent& e) { return e.kind == InputEvent::Kind::keyDown; });
    EXPECT_EQ(keyDowns, 1) << "only the letter is a key-down; the Super keys are none";
}

} // namespace talvorn::platform
