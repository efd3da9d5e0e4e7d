#pragma once

#include "shared/ChargeCycleProgress.h"

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class ChargeControlController;

// The discharge and calibration cycle group of the charging page: a target and two ways to start a
// measured cycle while a limit runs, or the running cycle's phase and time left with a way to stop it.
// It keeps only whether its group is open and its confirmation; the rest is the charge controller's
// published state, and every control is one request through it. Main thread only.
class BatteryChargeCycleView final : public QWidget {
    Q_OBJECT

public:
    explicit BatteryChargeCycleView(ChargeControlController& controller, QWidget* parent = nullptr);
    ~BatteryChargeCycleView() override;

    // Other programs controlling charging, as the charging page was given them.
    void setCompetitors(const QStringList& competitors);
    // A limit is held, discharge is verified, nothing runs and nothing else controls charging.
    bool canStartCycle() const;

    void dischargeToTarget();
    // Opens the calibration confirmation; its Start Cycle sends the calibration.
    void requestCalibration();
    void stopCycle();
    QMessageBox* confirmation() const { return m_confirmation; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    static QString phaseText(ChargeCycleProgress::Phase phase);
    // Hours without a leading zero, then two-digit minutes; seconds short of a minute are dropped.
    static QString remainingText(int seconds);

private:
    void rebuild();

    ChargeControlController& m_controller;
    QStringList m_competitors;
    bool m_expanded = false;
    QPointer<QMessageBox> m_confirmation;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace talvorn
