#pragma once

#include "TALVORN/power/sleep/SleepFigure.h"
#include "TALVORN/power/sleep/SleepJournalView.h"

namespace talvorn {

// The plain-language page of the sleep diary: the diary's switch and retention, an overview of the
// chosen period in four figures with what happened, who keeps the computer awake right now, export
// and clearing. Everything shown is read from the controller and every change goes through it; the
// page keeps only its period, its reference time and the last export's outcome. Main thread.
class SleepHistoryView final : public SleepJournalView {
    Q_OBJECT

public:
    static constexpr int listLimit = 120;

    explicit SleepHistoryView(SleepDiagnosticsController& controller, QWidget* parent = nullptr);
    ~SleepHistoryView() override;

    // The period's events without battery observations, oldest first.
    QList<SleepDiagnosticEvent> listedEvents() const;
    QList<SleepFigure> figures() const;

    void exportPeriod();
    void confirmClear();
    void confirmRecovery();

protected:
    void fillColumn(QVBoxLayout& target) override;

private:
    QWidget* introCard();
    QWidget* periodSection();
    QWidget* nowSection();
    QWidget* buttonsRow();
    QWidget* eventRow(const SleepDiagnosticEvent& event) const;
    QWidget* figureCard(const SleepFigure& figure) const;
};

} // namespace talvorn
