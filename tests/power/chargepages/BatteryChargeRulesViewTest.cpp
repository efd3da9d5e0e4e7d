/*
 * Tests the list of charging rules and the sheet that edits one rule. The view shows the
 * automation held by the controller and turns each row action into a save of the complete rule
 * set, while the editor works on a copy of a rule and hands it over when saved. The cases follow
 * order, deletion and the switch through to the store, then the limit of 32 rules, the lock while
 * a charge limit runs, and the checks a rule must pass.
 */
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/chargepages/BatteryChargeRuleEditor.h"
#include "TALVORN/power/chargepages/BatteryChargeRulesView.h"
#include "tests/power/chargepages/ChargePagesFixture.h"

#include <QPushButton>
#include <QTimeEdit>

namespace talvorn {
namespace {

using testing::ChargePagesFixture;

const QString invalidRule = QStringLiteral("Enter a name, choose a profile, and select at least one day.");

class BatteryChargeRulesTest : public ChargePagesFixture {
protected:
    // The id of the first stored profile, which the tests know as Desk. It needs a controller, so
    // make() must have run.
    QUuid desk() const { return controller->profileLibrary()->profiles[0].id; }
    // Apart from the name, the rule keeps the defaults of a fresh one: enabled, on all seven days,
    // with both times at 0.
    ChargeProfileRule rule(const QString& name) const {
        ChargeProfileRule r = BatteryChargeRulesView::freshRule(desk());
        r.name = name;
        return r;
    }
    // Stores rules named as given, then builds the controller anew so that it reads them.
    void storeRules(const QStringList& names, bool enabled = true) {
        // make() comes first because rule() takes the Desk id from the controller and the save
        // goes through it as well. The new set replaces the rules an earlier call left in the
        // store.
        make();
        ChargeAutomation automation;
        automation.enabled = enabled;
        for (const QString& name : names)
            automation.rules.append(rule(name));
        ASSERT_TRUE(controller->saveAutomation(automation));
    }
    QStringList names() const {
        QStringList list;
        for (const ChargeProfileRule& r : controller->automation()->rules)
            list.append(r.name);
        return list;
    }
    // Rows are found by their position in the list, so after a move or a deletion the same index
    // stands for another rule.
    QWidget* row(const QWidget& view, int index) const {
        return view.findChild<QWidget*>(QStringLiteral("ruleRow%1").arg(index));
    }
};

TEST_F(BatteryChargeRulesTest, rowActionsStoreTheWholeSetAtOnce) {
    storeRules({QStringLiteral("Only")});
    {
        BatteryChargeRulesView single(*controller);
        // A single rule is both first and last, so it can move in neither direction.
        EXPECT_FALSE(button(*row(single, 0), QStringLiteral("moveUp"))->isEnabled());
        EXPECT_FALSE(button(*row(single, 0), QStringLiteral("moveDown"))->isEnabled());
    }

    storeRules({QStringLiteral("Weekdays"), QStringLiteral("Weekend"), QStringLiteral("Nights")});
    BatteryChargeRulesView view(*controller);
    view.setExpanded(true);
    view.resize(560, 320);
    view.show();
    settle();
    ASSERT_TRUE(row(view, 2));
    EXPECT_FALSE(button(*row(view, 0), QStringLiteral("moveUp"))->isEnabled());
    EXPECT_TRUE(button(*row(view, 0), QStringLiteral("moveDown"))->isEnabled());
    EXPECT_FALSE(button(*row(view, 2), QStringLiteral("moveDown"))->isEnabled());
    EXPECT_EQ(text(*row(view, 1), QStringLiteral("ruleProfile")), QStringLiteral("Desk"));

    // Counting from here leaves out the writes made by the setup. Three actions must then cost
    // exactly three writes, one for each complete set.
    const int writes = store.writes;
    button(*row(view, 0), QStringLiteral("moveDown"))->click();
    EXPECT_EQ(names(), (QStringList{"Weekend", "Weekdays", "Nights"}));
    // The row is looked up again after every change. Row 2 is now Nights, which moves above
    // Weekdays, so the deletion that follows hits Nights at row 1.
    button(*row(view, 2), QStringLiteral("moveUp"))->click();
    EXPECT_EQ(names(), (QStringList{"Weekend", "Nights", "Weekdays"}));
    button(*row(view, 1), QStringLiteral("deleteRule"))->click();
    EXPECT_EQ(names(), (QStringList{"Weekend", "Weekdays"}));
    EXPECT_EQ(store.writes, writes + 3);
    // Loading from the store again shows that the saved set, and not just the controller's copy,
    // has the new order.
    const auto stored = ChargeAutomation::load(store);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *controller->automation());

