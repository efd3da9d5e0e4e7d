#include "TALVORN/power/chargepages/BatteryChargeProfileEditor.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeText.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;

namespace {

QHBoxLayout* stepperRow(KitText* label, QWidget* stepper) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(stepper, 0, Qt::AlignVCenter);
    return row;
}

QString temperatureNote(int celsius) {
    return QStringLiteral("Temperature protection resumes charging at %1 \u00B0C. This uses the battery sensor, not "
                          "ambient temperature. The system's own safety controls remain in effect.")
        .arg(celsius - 3);
}

} // namespace

BatteryChargeProfileEditor::BatteryChargeProfileEditor(ChargeControlController& controller, NamedChargeProfile profile,
                                                       QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_draft(std::move(profile)),
      m_name(new KitTextField(QStringLiteral("Name"), QStringLiteral("Name"), this)),
      m_limit(new KitStepper(20, 100, 5, m_draft.configuration.limit, this)),
      m_limitLabel(Parts::callout({}, QStringLiteral("limitLabel"))),
      m_resumeRow(new QHBoxLayout),
      m_resumeLabel(Parts::callout({}, QStringLiteral("resumeLabel"))),
      m_temperature(new KitStepper(30, 50, 1, m_draft.configuration.maximumTemperature, this)),
      m_temperatureLabel(Parts::callout({}, QStringLiteral("temperatureLabel"))),
      m_temperatureNote(Parts::caption({}, QStringLiteral("temperatureNote"))),
      m_error(Parts::caption({}, QStringLiteral("profileEditorError"))),
      m_save(new QPushButton(QStringLiteral("Save Profile"), this)) {
    setObjectName(QStringLiteral("chargeProfileEditor"));
    setWindowTitle(QStringLiteral("Charging Profile"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(14);
    auto* title = new KitText(QStringLiteral("Charging Profile"), KitFont::make(22, QFont::Bold), KitSystemColors::label());
    title->setHeading(true);
    column->addWidget(title);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("profileForm"));
    form->setMinimumHeight(260);
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setText(m_draft.name);
    fields->addWidget(m_name);
    m_limit->setObjectName(QStringLiteral("limitStepper"));
    m_limit->setAccessibleName(QStringLiteral("Charge limit"));
    fields->addLayout(stepperRow(m_limitLabel, m_limit));
    m_resumeRow->addWidget(m_resumeLabel, 1, Qt::AlignVCenter);
    fields->addLayout(m_resumeRow);
    m_temperature->setObjectName(QStringLiteral("temperatureStepper"));
    m_temperature->setAccessibleName(QStringLiteral("Pause at"));
    fields->addLayout(stepperRow(m_temperatureLabel, m_temperature));
    fields->addWidget(m_temperatureNote);
    fields->addStretch();
    column->addWidget(form);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &BatteryChargeProfileEditor::save);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.name = text;
        refresh();
    });
    connect(m_limit, &KitStepper::valueChanged, this, &BatteryChargeProfileEditor::setLimit);
    connect(m_temperature, &KitStepper::valueChanged, this, &BatteryChargeProfileEditor::setMaximumTemperature);
    connect(&m_controller, &ChargeControlController::changed, this, &BatteryChargeProfileEditor::refresh);
    rebuildResume();
    refresh();
    m_name->setFocus(Qt::OtherFocusReason);
}

void BatteryChargeProfileEditor::setName(const QString& name) {
    m_draft.name = name;
    if (m_name->text() != name)
        m_name->setText(name);
    refresh();
}

void BatteryChargeProfileEditor::setLimit(int limit) {
    const int clamped = std::clamp(limit, 20, 100);
    m_draft.configuration.limit = clamped;
    m_draft.configuration.resumeBelow = std::min(m_draft.configuration.resumeBelow, clamped - 1);
    if (m_limit->value() != clamped)
        m_limit->setValue(clamped);
    rebuildResume();
    refresh();
}

void BatteryChargeProfileEditor::setResumeBelow(int resume) {
    m_draft.configuration.resumeBelow = std::clamp(resume, 10, std::max(10, m_draft.configuration.limit - 1));
    if (m_resume && m_resume->value() != m_draft.configuration.resumeBelow)
        m_resume->setValue(m_draft.configuration.resumeBelow);
    refresh();
}

void BatteryChargeProfileEditor::setMaximumTemperature(int celsius) {
    m_draft.configuration.maximumTemperature = std::clamp(celsius, 30, 50);
    if (m_temperature->value() != m_draft.configuration.maximumTemperature)
        m_temperature->setValue(m_draft.configuration.maximumTemperature);
    refresh();
}

// The stepper's bounds follow the limit; the kit's stepper keeps the bounds it was made with.
void BatteryChargeProfileEditor::rebuildResume() {
    const int upper = std::max(10, m_draft.configuration.limit - 1);
    if (m_resume && m_resume->maximum() == upper)
        return;
    if (m_resume) {
        m_resumeRow->removeWidget(m_resume);
        m_resume->hide();
        m_resume->setParent(nullptr);
        m_resume->deleteLater();
    }
    m_resume = new KitStepper(10, upper, 1, m_draft.configuration.resumeBelow, this);
    m_resume->setObjectName(QStringLiteral("resumeStepper"));
    m_resume->setAccessibleName(QStringLiteral("Resume at or below"));
    connect(m_resume, &KitStepper::valueChanged, this, &BatteryChargeProfileEditor::setResumeBelow);
    m_resumeRow->addWidget(m_resume, 0, Qt::AlignVCenter);
}

bool BatteryChargeProfileEditor::canSave() const {
    return m_draft.isValid() && m_controller.canEditProfiles();
}

bool BatteryChargeProfileEditor::save() {
    // Save Profile is offered only for an acceptable copy as typed; the stored name is trimmed.
    if (!canSave()) {
        refresh();
        return false;
    }
    m_draft.name = ChargeText::trimmed(m_draft.name);
    m_name->setText(m_draft.name);
    if (m_controller.saveProfile(m_draft)) {
        accept();
        return true;
    }
    refresh();
    return false;
}

void BatteryChargeProfileEditor::refresh() {
    const ChargeProfile& p = m_draft.configuration;
    m_limitLabel->setText(QStringLiteral("Charge limit: %1%").arg(p.limit));
    m_resumeLabel->setText(QStringLiteral("Resume at or below: %1%").arg(p.resumeBelow));
    m_temperatureLabel->setText(QStringLiteral("Pause at: %1 \u00B0C").arg(p.maximumTemperature));
    m_temperatureNote->setText(temperatureNote(p.maximumTemperature));
    const auto& error = m_controller.profileError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_save->setEnabled(canSave());
}

} // namespace talvorn
