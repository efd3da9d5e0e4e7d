/*
 * Drives the radial controller from input to result with fake settings, input and hot keys: events
 * open the ring, the pointer or the arrows light a slice, and a release, key or click chooses or
 * closes. Rig builds the controller with short delays and records the commands it is told to
 * perform. Opening by the hold key, lighting by the pointer and running a slice happen later on
 * timers, so tests wait for them; closing is checked at once. Tests that expect nothing to happen
 * wait longer than the delay concerned.
 */
#include "TALVORN/devices/radial/RadialController.h"

#include "TALVORN/kit/KitAccessibleEvents.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/devices/radial/RadialTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

namespace talvorn {
namespace {

using platform::InputEvent;
using platform::InputModifiers;

// Far enough from the left and top edges for a medium ring, which needs 210 on each side, to open
// centred on it.
constexpr QPointF pointer{400, 300};

// `modifiers` holds the modifiers reported as down along with the event, which may include the
// key's own.
InputEvent sideKey(InputEvent::ModifierKey key, bool pressed, quint8 modifiers = 0) {
    InputEvent event;
    event.kind = InputEvent::Kind::sideModifierChanged;
    event.modifierKey = key;
    event.keyPressed = pressed;
    event.modifiers.bits = modifiers;
    return event;
}

InputEvent keyDown(bool escape = false) {
    InputEvent event;
    event.kind = InputEvent::Kind::keyDown;
    event.isEscape = escape;
    return event;
}

RadialItem commandSlice(RadialCommand command) { return RadialItem::fromCommand(command); }

// The controller works on the three fakes, so they are declared before it and destroyed after it.
struct Rig {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    platform::FakeHotKeys keys;
    std::unique_ptr<RadialController> radial;
    QList<RadialCommand> performed;

    explicit Rig(std::optional<QVariant> stored = std::nullopt) {
        // Stored before the controller is made, so that it finds the record when it first reads
        // its preferences.
        if (stored)
            static_cast<void>(defaults.setValue(RadialPreferences::defaultsKey, *stored));
        input.setPointer(pointer);
        make();
    }

    void make() {
        RadialController::Dependencies deps = talvorn::testing::radialTestDependencies(defaults, input);
        deps.keys = &keys;
        radial = std::make_unique<RadialController>(std::move(deps));
        // Short delays keep the tests quick. The waits below are measured against them: 30 ms to
        // hold, 40 to dwell on a group, 60 before a mouse release chooses, and none in the runner.
        RadialController::Timing timing;
        timing.holdDelay = std::chrono::milliseconds(30);
        timing.dwell = std::chrono::milliseconds(40);
        timing.mouseReleaseChooses = std::chrono::milliseconds(60);
        timing.runner = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        radial->setTiming(timing);
        radial->perform = [this](RadialCommand command) { performed.append(command); };
        radial->setListening(true);
    }

    void enableWith(std::vector<RadialItem> slices) {
        // Replaces all menus with a single one and leaves the other preferences, such as the
        // trigger, as they were.
        radial->update([&](RadialPreferences& preferences) {
            preferences.enabled = true;
            preferences.menus = {RadialMenu{QUuid::createUuid(), std::nullopt, std::nullopt, std::move(slices)}};
        });
    }
};

// The slice above the centre of a ring of `count`, where slice 0 sits.
QPointF above(QPointF centre) { return centre + QPointF(0, -80); }

TEST(RadialControllerTest, HoldingRightAltAloneOpensTheRingAfterTheDelayAndNothingElseDoes) {
    struct Case {
        const char* name;
        quint8 heldBefore;
        bool releaseEarly;
        bool typeAKey;
        bool opens;
    };
    // `heldBefore` is sent as the modifier state of the key press itself. Shift in it stops the
    // ring, but Alt alone does not, since Right Alt may report itself there.
    const Case cases[] = {
        {"alone", 0, false, false, true},
        {"released before the delay", 0, true, false, false},
        {"with Shift held", InputModifiers::shift, false, false, false},
        {"then a letter", 0, false, true, false},
        {"its own Alt only", InputModifiers::alt, false, false, true},
    };
    // A new Rig for each case, so no hold timer or open ring carries over.
    for (const Case& c : cases) {
        Rig rig;
        rig.enableWith({commandSlice(RadialCommand::lockScreen)});
        rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, true, c.heldBefore));
        if (c.releaseEarly)
            rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, false));
        if (c.typeAKey)
            rig.input.send(keyDown());
        if (c.opens) {
            EXPECT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->isShown(); }, 2000)) << c.name;
            EXPECT_EQ(rig.radial->ringCenter(), pointer) << c.name;
        } else {
            // Four times the hold delay, so a ring that was going to open would have done so.
            QTest::qWait(120);
            EXPECT_FALSE(rig.radial->isShown()) << c.name;
        }
    }
}

