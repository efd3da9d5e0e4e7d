/*
 * Builds the sheet for one profile rule and keeps its fields in step with the copy m_rule. User
 * edits reach the copy through signals, each connected only after its field has been loaded, while
 * the setters update copy and field together. save() checks the copy against the controller's
 * present profiles, puts it into a copy of the rule set and hands that over; a refusal leaves the
 * sheet open with a message. The profile picker is filled once, during construction, and
 * m_profileIds maps its entries back to ids.
 */
#include "TALVORN/power/chargepages/BatteryChargeRuleEditor.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;

namespace {

// One text for all the refusals that save() decides by itself, before the controller is asked.
const QString invalidRule = QStringLiteral("Enter a name, choose a profile, and select at least one day.");

// The clamp keeps the result within one day, because QTime::addSecs wraps at midnight: minute 1500
// gives 23:59, where it would otherwise come out as 01:00. Minute 495 gives 08:15.
QTime clockTime(qint64 minute) {
    return QTime(0, 0).addSecs(int(std::clamp<qint64>(minute, 0, 1439)) * 60);
}

// The inverse of clockTime() for minutes 0 to 1439: 08:15 gives 8 * 60 + 15 = 495. Seconds are
// dropped, and an invalid time counts as midnight.
int minuteOf(const QTime& time) {
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

KitText* sectionTitle(const QString& text) {
    auto* title = new KitText(text, KitFont::make(13, QFont::DemiBold), KitSystemColors::secondaryLabel());
    title->setHeading(true);
    return title;
}

// Made without a parent; the widget is adopted by the dialog when the layout holding it is added
// there.
QTimeEdit* timeField(const QString& name, qint64 minute) {
    auto* field = new QTimeEdit(clockTime(minute));
    field->setObjectName(name);
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    return field;
}

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList& BatteryChargeRuleEditor::days() {
    static const QStringList names{QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                   QStringLiteral("Saturday")};
    return names;
}

// The rule is moved into m_rule, so the later initializers read m_rule and not the parameter. This
// relies on m_rule being declared before m_from and m_until, as members are initialized in
// declaration order.
BatteryChargeRuleEditor::BatteryChargeRuleEditor(ChargeControlController& controller, ChargeProfileRule rule, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_rule(std::move(rule)),
      m_name(new KitTextField(QStringLiteral("Name"), QStringLiteral("Name"), this)),
      m_enabled(new KitSwitch(KitSwitch::Size::regular, this)),
      m_display(new KitPicker({QStringLiteral("Any display setup"), QStringLiteral("External display connected"),
                               QStringLiteral("Built-in display only")},
                              this)),
      m_from(timeField(QStringLiteral("fromField"), m_rule.startMinute)),
      m_until(timeField(QStringLiteral("untilField"), m_rule.endMinute)),
      m_errorText(new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::red())) {
    setObjectName(QStringLiteral("chargeRuleEditor"));
    setWindowTitle(QStringLiteral("Profile Rule"));
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    column->addWidget(sectionTitle(QStringLiteral("Profile Rule")));
    auto* ruleForm = new QFormLayout;
    m_name->setObjectName(QStringLiteral("ruleName"));
    m_name->setText(m_rule.name);
    ruleForm->addRow(QStringLiteral("Name"), m_name);
    m_enabled->setObjectName(QStringLiteral("ruleEnabled"));
    m_enabled->setAccessibleName(QStringLiteral("Enabled"));
    m_enabled->setChecked(m_rule.enabled);
    ruleForm->addRow(QStringLiteral("Enabled"), m_enabled);
    // Creates m_profile, so it has to run before the row that takes the picker.
    fillProfiles();
    ruleForm->addRow(QStringLiteral("Profile"), m_profile);
    m_display->setObjectName(QStringLiteral("ruleDisplay"));
    m_display->setAccessibleName(QStringLiteral("Display"));
    // The enum value is used directly as picker index, and the activated handler casts the index
    // back, so the order of the three picker texts has to follow the values of DisplayCondition.
    m_display->setCurrentIndex(int(m_rule.display));
    ruleForm->addRow(QStringLiteral("Display"), m_display);
    column->addLayout(ruleForm);

    column->addWidget(sectionTitle(QStringLiteral("Schedule")));
    auto* dayRow = new QHBoxLayout;
    dayRow->setSpacing(4);
    // Weekdays count from 1 for Sunday to 7 for Saturday, while the name list and m_days start at
    // 0. Weekday 3 therefore uses entry 2, "Tuesday", and shows "Tue"; the accessible name keeps
    // the full word.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const QString& day = days()[weekday - 1];
        auto* toggle = new QToolButton(this);
        toggle->setObjectName(QStringLiteral("day%1").arg(weekday));
        toggle->setText(day.left(3));
        toggle->setAccessibleName(day);
        toggle->setCheckable(true);
        toggle->setChecked(m_rule.weekdays.contains(weekday));
        // Connected after setChecked(), so loading the stored days does not run setDay().
        connect(toggle, &QToolButton::toggled, this, [this, weekday](bool on) { setDay(weekday, on); });
        m_days.append(toggle);
        dayRow->addWidget(toggle);
    }
    dayRow->addStretch();
    column->addLayout(dayRow);
    auto* times = new QFormLayout;
    m_from->setAccessibleName(QStringLiteral("From"));
    times->addRow(QStringLiteral("From"), m_from);
    m_until->setAccessibleName(QStringLiteral("Until"));
    times->addRow(QStringLiteral("Until"), m_until);
    column->addLayout(times);
    column->addWidget(Parts::caption(QStringLiteral("Equal times mean all day. An overnight window starts on each selected "
                                                    "day and ends the next morning."),
                                     QStringLiteral("scheduleNote")));
    m_errorText->setObjectName(QStringLiteral("ruleEditorError"));
    m_errorText->setMaxLines(0);
    m_errorText->hide();
    column->addWidget(m_errorText);
    column->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Otherwise Cancel would become the default button on gaining focus, and Return would discard
    // the edits instead of saving.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &BatteryChargeRuleEditor::save);
    // textEdited reports only typing, not setText(), which is why setName() writes the copy
    // itself.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_rule.name = text; });
    connect(m_enabled, &QAbstractButton::toggled, this, [this](bool on) { m_rule.enabled = on; });
    // The clamp keeps the cast within the three conditions, so an index of -1 becomes 0.
    connect(m_display, &KitPicker::activated, this,
            [this](int index) { m_rule.display = ChargeProfileRule::DisplayCondition(std::clamp(index, 0, 2)); });
    connect(m_from, &QTimeEdit::timeChanged, this, [this](QTime time) { m_rule.startMinute = minuteOf(time); });
    connect(m_until, &QTimeEdit::timeChanged, this, [this](QTime time) { m_rule.endMinute = minuteOf(time); });
    m_name->setFocus(Qt::OtherFocusReason);
}

// A rule whose profile is gone shows "Choose a profile" as its choice, carrying the missing id, so that
// saving it unchanged is refused rather than silently given another profile.
void BatteryChargeRuleEditor::fillProfiles() {
    QStringList names;
    // Names and ids are filled in parallel, so entry k of the picker always belongs to
    // m_profileIds[k]. With a missing profile and two saved ones there are three entries: the
    // placeholder at 0 and the saved profiles at 1 and 2.
    m_profileIds.clear();
    const auto& library = m_controller.profileLibrary();
    const bool known = library && std::ranges::any_of(library->profiles, [&](const NamedChargeProfile& p) {
                           return p.id == m_rule.profileID;
                       });
    if (!known) {
        names.append(QStringLiteral("Choose a profile"));
        m_profileIds.append(m_rule.profileID);
    }
    if (library) {
        for (const NamedChargeProfile& profile : library->profiles) {
            names.append(profile.name);
            m_profileIds.append(profile.id);
        }
    }
    m_profile = new KitPicker(names, this);
    m_profile->setObjectName(QStringLiteral("ruleProfile"));
    m_profile->setAccessibleName(QStringLiteral("Profile"));
    // The id is found in either case: it is in the library, or the placeholder has just added it
    // at index 0.
    m_profile->setCurrentIndex(int(m_profileIds.indexOf(m_rule.profileID)));
    connect(m_profile, &KitPicker::activated, this, &BatteryChargeRuleEditor::chooseProfile);
}

// The text is set only when it differs, since setText() would move the cursor to the end.
void BatteryChargeRuleEditor::setName(const QString& name) {
    m_rule.name = name;
    if (m_name->text() != name)
        m_name->setText(name);
}

// Serves both the toggles and direct callers. For a direct call the button is brought into line
// with its signals blocked, so its toggled signal does not lead back here. Numbers outside 1 to 7
// change nothing.
void BatteryChargeRuleEditor::setDay(int weekday, bool on) {
    if (weekday < 1 || weekday > 7)
        return;
    if (on)
        m_rule.weekdays.insert(weekday);
    else
        m_rule.weekdays.remove(weekday);
    QAbstractButton* toggle = m_days.value(weekday - 1);
    if (toggle && toggle->isChecked() != on) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }
}

