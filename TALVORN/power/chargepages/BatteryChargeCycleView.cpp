#include "TALVORN/power/chargepages/BatteryChargeCycleView.h"

#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/chargepages/ChargeDisclosure.h"
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace Parts = ChargePageParts;
using Operation = ChargeRequest::Operation;

BatteryChargeCycleView::BatteryChargeCycleView(ChargeControlController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("chargeCycle"));
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_controller, &ChargeControlController::changed, this, &BatteryChargeCycleView::rebuild);
    rebuild();
}

BatteryChargeCycleView::~BatteryChargeCycleView() = default;

void BatteryChargeCycleView::setCompetitors(const QStringList& competitors) {
    if (m_competitors == competitors)
        return;
    m_competitors = competitors;
    rebuild();
}

bool BatteryChargeCycleView::canStartCycle() const {
    return m_controller.state() == QStringLiteral("active") && m_controller.dischargeVerified() && !m_controller.busy() &&
           !m_controller.topUp() && !m_controller.cycle() && m_competitors.isEmpty();
}

void BatteryChargeCycleView::dischargeToTarget() {
    if (canStartCycle())
        m_controller.send(Operation::discharge);
}

void BatteryChargeCycleView::requestCalibration() {
    if (!canStartCycle() || m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Start a full calibration cycle?"),
                                QStringLiteral("Start a full calibration cycle?"), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("This can take several hours and will use battery power down to 20%. Keep "
                                           "power connected and the computer open. Stop Cycle returns control to the "
                                           "system at any time."));
    QPushButton* start = box->addButton(QStringLiteral("Start Cycle"), QMessageBox::AcceptRole);
    start->setObjectName(QStringLiteral("startCycle"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, start] {
        if (box->clickedButton() == start)
            m_controller.send(Operation::calibrate);
    });
    m_confirmation = box;
    box->open();
}

void BatteryChargeCycleView::stopCycle() {
    if (!m_controller.busy())
        m_controller.send(Operation::stop);
}

void BatteryChargeCycleView::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

QString BatteryChargeCycleView::phaseText(ChargeCycleProgress::Phase phase) {
    switch (phase) {
    case ChargeCycleProgress::Phase::chargingFull:
        return QStringLiteral("Charging to full");
    case ChargeCycleProgress::Phase::discharging:
        return QStringLiteral("Discharging to target");
    case ChargeCycleProgress::Phase::chargingAgain:
        return QStringLiteral("Charging again");
    case ChargeCycleProgress::Phase::resting:
        return QStringLiteral("Resting at full");
    case ChargeCycleProgress::Phase::returning:
        return QStringLiteral("Returning to the charging profile");
    }
    return {};
}

QString BatteryChargeCycleView::remainingText(int seconds) {
    const int whole = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(whole / 3600).arg((whole % 3600) / 60, 2, 10, QLatin1Char('0'));
}

void BatteryChargeCycleView::rebuild() {
    Parts::retire(m_content);
    auto* group = new ChargeDisclosure(QStringLiteral("Discharge & Calibration Cycle"), m_expanded);
    group->setObjectName(QStringLiteral("cycleGroup"));
    connect(group, &ChargeDisclosure::expandedChanged, this, [this](bool on) { m_expanded = on; });
    m_content = group;
    QVBoxLayout* column = group->contentLayout();
    const bool busy = m_controller.busy();

    if (const auto& cycle = m_controller.cycle()) {
        column->addWidget(Parts::symbolLine(QStringLiteral("arrow.triangle.2.circlepath"), phaseText(cycle->phase),
                                            QStringLiteral("cyclePhase"), this));
        const QString what = cycle->phase == ChargeCycleProgress::Phase::resting ? QStringLiteral("Rest remaining")
                                                                                 : QStringLiteral("Time limit remaining");
        KitText* progress = Parts::callout(QStringLiteral("Target: %1% \u00B7 %2: %3")
                                               .arg(cycle->target)
                                               .arg(what, remainingText(cycle->remainingSeconds)),
                                           QStringLiteral("cycleProgress"));
        column->addWidget(progress);
        QAbstractButton* stop = Parts::button(QStringLiteral("Stop Cycle & Return to System"), QStringLiteral("stopCycleButton"));
        stop->setEnabled(!busy);
        connect(stop, &QAbstractButton::clicked, this, &BatteryChargeCycleView::stopCycle);
        column->addWidget(stop, 0, Qt::AlignLeft);
    } else {
        auto* targetRow = new QWidget;
        auto* line = new QHBoxLayout(targetRow);
        line->setContentsMargins(0, 0, 0, 0);
        const int target = m_controller.dischargeTarget();
        line->addWidget(Parts::callout(QStringLiteral("Discharge target: %1%").arg(target), QStringLiteral("dischargeTargetLabel")), 1);
        auto* stepper = new KitStepper(20, 90, 5, target);
        stepper->setObjectName(QStringLiteral("dischargeTarget"));
        stepper->setAccessibleName(QStringLiteral("Discharge target"));
        stepper->setEnabled(!busy);
        connect(stepper, &KitStepper::valueChanged, this, [this](int value) { m_controller.setDischargeTarget(value); });
        line->addWidget(stepper);
        column->addWidget(targetRow);

        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        const bool canStart = canStartCycle();
        QAbstractButton* discharge = Parts::button(QStringLiteral("Discharge to Target"), QStringLiteral("dischargeButton"),
                                                   QStringLiteral("battery.50percent"));
        discharge->setEnabled(canStart);
        connect(discharge, &QAbstractButton::clicked, this, &BatteryChargeCycleView::dischargeToTarget);
        row->addWidget(discharge, 0, Qt::AlignVCenter);
        QAbstractButton* calibrate = Parts::button(QStringLiteral("Start Calibration Cycle\u2026"), QStringLiteral("calibrateButton"));
        calibrate->setEnabled(canStart);
        connect(calibrate, &QAbstractButton::clicked, this, &BatteryChargeCycleView::requestCalibration);
        row->addWidget(calibrate, 0, Qt::AlignVCenter);
        row->addStretch();
        column->addWidget(buttons);
        column->addWidget(Parts::caption(
            QStringLiteral("First verify charging and discharge support, then start a limit. Discharge uses battery power "
                           "with the adapter connected; it requires at least 30% charge and a target below the current "
                           "level. It ends at the target or after four hours."),
            QStringLiteral("cycleSetupNote")));
    }
    column->addWidget(Parts::caption(
        QStringLiteral("The calibration cycle charges to a hardware-confirmed full state, discharges to 20%, charges fully "
                       "again, rests for one hour, then restores your profile. It has a 12-hour limit. It stops on "
                       "overheating, missing readings, power loss, sleep, quit, or service interruption. Keep the computer "
                       "open and the adapter and drives connected."),
        QStringLiteral("cycleCalibrationNote")));
    column->addWidget(Parts::caption(QStringLiteral("This is an optional measured charge cycle. It does not guarantee "
                                                    "recalibrated battery estimates or improved battery health."),
                                     QStringLiteral("cycleOptionalNote")));
    if (const auto& message = m_controller.cycleMessage(); message && !message->isEmpty())
        column->addWidget(Parts::callout(*message, QStringLiteral("cycleMessage")));
    m_column->addWidget(m_content);
    m_content->show();
}

} // namespace talvorn