TEST(RadialControllerTest, ReleasingTheHoldKeyChoosesTheLitSliceEvenWhileItsLeftTwinIsHeld) {
    Rig rig;
    rig.enableWith({commandSlice(RadialCommand::lockScreen), commandSlice(RadialCommand::keepAwake)});
    rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, true));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->isShown(); }, 2000)) << "the ring opening";
    rig.input.setPointer(above(rig.radial->ringCenter()));
    // The pointer is followed on a timer; releasing before slice 0 is lit would choose nothing.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->state().hovered == 0; }, 2000)) << "slice 0 lit";
    // Left Alt went down meanwhile: Alt stays held while Right Alt comes up.
    rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, false, InputModifiers::alt));
    // The ring closes within the release itself, but the slice runs a little later, so only the
    // second check waits.
    EXPECT_FALSE(rig.radial->isShown());
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !rig.performed.isEmpty(); }, 2000)) << "the slice running";
    EXPECT_EQ(rig.performed, QList{RadialCommand::lockScreen});
}

// `button` is X's number for the button, not the one kept in the preferences.
InputEvent mouseButton(quint8 button, bool down) {
    InputEvent event;
    event.kind = down ? InputEvent::Kind::otherMouseDown : InputEvent::Kind::otherMouseUp;
    event.button = button;
    return event;
}

TEST(RadialControllerTest, TheChosenMouseButtonOpensTheRingAndItsLateReleaseChoosesTheLitSlice) {
    Rig rig;
    rig.enableWith({commandSlice(RadialCommand::lockScreen), commandSlice(RadialCommand::keepAwake)});
    // The stored "back button" (3) is X's button 8.
    rig.radial->update([](RadialPreferences& preferences) {
        preferences.trigger = RadialTrigger::mouseButton;
        preferences.mouseButton = 3;
    });
    // 9 and 2 are X's numbers for other buttons than the chosen one.
    rig.input.send(mouseButton(9, true));
    rig.input.send(mouseButton(2, true));
    EXPECT_FALSE(rig.radial->isShown()) << "other buttons open nothing";
    rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, true));
    // Well past the 30 ms hold delay.
    QTest::qWait(80);
    EXPECT_FALSE(rig.radial->isShown()) << "the hold key is not watched meanwhile";

    // Unlike the hold key, the button opens the ring at once, with no delay to wait for.
    rig.input.send(mouseButton(8, true));
    ASSERT_TRUE(rig.radial->isShown());
    rig.input.setPointer(above(rig.radial->ringCenter()));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->state().hovered == 0; }, 2000)) << "slice 0 lit";
    // A quick click leaves the ring open; a later release runs the lit slice.
    QTest::qWait(80);
    // This comes at least 80 ms after the press, past the 60 ms from which a release chooses.
    rig.input.send(mouseButton(8, false));
    EXPECT_FALSE(rig.radial->isShown());
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !rig.performed.isEmpty(); }, 2000)) << "the slice running";
    EXPECT_EQ(rig.performed, QList{RadialCommand::lockScreen});

    // Pressed again while open, the button closes it.
    rig.input.send(mouseButton(8, true));
    rig.input.send(mouseButton(8, false));
    ASSERT_TRUE(rig.radial->isShown()) << "released at once: still open";
    rig.input.send(mouseButton(8, true));
    EXPECT_FALSE(rig.radial->isShown());
    // Still the one command from before: closing with the button ran nothing.
    EXPECT_EQ(rig.performed.size(), 1);
}

