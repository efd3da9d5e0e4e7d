/*
 * Edits one rule in a dialog and hands it to the controller on save. m_rule is the working copy:
 * the controls and the settings view of the trigger write into it and then call ruleChanged, which
 * drops an old save error and refreshes the message and the save button. The minutes are the
 * exception; they stay as text in m_minutes until candidate() parses them into a copy of the rule.
 * Validation and saving both work on that candidate. Changing the trigger kind replaces the
 * trigger and rebuilds the settings view, while edits inside the view leave it standing.
 */
#include "TALVORN/power/ruleviews/KeepAwakeRuleEditor.h"

#include "TALVORN/kit/KitForm.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/power/keepawake/GraphemeText.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/ruleviews/AwakeSystemConditionsEditor.h"
#include "TALVORN/power/ruleviews/KeepAwakeRuleApplicationPicker.h"
#include "TALVORN/power/ruleviews/KeepAwakeScheduleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool callout = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (callout) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.92);
        label->setFont(font);
    }
    return label;
}

// Gives the trigger a kind starts with. The system conditions begin with one external power
// condition, set up like the one addCondition appends, so the rows never start out empty. The
// return after the switch serves only a value outside the four kinds.
KeepAwakeTrigger defaultTrigger(KeepAwakeRuleEditor::Kind kind) {
    switch (kind) {
    case KeepAwakeRuleEditor::Kind::application:
        return KeepAwakeTrigger{KeepAwakeTrigger::Application{}};
    case KeepAwakeRuleEditor::Kind::display:
        return KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    case KeepAwakeRuleEditor::Kind::schedule:
        return KeepAwakeTrigger{KeepAwakeSchedule{}};
    case KeepAwakeRuleEditor::Kind::systemConditions: {
        AwakePredicate predicate;
        predicate.kind = AwakePredicateKind::externalPower;
        predicate.value.clear();
        predicate.threshold = 50;
        predicate.flag = true;
        AwakeSystemConditions conditions;
        conditions.predicates = {predicate};
        return KeepAwakeTrigger{conditions};
    }
    }
    return KeepAwakeTrigger{KeepAwakeTrigger::Application{}};
}

} // namespace

// Members are initialised in the order the class declares them, so m_rule has to come before
// m_isEditing, m_name and m_minutes, which read it, and m_messageRow before its two labels. A rule
// counts as edited when the controller already stores one with its id; otherwise the dialog treats
// it as new.
KeepAwakeRuleEditor::KeepAwakeRuleEditor(KeepAwakeTriggerController& controller, KeepAwakeRule rule,
                                         KeepAwakeRuleSources sources, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_sources(std::move(sources))
    , m_rule(std::move(rule))
    , m_isEditing(std::ranges::any_of(controller.configuration().rules,
                                      [&](const KeepAwakeRule& stored) { return stored.id == m_rule.id; }))
    , m_name(new QLineEdit(m_rule.name, this))
    , m_enabled(new QCheckBox(tr("Enable rule"), this))
    , m_when(new QComboBox(this))
    , m_settings(new QVBoxLayout)
    , m_minutes(new QLineEdit(QString::number(m_rule.maximumMinutes), this))
    , m_display(new QCheckBox(tr("Keep display awake"), this))
    , m_messageRow(new QWidget(this))
    , m_messageIcon(new QLabel(m_messageRow))
    , m_message(new QLabel(m_messageRow))
    , m_save(new QPushButton(tr("Save Rule"), this)) {
    setWindowTitle(m_isEditing ? tr("Edit Keep Awake Rule") : tr("New Keep Awake Rule"));
    setMinimumSize(520, 570);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 24, 24, 24);
    titleRow->addWidget(title);
    column->addLayout(titleRow);

    // Eight conditions and a schedule are taller than the sheet: the form scrolls, the buttons stay.
    auto* scroll = new QScrollArea(this);
    // Lets the form follow the width of the scroll area, so the long labels wrap instead of
    // needing the horizontal bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* formArea = new QWidget(scroll);
    auto* form = new QFormLayout(formArea);
    form->setContentsMargins(24, 0, 24, 12);
    m_name->setAccessibleName(tr("Name"));
    form->addRow(tr("Name"), m_name);
    // The starting values are set before the signals are connected, so building the dialog does
    // not count as an edit.
    m_enabled->setChecked(m_rule.isEnabled);
    form->addRow(m_enabled);
    // The order must match the values of Kind: the index is cast to Kind when the user chooses,
    // and Kind is cast back to an index in showTriggerSettings.
    m_when->addItems({tr("Application"), tr("External Display & Power"), tr("Schedule"), tr("System Conditions")});
    m_when->setAccessibleName(tr("When"));
    form->addRow(tr("When"), m_when);
    // An empty place in the form that showTriggerSettings fills with the view for the current
    // kind.
    form->addRow(m_settings);
    m_minutes->setAccessibleName(tr("Maximum minutes"));
    form->addRow(tr("Maximum minutes"), m_minutes);
    m_display->setChecked(m_rule.keepDisplayAwake);
    form->addRow(m_display);
    form->addRow(secondaryLabel(tr("Each occurrence starts one independent session, ending when its condition "
                                   "stops or the time limit is reached. Safety settings still apply."),
                                formArea, true));
    form->addRow(secondaryLabel(
        m_isEditing ? tr("Saving changes ends this rule’s active session and waits for the next occurrence.")
                    : tr("Saving an enabled rule can start a session immediately if its condition already matches. "
                         "Keep Awake must be enabled and rules must not be paused."),
        formArea, true));
    auto* messageLine = new QHBoxLayout(m_messageRow);
    messageLine->setContentsMargins(0, 0, 0, 0);
    m_messageIcon->setPixmap(KitSymbols::pixmap(
        QStringLiteral("info.circle"), 16, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    messageLine->addWidget(m_messageIcon, 0, Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    messageLine->addWidget(m_message, 1);
    form->addRow(m_messageRow);
    // The form is handed over once its layout is in place, as QScrollArea needs the layout to show
    // the widget; the scroll area then owns it.
    scroll->setWidget(formArea);
    column->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Keeps Enter from pressing Cancel; the save button is the dialog's default.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &KeepAwakeRuleEditor::save);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_rule.name = text;
        ruleChanged();
    });
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_rule.isEnabled = on;
        ruleChanged();
    });
    connect(m_display, &QCheckBox::toggled, this, [this](bool on) {
        m_rule.keepDisplayAwake = on;
        ruleChanged();
    });
    // Only asks for a new check; the text is read when candidate() needs it.
    connect(m_minutes, &QLineEdit::textEdited, this, [this] { ruleChanged(); });
    // Fires for the user's choice only, so the setCurrentIndex in showTriggerSettings does not
    // lead back into setKind.
    connect(m_when, &QComboBox::activated, this, [this](int index) { setKind(Kind(index)); });
    // canSave depends on the controller's load state, which can change while the dialog is open.
    connect(&m_controller, &KeepAwakeTriggerController::hasLoadFailureChanged, this, &KeepAwakeRuleEditor::refresh);

    // The settings view has to exist before the first refresh shows whether the rule as opened can
    // be saved.
    showTriggerSettings();
    refresh();
    m_name->setFocus(Qt::OtherFocusReason);
    // Within the screen at any scale: at scale 2 a 1920 × 1080 screen offers less than this size.
    KitScreenFit::resize(*this, QSize(580, 680));
}