    // The switch stores the flag with the rules unchanged.
    auto* toggle = button(view, QStringLiteral("rulesSwitch"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(controller->automation()->enabled);
    EXPECT_EQ(names(), (QStringList{"Weekend", "Weekdays"}));

    // A rule whose profile is gone says it is skipped and shows as disabled when switched off.
    ChargeAutomation changed = *controller->automation();
    // A new random id matches no stored profile, which makes the first rule an orphan.
    changed.rules[0].profileID = QUuid::createUuid();
    changed.rules[1].enabled = false;
    ASSERT_TRUE(controller->saveAutomation(changed));
    EXPECT_EQ(text(*row(view, 0), QStringLiteral("ruleProfile")), QStringLiteral("Profile unavailable, rule skipped"));
    // A missing profile does not alter the rule's own flag, so the row still reads Enabled.
    EXPECT_EQ(row(view, 0)->findChild<QWidget*>(QStringLiteral("ruleState"))->accessibleName(), QStringLiteral("Enabled"));
    EXPECT_EQ(row(view, 1)->findChild<QWidget*>(QStringLiteral("ruleState"))->accessibleName(), QStringLiteral("Disabled"));
    EXPECT_TRUE(row(view, 1)->isVisible());
    settle();
    talvorn::testing::writeShot(view, QStringLiteral("battery-charge-rules"));
}

TEST_F(BatteryChargeRulesTest, addRuleStopsAtThirtyTwoAndARunningLimitLocksTheList) {
    QStringList many;
    // 31 rules leave room for exactly one more, so a single save takes the list to its limit.
    for (int i = 0; i < 31; ++i)
        many.append(QStringLiteral("Rule %1").arg(i + 1));
    storeRules(many);
    {
        BatteryChargeRulesView view(*controller);
        EXPECT_TRUE(button(view, QStringLiteral("addRule"))->isEnabled());
        view.addRule();
        ASSERT_TRUE(view.editor());
        // A fresh rule can be saved as it comes: it has a name, a profile and all its days.
        EXPECT_TRUE(view.editor()->save());
        settle();
        EXPECT_EQ(controller->automation()->rules.size(), 32);
        EXPECT_FALSE(button(view, QStringLiteral("addRule"))->isEnabled());
        // The direct call goes past the disabled button and must still open no editor at 32 rules.
        view.addRule();
        EXPECT_FALSE(view.editor());
    }

    {
        storeRules({QStringLiteral("Weekdays")}, false);
        BatteryChargeRulesView off(*controller);
        answerWith(activeReply());
        // Pausing is offered only while the rules are switched on.
        EXPECT_FALSE(button(off, QStringLiteral("pauseRules")));
    }

    // This builds a new controller that has not yet heard of the active limit. Saving rules is
    // refused while a limit runs, so the rules must be stored before the reply below arrives.
    storeRules({QStringLiteral("Weekdays")});
    BatteryChargeRulesView view(*controller);
    answerWith(activeReply());
    EXPECT_FALSE(button(view, QStringLiteral("rulesSwitch"))->isEnabled());
    EXPECT_FALSE(row(view, 0)->isEnabled());
    EXPECT_FALSE(button(view, QStringLiteral("addRule"))->isEnabled());
    // A running limit locks the editing of rules but does not pause them; only the button does
    // that.
    EXPECT_FALSE(controller->automationPaused());
    ASSERT_TRUE(button(view, QStringLiteral("pauseRules")));
    EXPECT_EQ(button(view, QStringLiteral("pauseRules"))->text(), QStringLiteral("Pause Rules"));
    EXPECT_EQ(text(view, QStringLiteral("pauseNote")), QStringLiteral("Rules are evaluated with each fresh battery reading."));
    button(view, QStringLiteral("pauseRules"))->click();
    EXPECT_TRUE(controller->automationPaused());
    // The button keeps its object name while its text changes, so the same lookup finds it in both
    // states.
    EXPECT_EQ(button(view, QStringLiteral("pauseRules"))->text(), QStringLiteral("Resume Rules"));
    EXPECT_EQ(text(view, QStringLiteral("pauseNote")), QStringLiteral("Rules are paused. The applied profile stays active."));
    // Refused by the controller: the list stays as stored.
    view.deleteRule(controller->automation()->rules[0].id);
    EXPECT_EQ(names(), QStringList{"Weekdays"});
}

TEST_F(BatteryChargeRulesTest, theEditorChecksTheCopyAndSavesItInPlace) {
    storeRules({QStringLiteral("Weekdays"), QStringLiteral("Weekend")});
    // A copy, so the original id is still at hand for comparison after the stored rule has
    // changed.
    const ChargeProfileRule first = controller->automation()->rules[0];

    BatteryChargeRuleEditor fresh(*controller, BatteryChargeRulesView::freshRule(controller->profileLibrary()->selectedID));
    EXPECT_EQ(fresh.rule().name, QStringLiteral("New Rule"));
    EXPECT_TRUE(fresh.rule().enabled);
    // Weekdays are numbered from 1 for Sunday to 7 for Saturday, as the day buttons below confirm.
    EXPECT_EQ(fresh.rule().weekdays, (QSet<qint64>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(fresh.rule().startMinute, 0);
    EXPECT_EQ(fresh.rule().endMinute, 0);
    EXPECT_EQ(fresh.displayPicker()->currentText(), QStringLiteral("Any display setup"));
    EXPECT_EQ(fresh.profilePicker()->currentText(), QStringLiteral("Desk"));
    EXPECT_EQ(fresh.dayButton(1)->text(), QStringLiteral("Sun"));
    EXPECT_EQ(fresh.dayButton(1)->accessibleName(), QStringLiteral("Sunday"));
    EXPECT_EQ(fresh.dayButton(7)->text(), QStringLiteral("Sat"));

    struct Case {
        const char* what;
        std::function<void(BatteryChargeRuleEditor&)> change;
    };
    const std::vector<Case> refused{
        {"spaces only", [](BatteryChargeRuleEditor& e) { e.setName(QStringLiteral("   ")); }},
        {"81 characters", [](BatteryChargeRuleEditor& e) { e.setName(QString(81, QLatin1Char('n'))); }},
        {"no day", [](BatteryChargeRuleEditor& e) {
             // The stored rule has every day selected, so one click on each button clears them
             // all.
             for (int d = 1; d <= 7; ++d)
                 e.dayButton(d)->click();
         }},
    };
    for (const Case& c : refused) {
        // Each case starts with its own editor on the same valid rule, so that one bad change
        // cannot hide behind another.
        BatteryChargeRuleEditor editor(*controller, first);
        c.change(editor);
        EXPECT_FALSE(editor.save()) << c.what;
        EXPECT_EQ(editor.error(), invalidRule) << c.what;
        // A refused save must leave the stored list untouched.
        EXPECT_EQ(names(), (QStringList{"Weekdays", "Weekend"})) << c.what;
    }

    // An overnight window with the name as typed, saved in place; the times are clock times.
    BatteryChargeRuleEditor editor(*controller, first);
    editor.resize(BatteryChargeRuleEditor::sheetWidth, BatteryChargeRuleEditor::sheetHeight);
    editor.show();
    editor.setName(QStringLiteral(" Nights "));
    // Times are kept as minutes after midnight: 22:00 is 22 * 60 = 1320 and 6:00 is 360. The end
    // may be smaller than the start, which makes the window run past midnight.
    editor.setStartMinute(22 * 60);
    editor.untilField()->setTime(QTime(6, 0));
    editor.dayButton(1)->click();
    // Index 1 of the display picker stands for an external display being connected, as the saved
    // rule shows.
    emit editor.displayPicker()->activated(1);
    EXPECT_EQ(editor.fromField()->time(), QTime(22, 0));
    settle();
    talvorn::testing::writeShot(editor, QStringLiteral("battery-charge-rule-editor"));
    EXPECT_TRUE(editor.save());
    const ChargeProfileRule saved = controller->automation()->rules[0];
    EXPECT_EQ(saved.id, first.id);
    // Unlike a profile name, a rule name keeps its outer spaces; they matter only when nothing
    // else is left.
    EXPECT_EQ(saved.name, QStringLiteral(" Nights "));
    EXPECT_EQ(saved.startMinute, 1320);
    EXPECT_EQ(saved.endMinute, 360);
    EXPECT_EQ(saved.weekdays, (QSet<qint64>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(saved.display, ChargeProfileRule::DisplayCondition::externalConnected);
    EXPECT_EQ(controller->automation()->rules[1].name, QStringLiteral("Weekend"));

    ChargeProfileRule morning = first;
    // The other direction: 480 stored minutes must be shown as 8:00, and the untouched end of 0 as
    // midnight.
    morning.startMinute = 480;
    BatteryChargeRuleEditor shown(*controller, morning);
    EXPECT_EQ(shown.fromField()->time(), QTime(8, 0));
    EXPECT_EQ(shown.untilField()->time(), QTime(0, 0));

    // A rule whose profile is gone offers "Choose a profile" until another profile is chosen.
    ChargeProfileRule orphan = first;
    orphan.profileID = QUuid::createUuid();
    BatteryChargeRuleEditor lost(*controller, orphan);
    EXPECT_EQ(lost.profilePicker()->currentText(), QStringLiteral("Choose a profile"));
    EXPECT_FALSE(lost.save());
    EXPECT_EQ(lost.error(), invalidRule);
    // Index 1 leads to Desk here, as the saved id below confirms.
    lost.chooseProfile(1);
    EXPECT_TRUE(lost.save());
    EXPECT_EQ(controller->automation()->rules[0].profileID, desk());

    // Cancel leaves the stored rule as it was.
    const auto before = *controller->automation();
    BatteryChargeRuleEditor cancelled(*controller, controller->automation()->rules[1]);
    cancelled.setName(QStringLiteral("Changed"));
    cancelled.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(*controller->automation(), before);

    // A limit that started while the sheet was open refuses the save and keeps the sheet.
    BatteryChargeRuleEditor late(*controller, controller->automation()->rules[1]);
    late.show();
    answerWith(activeReply());
    EXPECT_FALSE(late.save());
    EXPECT_EQ(late.error(), QStringLiteral("Return to system control before editing rules."));
    EXPECT_TRUE(late.isVisible());
    EXPECT_EQ(text(late, QStringLiteral("ruleEditorError")), QStringLiteral("Return to system control before editing rules."));
}

} // namespace
} // namespace talvorn