TEST(RadialControllerTest, ReleaseInTheDeadZoneEscapeAndClicksElsewhereCloseWithoutRunning) {
    Rig rig;
    rig.enableWith({commandSlice(RadialCommand::lockScreen)});
    rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, true));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->isShown(); }, 2000)) << "the ring opening";
    // About 14 from the centre, too near to light a slice.
    rig.input.setPointer(rig.radial->ringCenter() + QPointF(10, 10));
    // Gives the tracking time to see the new position before the key comes up.
    QTest::qWait(30);
    rig.input.send(sideKey(InputEvent::ModifierKey::rightAlt, false));
    EXPECT_FALSE(rig.radial->isShown());

    // Opened without holding: Escape closes; a click on the ring does not, one beside it does.
    rig.radial->show(false);
    ASSERT_TRUE(rig.radial->isShown());
    rig.input.send(keyDown(true));
    EXPECT_FALSE(rig.radial->isShown());
    rig.radial->show(false);
    InputEvent click;
    click.kind = InputEvent::Kind::leftMouseDown;
    // The click carries no position of its own; it is judged by where the pointer is, here the
    // centre of the ring.
    rig.input.send(click);
    EXPECT_TRUE(rig.radial->isShown()) << "a click on the ring is the ring's";
    // The ring was opened at (410, 310) and the pointer is now at (700, 300): 290 to the side,
    // beyond the 210 of half the panel.
    rig.input.setPointer(pointer + QPointF(300, 0));
    rig.input.send(click);
    EXPECT_FALSE(rig.radial->isShown());
    // The runner has no delay here, so a slice chosen by mistake would have run by now.
    QTest::qWait(30);
    EXPECT_TRUE(rig.performed.isEmpty());
}

