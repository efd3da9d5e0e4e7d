/*
 * Drives the selection bar's panel, its menu and its settings card through one controller whose
 * surroundings are all fakes, so no other program or real pointer is needed. The tests either hand
 * the controller a selection directly or send it a press and a release and let it read the fake
 * selection. They then check both sides: what the widgets show, and what the controller's
 * preferences and snapshot hold after a click. Steps within a test build on each other, so their
 * order matters.
 */
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "TALVORN/launcher/selectionbar/SelectionBarSettings.h"
#include "TALVORN/launcher/selectionbar/SelectionBarView.h"

#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeSelectionReader.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Everything a test needs around one controller. The controller is given the other members by
// reference or pointer, so it is declared last: it is built after them and destroyed before them.
struct Views {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    std::shared_ptr<platform::FakeSelectionReader> reader = std::make_shared<platform::FakeSelectionReader>();
    platform::FakeWindowSystem windows;
    platform::FakeApplicationIdentity identity;
    SelectionBarController controller{SelectionBarController::Dependencies{
        defaults, &input, reader, &windows, &identity, nullptr, nullptr, [](const QUrl&) { return true; },
        [](const QString&) { return false; }, {}}};
};

// Shows the text at once, with no bounds and no gesture, so neither the reader nor the application
// in front plays a part. The panel belongs to the controller; the reference is good only while v
// lives.
SelectionBarView& shownBar(Views& v, const QString& text) {
    v.controller.show(SelectionSnapshot{text, std::nullopt}, {300, 300}, false);
    auto* bar = qobject_cast<SelectionBarView*>(v.controller.panel());
    EXPECT_TRUE(bar);
    return *bar;
}

// Names the buttons not hidden within the bar, whether or not the bar itself is on screen. They
// come in the order of the bar's children, and the comparison with copy before menu relies on it.
QStringList visibleButtons(const SelectionBarView& bar) {
    QStringList names;
    for (QToolButton* button : bar.findChildren<QToolButton*>())
        if (button->isVisibleTo(&bar))
            names.append(button->objectName());
    return names;
}

TEST(SelectionBarViewTest, TheBarShowsItsButtonsTheAnswerAndTheDoneMark) {
    Views v;
    SelectionBarView& bar = shownBar(v, QStringLiteral("12 × 3"));
    EXPECT_EQ(visibleButtons(bar).size(), 6); // copy, calculate, search, to-do, snippet, the menu
    QToolButton* calculate = bar.button(SelectionAction::calculate);
    // 12 × 3 is worked out for the label, which shows 36, while the accessible name keeps naming
    // the action.
    EXPECT_EQ(calculate->text(), QStringLiteral("36"));
    EXPECT_EQ(calculate->toolTip(), QStringLiteral("Copy the result"));
    EXPECT_EQ(calculate->accessibleName(), QStringLiteral("Calculate"));
    testing::writeShot(bar, QStringLiteral("selection-bar"));

    // Set before the click, which needs it: with an answer of true, the snippet action must become
    // the one marked done.
    v.controller.saveSnippet = [](const QString&) { return true; };
    bar.button(SelectionAction::snippet)->click();
    EXPECT_EQ(v.controller.done(), SelectionAction::snippet);

    // With every optional button hidden only copy and the menu stay.
    v.controller.change([](SelectionPreferences& p) {
        p.hidden = QSet<SelectionAction>(allSelectionActions().begin(), allSelectionActions().end());
    });
    // The result is not needed: the controller is expected to keep its panel, so bar still refers
    // to the one shown now.
    shownBar(v, QStringLiteral("hello"));
    EXPECT_EQ(visibleButtons(bar), (QStringList{QStringLiteral("selection-copy"), QStringLiteral("selection-menu")}));
}

