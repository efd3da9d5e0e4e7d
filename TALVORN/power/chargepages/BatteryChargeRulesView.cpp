/*
 * Shows the rules that choose a charging profile automatically, as a collapsible group with a main
 * switch, a pause button and one row per rule. Switching, moving and deleting follow one path:
 * copy the controller's rule set, alter the copy and pass it whole to saveAutomation(). Adding and
 * editing open a sheet that does its own saving. The controller's changed signal runs rebuild(),
 * which draws the group again from the controller's state; the view itself keeps only whether the
 * group is expanded and which editor is open.
 */
#include "TALVORN/power/chargepages/BatteryChargeRulesView.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/chargepages/BatteryChargeRuleEditor.h"
#include "TALVORN/power/chargepages/ChargeDisclosure.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;

BatteryChargeRulesView::BatteryChargeRulesView(ChargeControlController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("chargeRules"));
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_controller, &ChargeControlController::changed, this, &BatteryChargeRulesView::rebuild);
    rebuild();
}

BatteryChargeRulesView::~BatteryChargeRulesView() = default;

// The fresh id matches no stored rule, so the editor appends this one when it is saved. Start and
// end are both 0, and equal times mean all day, so together with all seven weekdays and any
// display the rule sets no limits until it is narrowed.
ChargeProfileRule BatteryChargeRulesView::freshRule(const QUuid& profileID) {
    ChargeProfileRule rule;
    rule.id = QUuid::createUuid();
    rule.name = QStringLiteral("New Rule");
    rule.enabled = true;
    rule.profileID = profileID;
    rule.weekdays = {1, 2, 3, 4, 5, 6, 7};
    rule.startMinute = 0;
    rule.endMinute = 0;
    rule.display = ChargeProfileRule::DisplayCondition::any;
    return rule;
}

// The switch on screen has already flipped when this runs, so a refused save needs a redraw to
// bring it back. The other edits change nothing on screen beforehand and do without one.
void BatteryChargeRulesView::setRulesEnabled(bool enabled) {
    const auto& automation = m_controller.automation();
    if (!automation)
        return;
    ChargeAutomation changed = *automation;
    changed.enabled = enabled;
    // A refusal leaves the stored set, which the next redraw shows again.
    if (!m_controller.saveAutomation(changed))
        rebuild();
}

// Pausing is separate from the rule set: it goes straight to the controller and leaves the enabled
// flag alone.
void BatteryChargeRulesView::togglePaused() {
    m_controller.setAutomationPaused(!m_controller.automationPaused());
}

// The rule is found by id at the time of the click, so a position drawn earlier is never relied
// on. Order is precedence, as the first matching rule wins: with rules A, B, C, moving B by -1
// swaps indexes 1 and 0 and gives B, A, C. Moving A by -1 asks for index -1 and is ignored, as is
// an unknown id.
void BatteryChargeRulesView::move(const QUuid& id, int offset) {
    const auto& automation = m_controller.automation();
    if (!automation)
        return;
    ChargeAutomation changed = *automation;
    const auto at = std::ranges::find_if(changed.rules, [&](const ChargeProfileRule& r) { return r.id == id; });
    if (at == changed.rules.end())
        return;
    const qsizetype index = at - changed.rules.begin();
    const qsizetype other = index + offset;
    if (other < 0 || other >= changed.rules.size())
        return;
    changed.rules.swapItemsAt(index, other);
    m_controller.saveAutomation(changed);
}

void BatteryChargeRulesView::moveUp(const QUuid& id) { move(id, -1); }

void BatteryChargeRulesView::moveDown(const QUuid& id) { move(id, 1); }

// Takes effect without a confirmation step. An unknown id removes nothing, and the set is then
// saved as it was.
void BatteryChargeRulesView::deleteRule(const QUuid& id) {
    const auto& automation = m_controller.automation();
    if (!automation)
        return;
    ChargeAutomation changed = *automation;
    changed.rules.removeIf([&](const ChargeProfileRule& r) { return r.id == id; });
    m_controller.saveAutomation(changed);
}