TEST(RadialControllerTest, ARingOpenedWithoutAHeldKeyHoldsTheKeyboardUntilItClosesAndItsKeysWorkIt) {
    Rig rig;
    // Slice 1 of the ring is a group with a ring of its own; slices 0 and 2 are leaves.
    RadialItem group = commandSlice(RadialCommand::leftHalf);
    group.children = std::vector{commandSlice(RadialCommand::rightHalf), commandSlice(RadialCommand::maximize)};
    rig.enableWith({commandSlice(RadialCommand::lockScreen), group, commandSlice(RadialCommand::center)});
    // Sends a key the way the held keyboard would deliver it; the result tells whether it was
    // taken.
    const auto type = [&rig](int key) { return rig.keys.typeHeld({key, Qt::NoModifier, QString()}); };

    rig.radial->show(true);
    EXPECT_FALSE(rig.keys.isKeyboardHeld()) << "a ring opened by a held key leaves the keyboard alone";
    rig.radial->hide();

    rig.radial->show(false);
    ASSERT_TRUE(rig.keys.isKeyboardHeld());
    // The hold on the keyboard is asked for with a time bound, so that it cannot last for good.
    EXPECT_EQ(rig.keys.lastHoldBound(), RadialController::keyboardBound);
    // Down goes on like Right and Up goes back like Left. With three slices the steps light 2,
    // then round to 0, 1, 0 and round again to 2.
    struct Step {
        int key;
        std::optional<int> lit;
    };
    // From nothing lit: Left lights the last slice; each arrow moves one, round the ring.
    for (const Step& step : {Step{Qt::Key_Left, 2}, Step{Qt::Key_Right, 0}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Up, 0},
                             Step{Qt::Key_Up, 2}}) {
        ASSERT_TRUE(type(step.key));
        EXPECT_EQ(rig.radial->state().hovered, step.lit) << step.key;
    }
    QTest::qWait(40);
    EXPECT_EQ(rig.radial->state().hovered, 2) << "the tracking leaves a lit slice alone while the pointer stays";
    // From slice 2 back to slice 1, the group that Return then opens.
    type(Qt::Key_Left);
    type(Qt::Key_Return);
    EXPECT_EQ(rig.radial->state().depth, 1) << "Return on a group opens its ring";
    // A child ring starts with nothing lit, so a second Return would choose nothing.
    EXPECT_FALSE(rig.radial->state().hovered);
    type(Qt::Key_Backspace);
    EXPECT_EQ(rig.radial->state().depth, 0);
    type(Qt::Key_Escape);
    EXPECT_FALSE(rig.radial->isShown());
    EXPECT_FALSE(rig.keys.isKeyboardHeld()) << "closing lets the keyboard go";

    rig.radial->show(false);
    type(Qt::Key_Return);
    EXPECT_TRUE(rig.radial->isShown()) << "Return with nothing lit chooses nothing";
    // With nothing lit, Right starts at slice 0.
    type(Qt::Key_Right);
    // Slices run clockwise from the top, 120 degrees each with three of them. (70, 40) lies right
    // and below, about 120 degrees round, which is the middle of slice 1.
    rig.input.setPointer(rig.radial->ringCenter() + QPointF(70, 40));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->state().hovered == 1; }, 2000))
        << "a move of the pointer lights what it points at again";
    // On from the slice the pointer lit, 1, to slice 2, the leaf that Space then chooses just as
    // Return would.
    type(Qt::Key_Right);
    type(Qt::Key_Space);
    EXPECT_FALSE(rig.radial->isShown());
    EXPECT_FALSE(rig.keys.isKeyboardHeld());
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !rig.performed.isEmpty(); }, 2000)) << "the lit leaf running";
    EXPECT_EQ(rig.performed, QList{RadialCommand::center});
}

// The ring takes no focus, so a reader hears of it only by its notification: opened for the keyboard,
// with nothing selected, it says where the arrows start; opened by a held key, worked by the pointer,
// it says only what it is.
TEST(RadialControllerTest, TheOpenedRingTellsAReaderWhereTheArrowsStart) {
    struct Row {
        bool holding;
        const char* told;
    };
    for (const Row& row : {Row{false, "Radial menu, 3 items, none selected. Right arrow selects Lock."},
                           Row{true, "Radial menu, 3 items"}}) {
        Rig rig;
        // Takes the place of the controller Rig made, this time with the panel shown, since the
        // notification comes from there. The short timings and the perform hook are not set on it;
        // this test needs neither.
        RadialController::Dependencies deps = talvorn::testing::radialTestDependencies(rig.defaults, rig.input);
        deps.keys = &rig.keys;
        deps.showsPanel = true;
        rig.radial = std::make_unique<RadialController>(std::move(deps));
        rig.enableWith({commandSlice(RadialCommand::lockScreen), commandSlice(RadialCommand::maximize),
                        commandSlice(RadialCommand::center)});
        QStringList told;
        // Set before the ring opens, because the notification is sent while it does. The listener
        // refers to the local `told`, so it is taken out again before that goes out of scope.
        KitAccessibleEvents::setListener([&told](QAccessibleEvent& event) {
            QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(event.object());
            if (event.type() == QAccessible::ObjectShow && notification && notification->role() == QAccessible::Notification)
                told.append(notification->text(QAccessible::Name));
        });
        rig.radial->show(row.holding);
        KitAccessibleEvents::setListener({});
        // Joined with a bar, so a second notification would make the texts differ as well.
        EXPECT_EQ(told.join(QLatin1Char('|')).toStdString(), row.told) << (row.holding ? "held" : "keyboard");
        // The text names Lock as the first stop of the Right arrow, but nothing is lit yet.
        EXPECT_EQ(rig.radial->state().hovered, std::nullopt) << "a release right away runs nothing";
        rig.radial->hide();
    }
}

