#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitSegmentedControl;
class SleepDiagnosticsController;

// What the sleep diary's pages share: a column rebuilt from the controller whenever the diary changes, a
// chosen period measured against a reference time that moves only when something new is recorded or the
// page is shown again, the export of that period and the confirmations that guard clearing and recovery.
// Each page lays out its own column and words its own messages. Main thread.
class SleepJournalView : public QWidget {
    Q_OBJECT

public:
    // Answers the chosen path, or an empty one when the user cancelled.
    using ChooseExport = std::function<QString(QWidget* parent, const QString& proposedName)>;

    ~SleepJournalView() override;

    void setChooseExport(ChooseExport choose) { m_chooseExport = std::move(choose); }

    SleepDiagnosticPeriod period() const { return m_period; }
    void setPeriod(SleepDiagnosticPeriod period);
    const QDateTime& displayedNow() const { return m_displayedNow; }
    // The events of the period, oldest first.
    QList<SleepDiagnosticEvent> visibleEvents() const;
    const std::optional<QString>& transferMessage() const { return m_transferMessage; }
    // The confirmation on screen, if any.
    QMessageBox* confirmation() const;

protected:
    // The words an export shows; `failedSuffix` follows the reason a write failed.
    struct ExportTexts {
        QString proposedName;
        QString notPrepared;
        QString exported;
        QString failedSuffix;
    };

    // The page calls rebuild() once its own construction is done, since the column is laid out by it.
    SleepJournalView(SleepDiagnosticsController& controller, SleepDiagnosticPeriod period, int spacing,
                     QWidget* parent);

    void showEvent(QShowEvent* event) override;

    virtual void fillColumn(QVBoxLayout& target) = 0;
    void rebuild();
    void exportVisible(const ExportTexts& texts);
    void confirm(const QString& title, const QString& message, const QString& action, bool destructive,
                 std::function<void()> confirmed);

    static QWidget* column(int spacing);
    KitBorderedButton* symbolButton(const QString& title, const QString& symbol);
    // The period's segments; choosing one shows that period.
    KitSegmentedControl* periodControl();

    SleepDiagnosticsController& m_controller;
    std::optional<QString> m_transferMessage;

private:
    void journalChanged();

    ChooseExport m_chooseExport;
    SleepDiagnosticPeriod m_period;
    QDateTime m_displayedNow;
    std::optional<QUuid> m_lastEventID;
    QVBoxLayout* m_column = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
