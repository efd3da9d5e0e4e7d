#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"
#include "TALVORN/power/sleep/SleepFigure.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace talvorn {

class SleepDiagnosticsController;

// The plain-language page of the sleep diary: the diary's switch and retention, an overview of the
// chosen period in four figures with what happened, who keeps the computer awake right now, export
// and clearing. Everything shown is read from the controller and every change goes through it; the
// page keeps only its period, its reference time and the last export's outcome. Main thread.
class SleepHistoryView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int listLimit = 120;

    // Answers the chosen path, or an empty one when the user cancelled.
    using ChooseExport = std::function<QString(QWidget* parent, const QString& proposedName)>;

    explicit SleepHistoryView(SleepDiagnosticsController& controller, QWidget* parent = nullptr);
    ~SleepHistoryView() override;

    void setChooseExport(ChooseExport choose) { m_chooseExport = std::move(choose); }

    SleepDiagnosticPeriod period() const { return m_period; }
    void setPeriod(SleepDiagnosticPeriod period);
    const QDateTime& displayedNow() const { return m_displayedNow; }
    // The events of the period, oldest first; the listed ones leave out battery observations.
    QList<SleepDiagnosticEvent> visibleEvents() const;
    QList<SleepDiagnosticEvent> listedEvents() const;
    QList<SleepFigure> figures() const;
    const std::optional<QString>& transferMessage() const { return m_transferMessage; }
    // The confirmation on screen, if any.
    QMessageBox* confirmation() const { return m_confirmation; }

    void exportPeriod();
    void confirmClear();
    void confirmRecovery();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void journalChanged();
    void rebuild();
    QWidget* introCard();
    QWidget* periodSection();
    QWidget* nowSection();
    QWidget* buttonsRow();
    QWidget* eventRow(const SleepDiagnosticEvent& event) const;
    QWidget* figureCard(const SleepFigure& figure) const;
    void confirm(const QString& title, const QString& message, const QString& action, bool destructive,
                 std::function<void()> confirmed);

    SleepDiagnosticsController& m_controller;
    ChooseExport m_chooseExport;
    SleepDiagnosticPeriod m_period = SleepDiagnosticPeriod::lastNight;
    QDateTime m_displayedNow;
    std::optional<QUuid> m_lastEventID;
    std::optional<QString> m_transferMessage;
    QVBoxLayout* m_column = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
