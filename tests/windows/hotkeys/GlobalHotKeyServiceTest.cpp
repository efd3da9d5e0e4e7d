/*
 * Tests how global shortcuts are grabbed and how a key press leads to one arrangement at a time.
 * Applying a map gives a state for each arrangement and grabs the usable keys; a press then starts
 * the handler through a posted event, and the service stays busy until the returned future ends or
 * a deadline expires. The fixture controls both: promises end only when a test finishes them, and
 * deadlines are stored and fired by hand instead of by a timer. Most tests therefore install a
 * handler, apply shortcuts, press, and settle between steps.
 */
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"

#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QPromise>
#include <deque>

namespace talvorn {
namespace {

using platform::HotKeyCombination;
using State = GlobalHotKeyRegistrationState;

// Builds the form in which the fake knows a grab: key code and modifier bits, without the label.
// The cast narrows the modifiers to 32 bits.
HotKeyCombination combination(const KeyboardShortcut& value) {
    return {value.keyCode, static_cast<quint32>(value.modifiers.rawValue)};
}

void settle() {
    // Handlers start, and futures report their end, through posted events.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

class GlobalHotKeyServiceTest : public ::testing::Test {
protected:
    struct Deadline {
        std::chrono::milliseconds delay;
        std::function<void()> expired;
    };

    platform::FakeHotKeys hotKeys;
    std::deque<Deadline> deadlines;
    // Declared after the fake keys and the deadline list, because the service is built on the
    // first and its callback appends to the second.
    GlobalHotKeyService service{hotKeys,
                                [this](std::chrono::milliseconds delay, std::function<void()> expired) {
                                    deadlines.push_back({delay, std::move(expired)});
                                }};
    QList<WindowArrangement> ran;
    // Adding at the end of a deque leaves references to its elements valid, so a promise stays
    // where it is while later arrangements start.
    std::deque<QPromise<void>> running;

    // A handler whose arrangements end only when the test says so.
    void installHandler() {
        service.setActionHandler([this](WindowArrangement arrangement) {
            ran << arrangement;
            QPromise<void>& promise = running.emplace_back();
            // The future is handed out started but unfinished, which keeps the service busy until
            // a test calls finish().
            promise.start();
            return promise.future();
        });
    }

    void press(WindowArrangement arrangement) {
        const auto value = defaultWindowShortcuts().value(arrangement);
        // Takes the keys from the defaults, so these must have been applied first. A failed
        // assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(hotKeys.press(combination(value)));
        ASSERT_TRUE(hotKeys.release(combination(value)));
        settle();
    }
};

TEST_F(GlobalHotKeyServiceTest, AnswersEveryArrangement) {
    installHandler();
    const auto none = service.apply({});
    // Arrangements without a shortcut are answered too, as inactive, so the count is 80 even for
    // an empty map.
    EXPECT_EQ(none.size(), 80);
    EXPECT_TRUE(
        std::all_of(none.cbegin(), none.cend(), [](State state) { return state == State::inactive; }));
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());

    const auto states = service.apply(defaultWindowShortcuts());
    ASSERT_EQ(states.size(), 80);
    for (const WindowArrangement arrangement : allWindowArrangements()) {
        const bool assigned = defaultWindowShortcuts().contains(arrangement);
        EXPECT_EQ(states.value(arrangement), assigned ? State::active : State::inactive)
            << rawValue(arrangement).toStdString();
    }
    EXPECT_EQ(hotKeys.grabbed().size(), 5);
}

TEST_F(GlobalHotKeyServiceTest, DuplicatedAndShiftOnlyShortcutsAreConflicts) {
    installHandler();
    const ShortcutModifiers commandOptionControl(7);
    // Left and top half share key code 123 and modifiers under different labels, so the label does
    // not matter and neither of them wins. Bottom half has a key to itself but only Shift as
    // modifier. Maximize stays active beside the three conflicts.
    const auto states = service.apply({
        {WindowArrangement::leftHalf, {123, "←", commandOptionControl}},
        {WindowArrangement::topHalf, {123, "Left", commandOptionControl}},
        {WindowArrangement::bottomHalf, {125, "↓", ShortcutModifiers(ShortcutModifiers::shift)}},
        {WindowArrangement::maximize, {36, "↩", commandOptionControl}},
    });
    EXPECT_EQ(states.value(WindowArrangement::leftHalf), State::conflict);
    EXPECT_EQ(states.value(WindowArrangement::topHalf), State::conflict);
    EXPECT_EQ(states.value(WindowArrangement::bottomHalf), State::conflict);
    EXPECT_EQ(states.value(WindowArrangement::maximize), State::active);
}

TEST_F(GlobalHotKeyServiceTest, RunsOneArrangementAtATime) {
    installHandler();
    service.apply(defaultWindowShortcuts());

    press(WindowArrangement::leftHalf);
    ASSERT_EQ(ran, QList<WindowArrangement>{WindowArrangement::leftHalf});

    // Dropped while the first runs, also for another arrangement's key, and not run later.
    press(WindowArrangement::rightHalf);
    press(WindowArrangement::leftHalf);
    EXPECT_EQ(ran.size(), 1);

    running.front().finish();
    // The end of the future arrives through the event loop; without this the next press would
    // still find the service busy.
    settle();
    EXPECT_EQ(ran.size(), 1);
    press(WindowArrangement::maximize);
    EXPECT_EQ(ran, (QList<WindowArrangement>{WindowArrangement::leftHalf, WindowArrangement::maximize}));
}

TEST_F(GlobalHotKeyServiceTest, WithoutAHandlerNoKeyIsGrabbed) {
    const auto states = service.apply(defaultWindowShortcuts());
    EXPECT_TRUE(
        std::all_of(states.cbegin(), states.cend(), [](State state) { return state == State::inactive; }));
    // Looks at the requests, not just the keys held, to show that no grab was even tried.
    EXPECT_TRUE(hotKeys.requestedGrabs().isEmpty());

    installHandler();
    service.apply(defaultWindowShortcuts());
    EXPECT_EQ(hotKeys.grabbed().size(), 5);

    // Taking the handler away frees the keys at once, before the next apply.
    service.setActionHandler({});
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
}

TEST_F(GlobalHotKeyServiceTest, AHandlerThatIsDoneWhenItReturnsFreesTheServiceAtOnce) {
    service.setActionHandler([this](WindowArrangement arrangement) {
        ran << arrangement;
        // The future has already ended when the service receives it, so the second press must be
        // accepted without any finish().
        return QtFuture::makeReadyFuture();
    });
    service.apply(defaultWindowShortcuts());
    press(WindowArrangement::center);
    press(WindowArrangement::restore);
    EXPECT_EQ(ran, (QList<WindowArrangement>{WindowArrangement::center, WindowArrangement::restore}));
}

TEST_F(GlobalHotKeyServiceTest, UnknownIdentifiersAreIgnored) {
    installHandler();
    // Identifiers are case-sensitive: this differs from the valid "leftHalf" only in its first
    // letter. Neither call may set a deadline or leave the service busy, which the valid
    // identifier below confirms.
    service.handleShortcut("LeftHalf");
    service.handleShortcut("notAnArrangement");
    settle();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(deadlines.empty());

    // Nothing is left running.
    service.handleShortcut("restore");
    settle();
    EXPECT_EQ(ran, QList<WindowArrangement>{WindowArrangement::restore});
}

TEST_F(GlobalHotKeyServiceTest, GivingUpKeysCancelsButKeepsTheArrangementRunning) {
    installHandler();
    service.apply(defaultWindowShortcuts());
    press(WindowArrangement::leftHalf);
    ASSERT_EQ(running.size(), 1u);

    // Cancelling is only a request to the handler. The promise is cancelled but not finished, so
    // the service still counts the arrangement as running.
    service.unregisterAll();
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_TRUE(running.front().isCanceled());

    // Registered again before the handler returned: presses are still dropped until it does.
    service.apply(defaultWindowShortcuts());
    press(WindowArrangement::rightHalf);
    EXPECT_EQ(ran.size(), 1);

    running.front().finish();
    settle();
    press(WindowArrangement::rightHalf);
    EXPECT_EQ(ran, (QList<WindowArrangement>{WindowArrangement::leftHalf, WindowArrangement::rightHalf}));
}

TEST_F(GlobalHotKeyServiceTest, CancelBeforeTheHandlerStartedReachesIt) {
    installHandler();
    service.apply(defaultWindowShortcuts());
    const auto left = combination(defaultWindowShortcuts().value(WindowArrangement::leftHalf));
    // Presses the key without settling, unlike press(), so the handler's start is still waiting in
    // the event queue when the keys are given up.
    ASSERT_TRUE(hotKeys.press(left));
    service.unregisterAll();
    settle();

    // The handler runs all the same, and the future it returns is cancelled on arrival.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(running.front().isCanceled());
}

TEST_F(GlobalHotKeyServiceTest, StuckArrangementIsReleasedAfterItsDeadline) {
    installHandler();
    service.apply(defaultWindowShortcuts());
    press(WindowArrangement::leftHalf);
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(deadlines.front().delay, std::chrono::milliseconds(2000));

    press(WindowArrangement::rightHalf);
    EXPECT_EQ(ran.size(), 1);

    // Fires the deadline by hand. Unlike giving up the keys, it cancels the arrangement and also
    // frees the service, so the next press runs although the first promise is still unfinished.
    deadlines.front().expired();
    EXPECT_TRUE(running.front().isCanceled());
    press(WindowArrangement::rightHalf);
    EXPECT_EQ(ran, (QList<WindowArrangement>{WindowArrangement::leftHalf, WindowArrangement::rightHalf}));

    // The stuck arrangement ending late, or its deadline firing again, does not end the one running now.
    running.front().finish();
    // Both late signals belong to left half, while right half is running now. If either counted,
    // maximize would start below and the size would be 3.
    deadlines.front().expired();
    settle();
    press(WindowArrangement::maximize);
    EXPECT_EQ(ran.size(), 2);

    // The last promise is the one for right half; only its end lets maximize run.
    running.back().finish();
    settle();
    press(WindowArrangement::maximize);
    EXPECT_EQ(ran.size(), 3);
}

} // namespace
} // namespace talvorn
