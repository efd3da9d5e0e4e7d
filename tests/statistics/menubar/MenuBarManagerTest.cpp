/*
 * Puts a MenuBarManager through its states without a real tray or real time. A test stores
 * preferences, builds the manager from them, then calls the click and pointer callbacks the
 * manager set on the fake bar's items and reads back its state and the items' lengths and images.
 * Time moves only through the virtual clock, so delays are checked to the millisecond. Preferences
 * have to be stored before the manager is built: one that loads as enabled starts hidden, while
 * one switched on later starts shown. The last two tests put the settings section and the Linux
 * bar on top of the same manager.
 */
#include "TALVORN/statistics/menubar/MenuBarManager.h"

#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/statistics/menubar/MenuBarIconsSection.h"
#include "platform/statusitems/HidingStatusBarLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHidingStatusBar.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <gtest/gtest.h>
#include <map>

namespace talvorn {
namespace {

using State = MenuBarManager::State;
using Item = platform::FakeHidingStatusBar::Item;

// A virtual clock: waits run only when the test moves time past them.
class VirtualClock final : public MenuBarClock {
public:
    std::chrono::milliseconds now{0};

    // Handles count up from 1, so 0 is never given out. The due time is absolute, and even a wait
    // of zero runs only at the next advance.
    Handle after(std::chrono::milliseconds delay, std::function<void()> task) override {
        const Handle handle = ++m_next;
        m_waits.emplace(handle, Wait{now + delay, std::move(task)});
        return handle;
    }
    // Erasing a handle that is not in the map does nothing, so cancelling a wait that has already
    // run is harmless.
    void cancel(Handle handle) override { m_waits.erase(handle); }
    std::size_t pending() const { return m_waits.size(); }

    // Runs the waits due within the span in order of time, including those that tasks add on the
    // way if they too fall within it.
    void advance(std::chrono::milliseconds by) {
        const std::chrono::milliseconds until = now + by;
        while (true) {
            auto next = m_waits.end();
            for (auto wait = m_waits.begin(); wait != m_waits.end(); ++wait) {
                // Strictly less, so of two waits due at the same moment the one with the lower
                // handle, asked for first, runs first.
                if (wait->second.due <= until && (next == m_waits.end() || wait->second.due < next->second.due))
                    next = wait;
            }
            if (next == m_waits.end())
                break;
            // Time stands at the due moment while the task runs, so a wait it starts counts from
            // there. Advancing 7.5 s over a 5 s wait that renews itself by 1 s runs it at 5, 6 and
            // 7.
            now = next->second.due;
            std::function<void()> task = std::move(next->second.task);
            // Taken out before it runs: the task may add or cancel waits, and must not find itself
            // still pending.
            m_waits.erase(next);
            task();
        }
        now = until;
    }

private:
    struct Wait {
        std::chrono::milliseconds due;
        std::function<void()> task;
    };
    Handle m_next = 0;
    std::map<Handle, Wait> m_waits;
};

class MenuBarManagerTest : public ::testing::Test {
protected:
    void store(const QJsonObject& object) {
        defaults.setValue(QString::fromLatin1(MenuBarManagerPreferences::key), QJsonDocument(object).toJson());
    }
    // Empty when nothing has been written under the key, which is how the tests see that a change
    // stored nothing.
    std::optional<QByteArray> stored() const { return defaults.data(QString::fromLatin1(MenuBarManagerPreferences::key)); }
    MenuBarManager& make() {
        // The new manager is built before the old one is released, so tests that build a second
        // one reset the first beforehand; otherwise both would be on the same bar for a moment.
        manager = std::make_unique<MenuBarManager>(MenuBarManager::Dependencies{defaults, bar, clock});
        return *manager;
    }
    // Null while the bar has no such item. Looked up on each call, so no pointer to a removed item
    // is kept.
    Item* arrow() const { return bar.item(MenuBarManager::arrowName); }
    Item* divider() const { return bar.item(MenuBarManager::dividerName); }
    Item* outer() const { return bar.item(MenuBarManager::outerDividerName); }