// The sheet works on its own copy of the rule and is a child of the view, not of m_content, so a
// redraw while it is open leaves it in place. The QPointer turns null once the closed sheet is
// deleted, which permits the next one.
void BatteryChargeRulesView::editRule(const ChargeProfileRule& rule) {
    if (m_editor)
        return;
    m_editor = new BatteryChargeRuleEditor(m_controller, rule, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

// Applies the same conditions as the Add Rule button, for callers that do not come through it. The
// new rule starts with the selected profile, and it joins the set only when the sheet is saved.
void BatteryChargeRulesView::addRule() {
    const auto& library = m_controller.profileLibrary();
    const auto& automation = m_controller.automation();
    if (!library || !automation || m_controller.busy() || m_controller.state() == QStringLiteral("active") ||
        automation->rules.size() >= ChargeAutomation::maximumRules)
        return;
    editRule(freshRule(library->selectedID));
}

// The flag is set before the redraw because rebuild() hands it to the new group.
void BatteryChargeRulesView::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

// Builds one row of the list. Index and count serve only the object name and the arrow states; the
// buttons act by id or on a copy of the rule.
QWidget* BatteryChargeRulesView::ruleRow(const ChargeProfileRule& rule, qsizetype index, qsizetype count, bool locked) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ruleRow%1").arg(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    const QString symbol = rule.enabled ? QStringLiteral("clock.badge.checkmark") : QStringLiteral("pause.circle");
    QWidget* mark = Parts::symbolLine(symbol, QString(), QStringLiteral("ruleState"), this, true);
    // The symbol stands without text, so the accessible name is what tells a screen reader the
    // state.
    mark->setAccessibleName(rule.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    line->addWidget(mark, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Parts::callout(rule.name, QStringLiteral("ruleName")));
    // Remains when no profile has the rule's id. A rule stores the id alone, so the name is looked
    // up at each redraw and a renamed profile appears under its new name.
    QString profileName = QStringLiteral("Profile unavailable, rule skipped");
    if (const auto& library = m_controller.profileLibrary()) {
        const auto profile = std::ranges::find_if(library->profiles, [&](const NamedChargeProfile& p) { return p.id == rule.profileID; });
        if (profile != library->profiles.end())
            profileName = profile->name;
    }
    texts->addWidget(Parts::caption(profileName, QStringLiteral("ruleProfile")));
    line->addLayout(texts, 1);

    // The parameter is a reference meant for this call, while the clicks come later, so the
    // handlers capture copies: the id for moving and deleting, the whole rule for editing.
    const QUuid id = rule.id;
    auto* up = new V3IconButton(QStringLiteral("arrow.up"), QStringLiteral("Move Up"), KitSystemColors::accent());
    up->setObjectName(QStringLiteral("moveUp"));
    up->setAccessibleName(QStringLiteral("Move Up"));
    up->setEnabled(index > 0);
    connect(up, &QAbstractButton::clicked, this, [this, id] { moveUp(id); });
    line->addWidget(up, 0, Qt::AlignVCenter);
    auto* down = new V3IconButton(QStringLiteral("arrow.down"), QStringLiteral("Move Down"), KitSystemColors::accent());
    down->setObjectName(QStringLiteral("moveDown"));
    down->setAccessibleName(QStringLiteral("Move Down"));
    // In a list of three the last row has index 2, and 2 + 1 < 3 is false, so it cannot move
    // further down.
    down->setEnabled(index + 1 < count);
    connect(down, &QAbstractButton::clicked, this, [this, id] { moveDown(id); });
    line->addWidget(down, 0, Qt::AlignVCenter);
    QAbstractButton* edit = Parts::button(QStringLiteral("Edit"), QStringLiteral("editRule"));
    connect(edit, &QAbstractButton::clicked, this, [this, rule] { editRule(rule); });
    line->addWidget(edit, 0, Qt::AlignVCenter);
    auto* remove = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Delete Rule"), KitSystemColors::red());
    remove->setObjectName(QStringLiteral("deleteRule"));
    remove->setAccessibleName(QStringLiteral("Delete Rule"));
    connect(remove, &QAbstractButton::clicked, this, [this, id] { deleteRule(id); });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // Disabling the row disables all its buttons at once. In an unlocked row the arrows switched
    // off above stay off, because enabling a parent does not enable a child that was disabled
    // explicitly.
    row->setEnabled(!locked);
    return row;
}

void BatteryChargeRulesView::rebuild() {
    Parts::retire(m_content);
    auto* group = new ChargeDisclosure(QStringLiteral("Automatic Profiles"), m_expanded);
    group->setObjectName(QStringLiteral("rulesGroup"));
    // A click on the group has already changed what is shown, so the state is only remembered for
    // the next redraw and no rebuild is needed.
    connect(group, &ChargeDisclosure::expandedChanged, this, [this](bool on) { m_expanded = on; });
    m_content = group;
    QVBoxLayout* column = group->contentLayout();

    const auto& automation = m_controller.automation();
    // Rows need both the rule set and the profiles. If either is absent, the group holds at most
    // the error line.
    if (automation && m_controller.profileLibrary()) {
        const bool active = m_controller.state() == QStringLiteral("active");
        // Editing is blocked while the controller is busy and while a limit is running; the pause
        // button below is not tied to this lock.
        const bool locked = m_controller.busy() || active;
        auto* switchRow = new QWidget;
        auto* line = new QHBoxLayout(switchRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(Parts::callout(QStringLiteral("Use automatic profiles")), 1);
        auto* toggle = new KitSwitch;
        toggle->setObjectName(QStringLiteral("rulesSwitch"));
        toggle->setAccessibleName(QStringLiteral("Use automatic profiles"));
        toggle->setChecked(automation->enabled);
        toggle->setEnabled(!locked);
        // Connected after setChecked(), which emits toggled when it turns a new switch on. In the
        // other order every redraw of an enabled set would save it again.
        connect(toggle, &QAbstractButton::toggled, this, &BatteryChargeRulesView::setRulesEnabled);
        line->addWidget(toggle);
        column->addWidget(switchRow);
        column->addWidget(Parts::caption(
            QStringLiteral("Rules apply during a limit you start. The first matching rule wins; otherwise your selected "
                           "profile applies. Times use the computer\u2019s current time zone. Top Up takes priority. "
                           "Sleep, quit, and connection loss stop control."),
            QStringLiteral("rulesNote")));
        // Pausing is offered only while a limit is running with the rules switched on.
        if (active && automation->enabled) {
            const bool paused = m_controller.automationPaused();
            QAbstractButton* pause = Parts::button(paused ? QStringLiteral("Resume Rules") : QStringLiteral("Pause Rules"),
                                                   QStringLiteral("pauseRules"));
            connect(pause, &QAbstractButton::clicked, this, &BatteryChargeRulesView::togglePaused);
            column->addWidget(pause, 0, Qt::AlignLeft);
            column->addWidget(Parts::caption(paused ? QStringLiteral("Rules are paused. The applied profile stays active.")
                                                    : QStringLiteral("Rules are evaluated with each fresh battery reading."),
                                             QStringLiteral("pauseNote")));
        }
        const qsizetype count = automation->rules.size();
        for (qsizetype i = 0; i < count; ++i)
            column->addWidget(ruleRow(automation->rules[i], i, count, locked));
        QAbstractButton* add = Parts::button(QStringLiteral("Add Rule"), QStringLiteral("addRule"), QStringLiteral("plus"));
        // Matches the limit in addRule(), so the button goes grey once the set is full.
        add->setEnabled(!locked && count < ChargeAutomation::maximumRules);
        connect(add, &QAbstractButton::clicked, this, &BatteryChargeRulesView::addRule);
        column->addWidget(add, 0, Qt::AlignLeft);
    }
    // Drawn outside the test above, so that an error appears even when there is no rule set.
    if (const auto& error = m_controller.automationError())
        column->addWidget(Parts::symbolLine(QStringLiteral("exclamationmark.triangle"), *error, QStringLiteral("automationError"), this));
    m_column->addWidget(m_content);
    m_content->show();
}

} // namespace talvorn