// First a text from nowhere, then one read after a drag in a known application. Only the second
// gives the menu a separator and an entry for leaving that application out.
TEST(SelectionBarViewTest, TheMenuPausesAndKeepsTheBarOutOfTheTextsApplication) {
    Views v;
    SelectionBarView& bar = shownBar(v, QStringLiteral("hello"));
    // Emitted by hand, so the entries are brought up to date without opening a popup.
    emit bar.menu()->aboutToShow();
    // No application known for the text: only the three pauses.
    EXPECT_EQ(bar.menu()->actions().size(), 3);

    v.identity.setApplicationName(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor"));
    // Process 77 links three fakes: it owns the selection here, has an application id below, and
    // owns the active window. All three must agree for the text to be traced to the editor.
    v.reader->setSelection(platform::SelectedText{QStringLiteral("hello"), std::nullopt, 77, std::nullopt});
    v.identity.setProcess(77, QStringLiteral("org.gnome.gedit"));
    platform::WindowDescription window;
    window.id = 9;
    window.pid = 77;
    window.applicationId = QStringLiteral("org.gnome.gedit");
    v.windows.addWindow(window);
    v.windows.setActiveWindow(9);
    v.controller.change([](SelectionPreferences& p) { p.enabled = true; });
    v.input.setPointer({100, 100});
    // The pointer is placed before each event. Press and release lie 100 px and 0.2 seconds apart,
    // which makes this a drag and not a click.
    v.input.send(talvorn::platform::FakeGlobalInput::event(talvorn::platform::InputEvent::Kind::leftMouseDown, 1.0));
    v.input.setPointer({200, 100});
    v.input.send(talvorn::platform::FakeGlobalInput::event(talvorn::platform::InputEvent::Kind::leftMouseUp, 1.2));
    ASSERT_TRUE(testing::waitUntil([&] { return v.controller.snapshot().has_value(); }, 3000)) << "waited for the bar";

    emit bar.menu()->aboutToShow();
    const QList<QAction*> entries = bar.menu()->actions();
    // Three pauses at 0 to 2, the separator at 3, the application at 4. An ASSERT, since the lines
    // below index up to 4.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_TRUE(entries.at(3)->isSeparator());
    EXPECT_EQ(entries.at(4)->text(), QStringLiteral("Never in Text Editor"));
    testing::writeShot(bar, QStringLiteral("selection-bar-menu"));
    entries.at(4)->trigger();
    // The id is stored, not the name shown in the menu, and the bar over the excluded application
    // goes away at once.
    EXPECT_TRUE(v.controller.preferences().excludedBundleIDs.contains(QStringLiteral("org.gnome.gedit")));
    EXPECT_FALSE(v.controller.snapshot());
}

// One card is taken through its states in turn: off, on, paused, resumed, no exclusions, no
// accessible text, and a mouse that cannot be watched.
TEST(SelectionBarViewTest, TheSettingsCardShowsWhatTheStateCallsFor) {
    Views v;
    SelectionBarSettings card(v.controller);
    card.resize(720, 600);
    card.show();
    // Off and not paused: the switch row alone.
    EXPECT_FALSE(card.accessRow()->isVisibleTo(&card));
    EXPECT_FALSE(card.pausedRow()->isVisibleTo(&card));
    EXPECT_FALSE(card.buttonsSection()->isVisibleTo(&card));

    emit card.optionRow()->toggled(true);
    EXPECT_TRUE(v.controller.preferences().enabled);
    EXPECT_TRUE(v.controller.isWatching());
    EXPECT_TRUE(card.buttonsSection()->isVisibleTo(&card));
    // Copy cannot be hidden, so it has no checkbox and the lookup gives null.
    EXPECT_FALSE(card.checkbox(SelectionAction::copy));
    // A ticked box means the button is shown, so this click unticks it and adds the action to
    // hidden.
    card.checkbox(SelectionAction::todo)->click();
    EXPECT_TRUE(v.controller.preferences().hidden.contains(SelectionAction::todo));
    // The defaults are sorted before comparing because the card must list its rows in sorted
    // order.
    EXPECT_EQ(card.excludedRows(), [] {
        QStringList ids(SelectionPreferences::defaultExcludedBundleIDs().begin(),
                        SelectionPreferences::defaultExcludedBundleIDs().end());
        ids.sort();
        return ids;
    }());
    // The switch's knob slides; the picture waits for it to rest.
    QTest::qWait(400);
    testing::writeShot(card, QStringLiteral("selection-bar-settings"));

    v.controller.pause(1800);
    EXPECT_TRUE(card.pausedRow()->isVisibleTo(&card));
    // Only the start is compared, as the rest depends on the time of the run.
    EXPECT_TRUE(card.pausedText()->text().startsWith(QStringLiteral("Paused until ")));
    testing::writeShot(card, QStringLiteral("selection-bar-settings-paused"));
    card.findChild<QAbstractButton*>(QStringLiteral("selectionResume"))->click();
    EXPECT_FALSE(card.pausedRow()->isVisibleTo(&card));

    // Allowing every application again leaves the heading and the note with no rows.
    for (const QString& id : card.excludedRows())
        card.findChild<QAbstractButton*>(QStringLiteral("selectionAllow-") + id)->click();
    EXPECT_TRUE(card.excludedRows().isEmpty());
    EXPECT_TRUE(v.controller.preferences().excludedBundleIDs.isEmpty());

    // Without the accessibility bus the card says only the X selection is left, and its switch is the
    // user's to turn on.
    EXPECT_FALSE(card.accessRow()->isVisibleTo(&card));
    v.reader->setReadsAccessibleText(false);
    // Called by hand after the fake reader changed; the changes made through the controller above
    // reached the card without it.
    card.refresh();
    EXPECT_TRUE(card.accessRow()->isVisibleTo(&card));
    EXPECT_FALSE(v.controller.preferences().readsPrimarySelection);
    emit card.primaryRow()->toggled(true);
    EXPECT_TRUE(v.controller.preferences().readsPrimarySelection);
    // The choice must also survive being encoded and decoded again.
    EXPECT_TRUE(SelectionPreferences::decode(v.controller.preferences().encode())->readsPrimarySelection);
    // Put back, so that the access row below is due to the mouse alone.
    v.reader->setReadsAccessibleText(true);

    // A session where the mouse cannot be watched says so beside Check Again.
    v.input.setCanMonitor(false);
    card.findChild<QAbstractButton*>(QStringLiteral("selectionCheckAgain"))->click();
    EXPECT_TRUE(card.accessRow()->isVisibleTo(&card));
    EXPECT_FALSE(v.controller.isWatching());
    testing::writeShot(card, QStringLiteral("selection-bar-settings-no-access"));
}

} // namespace
} // namespace talvorn