TEST(RadialControllerTest, DwellOpensAChildRingTheCentreGoesBackAndALeafNeverOpensByDwelling) {
    Rig rig;
    RadialItem group = commandSlice(RadialCommand::leftHalf);
    group.children = std::vector{commandSlice(RadialCommand::rightHalf), commandSlice(RadialCommand::maximize)};
    // A list of children that is there but empty, which is not the same as a leaf without a list.
    RadialItem emptyGroup = commandSlice(RadialCommand::center);
    emptyGroup.children = std::vector<RadialItem>{};
    rig.enableWith({group, emptyGroup});
    rig.radial->show(true);
    // Kept from now on, since the pointer moves while the ring stays where it opened.
    const QPointF centre = rig.radial->ringCenter();
    // The tracker follows the pointer. Slice 1 of 2 lies below the centre: its empty list never opens.
    rig.input.setPointer(centre + QPointF(0, 80));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->state().hovered == 1; }, 2000)) << "the lower slice lit";
    // Three times the dwell delay.
    QTest::qWait(120);
    EXPECT_EQ(rig.radial->state().depth, 0);
    rig.input.setPointer(above(centre));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return rig.radial->state().depth == 1; }, 2000)) << "the child ring opening";
    rig.input.setPointer(centre);
    // Both rings hold two slices, so the count alone does not tell them apart; the depth does.
    EXPECT_EQ(rig.radial->state().items.size(), 2u);
    EXPECT_FALSE(rig.radial->state().hovered);
    // The middle goes up one level at a time and closes the ring only from the outermost one.
    rig.radial->middle();
    EXPECT_EQ(rig.radial->state().depth, 0);
    EXPECT_EQ(rig.radial->state().items.size(), 2u);
    rig.radial->middle();
    EXPECT_FALSE(rig.radial->isShown());
}

TEST(RadialControllerTest, TheRingStaysInsideTheScreenAndAnEmptyRingOrAPreviewRunsNothing) {
    Rig rig;
    rig.enableWith({commandSlice(RadialCommand::lockScreen)});
    // Near the lower left corner, so the centre has to be moved in on both axes.
    rig.input.setPointer({3, 795});
    rig.radial->show(false);
    // Medium ring: half the panel is 140 + 70.
    EXPECT_EQ(rig.radial->ringCenter(), QPointF(210, 800 - 210));
    rig.radial->hide();

    // A menu handed to show is a preview: it is shown in place of the stored one, and choosing a
    // slice gives a message and does not perform it.
    rig.radial->show(false, RadialMenu{QUuid::createUuid(), std::nullopt, std::nullopt, {commandSlice(RadialCommand::keepAwake)}});
    rig.radial->choose(0);
    ASSERT_TRUE(rig.radial->message());
    EXPECT_TRUE(rig.radial->message()->contains(QStringLiteral("would run here")));

    rig.enableWith({});
    rig.radial->show(false);
    // With no slices the ring does not open at all; the message takes its place.
    EXPECT_FALSE(rig.radial->isShown());
    EXPECT_EQ(rig.radial->message(), RadialController::emptyMenuMessage);
    QTest::qWait(30);
    EXPECT_TRUE(rig.performed.isEmpty());
}