// The minute is read back from the field, so the copy holds what is shown: 1500 is displayed as
// 23:59 and stored as 1439. The assignment is also needed because timeChanged stays silent when
// the field already shows that time.
void BatteryChargeRuleEditor::setStartMinute(int minute) {
    m_from->setTime(clockTime(minute));
    m_rule.startMinute = minuteOf(m_from->time());
}

void BatteryChargeRuleEditor::setEndMinute(int minute) {
    m_until->setTime(clockTime(minute));
    m_rule.endMinute = minuteOf(m_until->time());
}

void BatteryChargeRuleEditor::chooseProfile(int index) {
    if (index < 0 || index >= m_profileIds.size())
        return;
    m_rule.profileID = m_profileIds[index];
    if (m_profile->currentIndex() != index)
        m_profile->setCurrentIndex(index);
}

// The library is looked up afresh, because a profile listed when the sheet was built may have been
// deleted since. The edit is made in a copy of the rule set, so a refusal leaves the stored set as
// it was.
bool BatteryChargeRuleEditor::save() {
    const auto& library = m_controller.profileLibrary();
    const auto& automation = m_controller.automation();
    const bool profileKnown = library && std::ranges::any_of(library->profiles, [&](const NamedChargeProfile& p) {
                                  return p.id == m_rule.profileID;
                              });
    if (!m_rule.isValid() || !profileKnown || !automation) {
        m_error = invalidRule;
        showError();
        return false;
    }
    ChargeAutomation changed = *automation;
    // A rule already stored keeps its position, and with it its precedence. A new id is not found
    // and goes to the end, behind the existing rules.
    const auto stored = std::ranges::find_if(changed.rules, [&](const ChargeProfileRule& r) { return r.id == m_rule.id; });
    if (stored != changed.rules.end())
        *stored = m_rule;
    else
        changed.rules.append(m_rule);
    if (m_controller.saveAutomation(changed)) {
        accept();
        return true;
    }
    // The controller can refuse without leaving an error text, in which case the fixed message is
    // shown.
    m_error = m_controller.automationError().value_or(QStringLiteral("Return to system control before editing rules."));
    showError();
    return false;
}

void BatteryChargeRuleEditor::showError() {
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

} // namespace talvorn
