#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace talvorn {

class SleepDiagnosticsController;

// The technical page of the sleep diary, in three cards: the diary's switch, retention and errors; the
// recorded events of a period with a numeric summary, export and clearing; and the current snapshot of
// locks against sleep. Everything shown is read from the controller and every change goes through it.
// Main thread.
class SleepDiagnosticsView final : public QWidget {
    Q_OBJECT

public:
    // Answers the chosen path, or an empty one when the user cancelled.
    using ChooseExport = std::function<QString(QWidget* parent, const QString& proposedName)>;

    explicit SleepDiagnosticsView(SleepDiagnosticsController& controller, QWidget* parent = nullptr);
    ~SleepDiagnosticsView() override;

    void setChooseExport(ChooseExport choose) { m_chooseExport = std::move(choose); }

    SleepDiagnosticPeriod period() const { return m_period; }
    void setPeriod(SleepDiagnosticPeriod period);
    const QDateTime& displayedNow() const { return m_displayedNow; }
    // The events of the period, oldest first.
    QList<SleepDiagnosticEvent> visibleEvents() const;
    // The summary's lines, the footnote last.
    QStringList summaryLines() const;
    const std::optional<QString>& transferMessage() const { return m_transferMessage; }
    QMessageBox* confirmation() const { return m_confirmation; }

    void exportPeriod();
    void confirmClear();
    void confirmRecovery();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void journalChanged();
    void rebuild();
    QWidget* diaryCard();
    QWidget* activityCard();
    QWidget* blockersCard();
    QWidget* eventRow(const SleepDiagnosticEvent& event) const;
    void confirm(const QString& title, const QString& message, const QString& action, bool destructive,
                 std::function<void()> confirmed);

    SleepDiagnosticsController& m_controller;
    ChooseExport m_chooseExport;
    SleepDiagnosticPeriod m_period = SleepDiagnosticPeriod::today;
    QDateTime m_displayedNow;
    std::optional<QUuid> m_lastEventID;
    std::optional<QString> m_transferMessage;
    QVBoxLayout* m_column = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