// Each case starts from a stored value, and the first save must not destroy what could not be
// read.
TEST(RadialControllerTest, AnUnreadableStoredRecordIsKeptAsideBeforeTheFirstSaveReplacesIt) {
    const QByteArray readable = RadialPreferences{}.toJson();
    // Valid JSON with a readable "enabled", but its one menu cannot be read, so the record as a
    // whole has to be kept.
    const QByteArray badRings = QByteArrayLiteral(R"({"enabled":true,"menus":[{"id":"x"}]})");
    struct Case {
        const char* name;
        QVariant stored;
        bool kept;
    };
    const Case cases[] = {
        {"not JSON", QByteArrayLiteral("{not json"), true},
        {"rings that cannot be read", badRings, true},
        {"another kind of value", QVariant(qint64(7)), true},
        {"a readable record", readable, false},
    };
    for (const Case& c : cases) {
        Rig rig(c.stored);
        // Switching to the opposite value makes sure the record differs, since an equal one would
        // not be saved.
        rig.radial->setEnabled(!rig.radial->preferences().enabled);
        const auto recovery = rig.defaults.value(RadialController::recoveryKey);
        EXPECT_EQ(recovery.has_value(), c.kept) << c.name;
        // The copy must be the stored value itself, of the same type, down to the plain number 7.
        if (c.kept && recovery) {
            EXPECT_EQ(*recovery, c.stored) << c.name;
        }
        const auto saved = rig.defaults.data(RadialPreferences::defaultsKey);
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(RadialPreferences::fromJson(*saved), rig.radial->preferences()) << c.name;
        // A later save keeps the user's older record aside as it was.
        rig.radial->setEnabled(!rig.radial->preferences().enabled);
        // The second save finds a record it can read, so it must neither replace the copy nor make
        // one where there was none.
        EXPECT_EQ(rig.defaults.value(RadialController::recoveryKey), recovery) << c.name;
    }
}

TEST(RadialControllerTest, OnlyTriggerChangesReapplyTheTrigger) {
    Rig rig;
    // Counts how often the controller says its trigger has to be applied again.
    int changes = 0;
    rig.radial->onShortcutConfigurationChanged = [&] { ++changes; };
    rig.radial->update([](RadialPreferences&) {});
    EXPECT_FALSE(rig.defaults.value(RadialPreferences::defaultsKey)) << "an equal record stores nothing";
    // The size does not concern the trigger, so this is stored without a call.
    rig.radial->update([](RadialPreferences& preferences) { preferences.size = RadialSize::large; });
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(rig.defaults.value(RadialPreferences::defaultsKey));
    const KeyboardShortcut shortcut{49, QStringLiteral("Space"), ShortcutModifiers(ShortcutModifiers::control)};
    rig.radial->setShortcut(shortcut);
    EXPECT_EQ(rig.radial->preferences().trigger, RadialTrigger::holdKey) << "setShortcut keeps the trigger";
    rig.radial->assignShortcut(std::nullopt);
    EXPECT_EQ(rig.radial->preferences().trigger, RadialTrigger::holdKey);
    rig.radial->assignShortcut(shortcut);
    EXPECT_EQ(rig.radial->preferences().trigger, RadialTrigger::shortcut);
    // One each for setShortcut and the two calls of assignShortcut. Only assigning a real shortcut
    // also switches the trigger to it; clearing it left the hold key in place.
    EXPECT_EQ(changes, 3);
    rig.radial->setEnabled(true);
    EXPECT_EQ(rig.radial->shortcutAssignments(), (QMap<QString, KeyboardShortcut>{{QStringLiteral("open"), shortcut}}));
    // While a recorder is open nothing listens, not even the hold key.
    rig.radial->update([](RadialPreferences& preferences) { preferences.trigger = RadialTrigger::holdKey; });
    // The first argument says that a recorder is open. Its monitors must all be gone meanwhile, or
    // keys pressed for the recorder would open the ring, and the hold key's one must come back
    // afterwards.
    rig.radial->applyShortcutContext(true, false);
    EXPECT_EQ(rig.input.liveMonitors(), 0);
    rig.radial->applyShortcutContext(false, false);
    EXPECT_EQ(rig.input.liveMonitors(), 1);
}

} // namespace
} // namespace talvorn