    platform::FakeDefaults defaults;
    platform::FakeHidingStatusBar bar;
    VirtualClock clock;
    // Works on the three members above, so it is declared last and has to end before them.
    std::unique_ptr<MenuBarManager> manager;

    void TearDown() override { manager.reset(); }
};

TEST(MenuBarManagerPreferencesTest, LoadingIsLenientKeyByKey) {
    struct Case {
        const char* json;
        MenuBarManagerPreferences expected;
    };
    // Starts from the defaults, so each row names only what its JSON is expected to change.
    const auto with = [](auto change) {
        MenuBarManagerPreferences preferences;
        change(preferences);
        return preferences;
    };
    // Delays are held to 3 to 120 seconds, so 1 becomes 3 and 500 becomes 120. A value of the
    // wrong type, such as "no", 0 or "5", leaves that key at its default without spoiling the
    // others; anything but an object gives all defaults.
    const Case cases[] = {
        {R"({"hideAfterSeconds": 1})", with([](auto& p) { p.hideAfterSeconds = 3; })},
        {R"({"hideAfterSeconds": 500})", with([](auto& p) { p.hideAfterSeconds = 120; })},
        {R"({"hideAfterSeconds": 20})", with([](auto& p) { p.hideAfterSeconds = 20; })},
        {R"({"enabled": true})", with([](auto& p) { p.enabled = true; })},
        {R"({"enabled": true, "showsDividers": "no", "alwaysHidden": true, "hideAfterSeconds": 30})",
         with([](auto& p) { p.enabled = true; p.alwaysHidden = true; p.hideAfterSeconds = 30; })},
        {R"({"hideAgain": 0, "showOnHover": true, "hideAfterSeconds": "5"})", with([](auto& p) { p.showOnHover = true; })},
        {R"([true])", MenuBarManagerPreferences{}},
        {R"(not json)", MenuBarManagerPreferences{}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(MenuBarManagerPreferences::fromJson(row.json), row.expected) << row.json;

    const MenuBarManagerPreferences odd = with([](auto& p) { p.enabled = true; p.hideAgain = false; p.hideAfterSeconds = 45; });
    EXPECT_EQ(MenuBarManagerPreferences::fromJson(odd.toJson()), odd);
    // Three values were changed but all six keys are written, defaults included.
    EXPECT_EQ(QJsonDocument::fromJson(odd.toJson()).object().keys().size(), 6);
}

TEST(MenuBarManagerLengthTest, TheHidingLengthAndTheLengthsByState) {
    struct Width {
        std::optional<qreal> width;
        bool listed;
        qreal length;
    };
    // 1440 and 2560 give 0.44 of the width, rounded: 633.6 to 634 and 1126.4 to 1126. At 600 that
    // would be 264, yet 352 is expected. A missing width gives the same as 1440, and the listed
    // case gives 10000. The trace prints a missing width as -1.
    for (const Width& row : {Width{1440, false, 634}, Width{600, false, 352}, Width{std::nullopt, false, 634},
                             Width{2560, false, 1126}, Width{1440, true, 10000}})
        EXPECT_EQ(MenuBarManager::hiddenLengthFor(row.width, row.listed), row.length) << row.width.value_or(-1);

    struct Length {
        State state;
        bool outer;
        bool lines;
        qreal length;
    };
    const qreal h = 634;
    // The two dividers differ only in the shown state, where the inner one shrinks to its 12-point
    // line and the outer one keeps its group pushed away. Revealed without lines, either takes no
    // room at all.
    for (const Length& row : {Length{State::hidden, false, true, h}, Length{State::hidden, true, true, h},
                              Length{State::shown, false, true, 12}, Length{State::shown, true, true, h},
                              Length{State::everything, false, true, 12}, Length{State::everything, true, true, 12},
                              Length{State::shown, false, false, 0}, Length{State::everything, true, false, 0}})
        EXPECT_EQ(MenuBarManager::lengthFor(row.state, row.outer, h, row.lines), row.length)
            << int(row.state) << row.outer << row.lines;
}

TEST_F(MenuBarManagerTest, SwitchingOnMakesTheItemsShownWithoutATimerAndOffRemovesThem) {
    MenuBarManager& menu = make();
    EXPECT_EQ(bar.live.size(), 0);
    EXPECT_FALSE(stored()) << "nothing is written at load";

    menu.setEnabled(true);
    ASSERT_TRUE(arrow());
    ASSERT_TRUE(divider());
    EXPECT_FALSE(outer());
    EXPECT_EQ(menu.state(), State::shown);
    EXPECT_FALSE(menu.isRehidePending());
    EXPECT_EQ(divider()->length, 12);
    EXPECT_EQ(divider()->alpha, 0.45);
    EXPECT_EQ(divider()->image->symbol, QStringLiteral("poweron"));
    EXPECT_EQ(arrow()->image->symbol, QStringLiteral("chevron.right"));
    EXPECT_EQ(arrow()->details.accessibilityLabel, QStringLiteral("Show or hide tray icons"));
    EXPECT_TRUE(MenuBarManagerPreferences::fromJson(*stored()).enabled);

    // An equal value stores nothing and rebuilds nothing.
    defaults.remove(QString::fromLatin1(MenuBarManagerPreferences::key));
    const int made = bar.made;
    menu.setEnabled(true);
    menu.update([](MenuBarManagerPreferences& p) { p.hideAfterSeconds = 10; });
    EXPECT_FALSE(stored());
    EXPECT_EQ(bar.made, made);

    menu.update([](MenuBarManagerPreferences& p) { p.alwaysHidden = true; });
    ASSERT_TRUE(outer());
    EXPECT_EQ(outer()->length, 634) << "the always-hidden group stays off the screen while shown";
    EXPECT_EQ(outer()->alpha, 0.3);
    EXPECT_FALSE(outer()->image);

    menu.setEnabled(false);
    EXPECT_EQ(bar.live.size(), 0);
    EXPECT_EQ(menu.state(), State::shown) << "switching off leaves the state as it was";

    // At the next launch the items start hidden.
    manager.reset();
    // A new reference, since the earlier one points to the manager just released. Switched off was
    // what got stored, so this launch makes no items.
    MenuBarManager& again = make();
    EXPECT_EQ(bar.live.size(), 0);
    again.setEnabled(true);
    manager.reset();
    // This launch finds enabled stored, and so makes its items at once.
    make();
    EXPECT_EQ(manager->state(), State::hidden);
    ASSERT_TRUE(divider());
    EXPECT_EQ(divider()->length, 634);
    EXPECT_FALSE(divider()->image);
    EXPECT_EQ(arrow()->image->symbol, QStringLiteral("chevron.left"));
}

TEST_F(MenuBarManagerTest, ClicksMoveBetweenTheStatesAsTheTableSays) {
    struct Case {
        bool alwaysHidden;
        State from;
        bool alternate;
        State to;
        bool timer;
    };
    // Columns: always-hidden group on, state before, alternate click, state after, timer running
    // after. Without that group an alternate click has nothing more to reveal: from hidden it
    // leads to shown, and from shown it stays there and only restarts the timer.
    const Case cases[] = {
        {false, State::hidden, false, State::shown, true},       {false, State::hidden, true, State::shown, true},
        {true, State::hidden, true, State::everything, true},    {true, State::hidden, false, State::shown, true},
        {false, State::shown, false, State::hidden, false},      {false, State::shown, true, State::shown, true},
        {true, State::shown, true, State::everything, true},     {true, State::everything, false, State::hidden, false},
        {true, State::everything, true, State::hidden, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.alwaysHidden << " " << int(row.from) << " " << row.alternate);
        manager.reset();
        MenuBarManagerPreferences preferences;
        preferences.enabled = true;
        preferences.alwaysHidden = row.alwaysHidden;
        defaults.setValue(QString::fromLatin1(MenuBarManagerPreferences::key), preferences.toJson());
        MenuBarManager& menu = make();
        ASSERT_EQ(menu.state(), State::hidden);
        // Each row starts hidden, and one click brings it to its starting state. The rows that
        // start from everything all have the always-hidden group on, which an alternate click
        // needs to get there.
        if (row.from == State::shown)
            arrow()->onClick(false);
        if (row.from == State::everything)
            arrow()->onClick(true);
        ASSERT_EQ(menu.state(), row.from);
        // Puts the reveal and the tested click apart. A timer left from the reveal would fire 8 s
        // after the click, before the check at 9.9 s.
        clock.advance(std::chrono::seconds(2));
        arrow()->onClick(row.alternate);
        EXPECT_EQ(menu.state(), row.to);
        EXPECT_EQ(menu.isRehidePending(), row.timer);
        if (row.timer) {
            // The timer starts again from this click: 10 s from now, not from the first reveal.
            clock.advance(std::chrono::milliseconds(9900));
            EXPECT_EQ(menu.state(), row.to);
            clock.advance(std::chrono::milliseconds(200));
            EXPECT_EQ(menu.state(), State::hidden);
        }
    }
}

TEST_F(MenuBarManagerTest, TheRehideWaitsForThePointerToLeaveTheBarInOneSecondSteps) {
    MenuBarManagerPreferences preferences;
    preferences.enabled = true;
    preferences.hideAfterSeconds = 5;
    defaults.setValue(QString::fromLatin1(MenuBarManagerPreferences::key), preferences.toJson());
    MenuBarManager& menu = make();
    arrow()->onClick(false);
    // Inside the strip, so the timer that ends at 5 s does not hide but looks again at 6 and 7 s.
    bar.pointerAt = QPointF(700, 10);
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(menu.state(), State::shown);
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_EQ(menu.state(), State::shown);
    EXPECT_TRUE(menu.isRehidePending());
    // Just below the strip (24 + 2 points): the next check hides.
    bar.pointerAt = QPointF(700, 26);
    // Time is now 7.999 s. Leaving the bar does not hide by itself; the check due at 8 s does, a
    // millisecond later. A y of exactly 26 already counts as outside.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(menu.state(), State::shown);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(menu.state(), State::hidden);

    // A click while the wait polls hides at once and cancels it.
    arrow()->onClick(false);
    bar.pointerAt = QPointF(700, 10);
    clock.advance(std::chrono::seconds(7));
    arrow()->onClick(false);
    EXPECT_EQ(menu.state(), State::hidden);
    // Hiding by hand must leave no wait behind, or it would act on a later reveal.
    EXPECT_EQ(clock.pending(), 0u);

    // Without hideAgain revealed icons stay.
    menu.update([](MenuBarManagerPreferences& p) { p.hideAgain = false; });
    arrow()->onClick(false);
    clock.advance(std::chrono::minutes(10));
    EXPECT_EQ(menu.state(), State::shown);
}

TEST_F(MenuBarManagerTest, HoverRevealsAfterThreeTenthsAndAHalfOfASecondOnly) {
    MenuBarManagerPreferences preferences;
    preferences.enabled = true;
    preferences.showOnHover = true;
    preferences.alwaysHidden = true;
    preferences.showsDividers = false;
    defaults.setValue(QString::fromLatin1(MenuBarManagerPreferences::key), preferences.toJson());
    MenuBarManager& menu = make();
    ASSERT_TRUE(arrow()->onPointerEntered);
    arrow()->onPointerEntered();
    // One millisecond short of the 350 the pointer has to rest; leaving now cancels the wait, so
    // the second that follows brings nothing.
    clock.advance(std::chrono::milliseconds(349));
    arrow()->onPointerExited();
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(menu.state(), State::hidden) << "passing over the arrow reveals nothing";

    arrow()->onPointerEntered();
    clock.advance(std::chrono::milliseconds(350));
    EXPECT_EQ(menu.state(), State::shown);
    EXPECT_EQ(divider()->length, 0) << "without lines the divider collapses";
    EXPECT_FALSE(divider()->image);

    // Resting again from everything leads back to shown.
    arrow()->onClick(true);
    EXPECT_EQ(menu.state(), State::everything);
    // The hover is not limited to the hidden state: it always leads to shown, which here puts the
    // always-hidden group away again.
    arrow()->onPointerEntered();
    clock.advance(std::chrono::milliseconds(350));
    EXPECT_EQ(menu.state(), State::shown);

    // Changing only the lines keeps the items and the state.
    const int made = bar.made;
    menu.update([](MenuBarManagerPreferences& p) { p.showsDividers = true; });
    // The count of items made tells a change in place from a rebuild, which the unchanged state
    // alone would not.
    EXPECT_EQ(bar.made, made);
    EXPECT_EQ(menu.state(), State::shown);
    EXPECT_EQ(divider()->length, 12);

    // A new screen arrangement recomputes the hiding length at once.
    arrow()->onClick(false);
    bar.width = 600;
    // Called here in place of the bar, which would report a new arrangement this way. The length
    // follows without a click or any time passing.
    bar.screensChanged();
    EXPECT_EQ(divider()->length, 352);
}

TEST_F(MenuBarManagerTest, WhereHidingWorksTheSectionOffersItsSwitchStepsAndOptions) {
    MenuBarManager& menu = make();
    MenuBarIconsSection section(menu);
    EXPECT_FALSE(section.unsupportedNotice());
    ASSERT_TRUE(section.options());
    EXPECT_FALSE(section.options()->isEnabled());
    // The click goes through the section to the manager, and the options become usable in answer
    // to the manager's new state.
    section.masterSwitch()->click();
    EXPECT_TRUE(menu.preferences().enabled);
    EXPECT_TRUE(menu.hasItems());
    EXPECT_TRUE(section.options()->isEnabled());
    // A stored delay outside the five choices stays; picking one replaces it.
    menu.update([](MenuBarManagerPreferences& p) { p.hideAfterSeconds = 20; });
    EXPECT_EQ(menu.preferences().hideAfterSeconds, 20);
    // Emits the picker's signal as a user's choice would. Entries count from 0, so 3 is the fourth
    // of the five and stands for 30 seconds.
    section.delayPicker()->activated(3);
    EXPECT_EQ(menu.preferences().hideAfterSeconds, 30);
    // Rows are found by their title, so a change of wording in the section has to be made here
    // too.
    V3OptionRow* again = section.row(QStringLiteral("Hide again by themselves"));
    ASSERT_TRUE(again);
    qobject_cast<QAbstractButton*>(again->control())->click();
    EXPECT_FALSE(menu.preferences().hideAgain);
    EXPECT_FALSE(section.row(QStringLiteral("After"))->isEnabled());
}

TEST_F(MenuBarManagerTest, OnLinuxSwitchingOnMakesNoItemAndKeepsTheChoice) {
    platform::HidingStatusBarLinux linuxBar;
    // A manager of its own on the Linux bar, but with the fixture's defaults, so stored() sees
    // what it writes.
    MenuBarManager menu(MenuBarManager::Dependencies{defaults, linuxBar, clock});
    ASSERT_TRUE(menu.unsupportedReason());
    EXPECT_EQ(*menu.unsupportedReason(), platform::HidingStatusBarLinux::reason());
    menu.setEnabled(true);
    // The choice and the items are separate: enabled is kept and stored even where the bar can
    // make no item.
    EXPECT_FALSE(menu.hasItems());
    EXPECT_TRUE(menu.preferences().enabled);
    ASSERT_TRUE(stored());
    EXPECT_TRUE(MenuBarManagerPreferences::fromJson(*stored()).enabled);
}

} // namespace
} // namespace talvorn
