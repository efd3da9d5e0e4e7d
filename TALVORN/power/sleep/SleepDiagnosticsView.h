#pragma once

#include "TALVORN/power/sleep/SleepJournalView.h"

#include <QStringList>

namespace talvorn {

// The technical page of the sleep diary, in three cards: the diary's switch, retention and errors; the
// recorded events of a period with a numeric summary, export and clearing; and the current snapshot of
// locks against sleep. Everything shown is read from the controller and every change goes through it.
// Main thread.
class SleepDiagnosticsView final : public SleepJournalView {
    Q_OBJECT

public:
    explicit SleepDiagnosticsView(SleepDiagnosticsController& controller, QWidget* parent = nullptr);
    ~SleepDiagnosticsView() override;

    // The summary's lines, the footnote last.
    QStringList summaryLines() const;

    void exportPeriod();
    void confirmClear();
    void confirmRecovery();

protected:
    void fillColumn(QVBoxLayout& target) override;

private:
    QWidget* diaryCard();
    QWidget* activityCard();
    QWidget* blockersCard();
    QWidget* eventRow(const SleepDiagnosticEvent& event) const;
};

} // namespace talvorn
