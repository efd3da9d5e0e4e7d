/*
 * Builds a form over a private copy of a fan profile and writes each edit straight into that copy.
 * Edits and the controller's change signal both lead to refresh(), which validates the copy
 * against the current fan limits and sets the message and the Save button. Save and Return share
 * save(), which closes the dialog once the controller accepts the profile and otherwise keeps it
 * open with an error.
 */
#include "TALVORN/power/fans/FanProfileEditor.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/power/fans/FanControlController.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

// The controller is held by reference and has to outlive the dialog. The profile argument is moved
// into m_profile, so the body reads the member and not the emptied parameter.
FanProfileEditor::FanProfileEditor(FanControlController& controller, FanProfile profile, QWidget* parent,
                                   FanRuleEditor::SensorLabel sensorLabel)
    : QDialog(parent)
    , m_controller(controller)
    , m_profile(std::move(profile)) {
    setObjectName(QStringLiteral("fanProfileEditor"));
    setWindowTitle(QStringLiteral("Fan Profile"));
    setMinimumSize(620, 560);
    resize(660, 680);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QFont titleFont = V3Palette::smallFigure();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new KitText(QStringLiteral("Fan Profile"), titleFont, KitSystemColors::label());
    title->setHeading(true);
    column->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto* nameForm = new QFormLayout;
    m_name = new QLineEdit(m_profile.name);
    m_name->setObjectName(QStringLiteral("fanProfileName"));
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // would leave m_profile.name unchanged.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_profile.name = text;
        refresh();
    });
    nameForm->addRow(QStringLiteral("Name"), m_name);
    form->addLayout(nameForm);

    // These limits and sensors are read once to build the rule editors. A later controller change
    // revalidates the profile in refresh() but does not rebuild the sections.
    const auto limits = m_controller.fanLimits();
    const QList<FanSensorReading> sensors =
        m_controller.reply() ? m_controller.reply()->sensors : QList<FanSensorReading>{};
    for (qsizetype index = 0; index < m_profile.rules.size(); ++index) {
        const FanControlRule& rule = m_profile.rules[index];
        // Fan IDs count from zero and headings from one, so fanID 0 becomes "Fan 1". The number
        // follows the ID, not the position in the list.
        const QString heading = QStringLiteral("Fan %1").arg(rule.fanID + 1);
        m_sectionTitles.append(heading);
        auto* section = new QGroupBox(heading);
        auto* sectionColumn = new QVBoxLayout(section);
        const auto range = limits.find(rule.fanID);
        if (range == limits.end()) {
            // The rule stays as it is; its fan cannot be edited without known limits.
            sectionColumn->addWidget(
                new KitText(unavailableFan, V3Palette::detail(), KitSystemColors::secondaryLabel()));
        } else {
            auto* editor =
                new FanRuleEditor(rule, {range->second.minimum, range->second.maximum}, sensors, sensorLabel);
            // Captures the index and not the loop's rule reference. The index stays right because
            // this dialog replaces rules in place and does not add, remove or reorder them.
            connect(editor, &FanRuleEditor::ruleChanged, this, [this, editor, index] {
                m_profile.rules[index] = editor->rule();
                refresh();
            });
            sectionColumn->addWidget(editor);
            // Fans without limits get a heading but no editor, so this list can be shorter than
            // m_profile.rules and the two must not be matched by position.
            m_ruleEditors.append(editor);
        }
        form->addWidget(section);
    }
    form->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    m_message = new KitText(QString(), V3Palette::detail(), KitSystemColors::red());
    m_message->setObjectName(QStringLiteral("fanProfileMessage"));
    column->addWidget(m_message);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new KitText(QStringLiteral("Saving does not start fan control."), V3Palette::caption(),
                                  KitSystemColors::secondaryLabel()),
                      1);
    m_cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("fanProfileCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_cancel);
    m_save = new KitBorderedButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("fanProfileSave"));
    m_save->setProminent(true);
    connect(m_save, &QAbstractButton::clicked, this, &FanProfileEditor::save);
    bottom->addWidget(m_save);
    column->addLayout(bottom);

    connect(&m_controller, &FanControlController::changed, this, &FanProfileEditor::refresh);
    // refresh() dereferences m_message and m_save, so the first call has to come after both are
    // created.
    refresh();
}

// The enabled check is needed because Return and outside callers reach this method without going
// through the button, which would block a click by itself.
void FanProfileEditor::save() {
    if (!m_save->isEnabled())
        return;
    if (m_controller.saveProfile(m_profile)) {
        accept();
        return;
    }
    m_saveError = m_controller.profileError().value_or(QStringLiteral("The profile could not be saved."));
    // value_or() covers a missing error and this covers an empty one; an empty text would make
    // refresh() hide the message, and the failure would go unseen.
    if (m_saveError->isEmpty())
        m_saveError = QStringLiteral("The profile could not be saved.");
    refresh();
}

// Return with a modifier held goes on to QDialog, as do the other keys, including Escape.
void FanProfileEditor::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

// An absent validation message means the profile is valid. Save also needs canEditProfiles(), so
// it can be disabled while no message is visible.
void FanProfileEditor::refresh() {
    const std::optional<QString> validation = m_profile.validationMessage(m_controller.fanLimits());
    const QString message = m_saveError.value_or(validation.value_or(QString()));
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_save->setEnabled(!validation && m_controller.canEditProfiles());
}

} // namespace talvorn