// Text that cannot be read as a number becomes 0 minutes, which validationMessage rejects, so a
// bad entry blocks saving without an error path of its own.
KeepAwakeRule KeepAwakeRuleEditor::candidate() const {
    KeepAwakeRule value = m_rule;
    value.maximumMinutes = parseMinutes(m_minutes->text());
    return value;
}

std::optional<QString> KeepAwakeRuleEditor::message() const {
    // A failed save goes first, since the candidate was valid when it was tried and validation
    // would have nothing to say. The error stands until the next edit.
    if (m_saveError)
        return m_saveError;
    return validationMessage(candidate());
}

// m_saveError plays no part here, so a save that failed can be tried again without editing
// anything.
bool KeepAwakeRuleEditor::canSave() const {
    return !validationMessage(candidate()) && !m_controller.hasLoadFailure();
}

bool KeepAwakeRuleEditor::save() {
    // Checked again because a call need not come from the button, whose enabled state is only as
    // fresh as the last refresh.
    if (!canSave())
        return false;
    if (m_controller.saveRule(candidate())) {
        accept();
        return true;
    }
    // Calls refresh rather than ruleChanged, which would clear the error just set.
    m_saveError = m_controller.message().value_or(tr("The rule could not be saved. Try again."));
    refresh();
    return false;
}

void KeepAwakeRuleEditor::setKind(Kind kind) {
    // The settings of the previous kind are dropped: going from a schedule to an application and
    // back starts with a default schedule.
    m_rule.trigger = defaultTrigger(kind);
    showTriggerSettings();
    ruleChanged();
}

// Returns the first problem found, in the order name, minutes, trigger, or nothing for a valid
// rule. A name of spaces trims to length 0 and is refused, but trimming serves only the check: the
// candidate keeps the name as typed. The texts spell out 80 characters and 7 days, so they have to
// change along with nameLimit and longestMinutes.
std::optional<QString> KeepAwakeRuleEditor::validationMessage(const KeepAwakeRule& rule) {
    const int length = graphemetext::length(rule.name.trimmed(), KeepAwakeTriggerController::nameLimit);
    if (length < 1 || length > KeepAwakeTriggerController::nameLimit)
        return tr("Enter a rule name of up to 80 characters.");
    if (rule.maximumMinutes < 1 || rule.maximumMinutes > KeepAwakeTriggerController::longestMinutes)
        return tr("Choose a maximum length between 1 minute and 7 days.");
    return rule.trigger.validationMessage();
}

qint64 KeepAwakeRuleEditor::parseMinutes(const QString& text) {
    // Accepts one whole number in ASCII digits, with an optional sign and spaces or tabs around
    // it: " +45 " gives 45 and "-5" gives -5, which the range check then refuses. Empty text,
    // "1.5" and "12a" do not match and give 0.
    static const QRegularExpression number(QStringLiteral(R"(\A[ \t]*([+-]?[0-9]+)[ \t]*\z)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    // Digits alone do not ensure that the number fits; one beyond 64 bits fails the conversion and
    // counts as 0.
    return ok ? value : 0;
}

// Application is the fallback, so a trigger type added later would be shown as an application
// until it gets a branch here.
KeepAwakeRuleEditor::Kind KeepAwakeRuleEditor::kindOf(const KeepAwakeTrigger& trigger) {
    if (std::holds_alternative<KeepAwakeSchedule>(trigger.value))
        return Kind::schedule;
    if (std::holds_alternative<AwakeSystemConditions>(trigger.value))
        return Kind::systemConditions;
    if (std::holds_alternative<KeepAwakeTrigger::ExternalDisplayAndPower>(trigger.value))
        return Kind::display;
    return Kind::application;
}

void KeepAwakeRuleEditor::ruleChanged() {
    m_saveError.reset();
    refresh();
}

void KeepAwakeRuleEditor::showTriggerSettings() {
    // The old view is hidden at once and deleted from the event loop, so the new one takes its
    // place without the two showing together.
    if (m_settingsView) {
        m_settings->removeWidget(m_settingsView);
        m_settingsView->hide();
        m_settingsView->deleteLater();
        m_settingsView = nullptr;
    }
    const Kind kind = kindOf(m_rule.trigger);
    m_when->setCurrentIndex(int(kind));
    switch (kind) {
    case Kind::application: {
        // The pointer leads into m_rule.trigger and is used only to build the picker. The handler
        // must not capture it, because assigning a new trigger ends the life of what it points to;
        // the same holds for the schedule and the conditions below.
        const auto* application = std::get_if<KeepAwakeTrigger::Application>(&m_rule.trigger.value);
        auto* picker = new KeepAwakeRuleApplicationPicker(application ? application->target : std::nullopt,
                                                          m_sources.runningApplications, this);
        connect(picker, &KeepAwakeRuleApplicationPicker::selectionChanged, this, [this, picker] {
            m_rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{picker->selection()}};
            ruleChanged();
        });
        m_settingsView = picker;
        break;
    }
    case Kind::display:
        m_settingsView = secondaryLabel(tr("Starts when an external display and external power are both connected. "
                                           "Ends when either disconnects. Wireless and virtual displays reported by "
                                           "the desktop also count."),
                                        this);
        break;
    case Kind::schedule: {
        const auto* schedule = std::get_if<KeepAwakeSchedule>(&m_rule.trigger.value);
        auto* editor = new KeepAwakeScheduleEditor(schedule ? *schedule : KeepAwakeSchedule{}, this);
        // The handler replaces the trigger but does not rebuild the view, so the editor keeps its
        // focus while the user works in it.
        connect(editor, &KeepAwakeScheduleEditor::scheduleChanged, this, [this, editor] {
            m_rule.trigger = KeepAwakeTrigger{editor->schedule()};
            ruleChanged();
        });
        m_settingsView = editor;
        break;
    }
    case Kind::systemConditions: {
        const auto* conditions = std::get_if<AwakeSystemConditions>(&m_rule.trigger.value);
        auto* editor = new AwakeSystemConditionsEditor(
            conditions ? *conditions : std::get<AwakeSystemConditions>(defaultTrigger(kind).value), m_sources,
            this);
        connect(editor, &AwakeSystemConditionsEditor::conditionsChanged, this, [this, editor] {
            m_rule.trigger = KeepAwakeTrigger{editor->conditions()};
            ruleChanged();
        });
        m_settingsView = editor;
        break;
    }
    }
    m_settings->addWidget(m_settingsView);
    // A widget that joins an open sheet stays hidden until told otherwise.
    m_settingsView->show();
    KitForm::alignColumns(*this);
}

void KeepAwakeRuleEditor::refresh() {
    // Reads the state without changing the rule, so it can be called at any time. With no message
    // the whole row is hidden, icon included.
    const std::optional<QString> text = message();
    m_messageRow->setVisible(text.has_value());
    m_message->setText(text.value_or(QString()));
    m_save->setEnabled(canSave());
}

} // namespace talvorn
