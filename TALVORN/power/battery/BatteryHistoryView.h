#pragma once

#include "TALVORN/power/battery/BatteryHistoryMetric.h"
#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QByteArray>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace talvorn {

class BatteryController;
class BatteryHistoryChart;
class BatteryHistoryController;
class KitBorderedButton;
class KitPicker;
class KitText;
class V3OptionRow;

// The battery history page: a chart of one measurement over a chosen period with its observed charging
// starts, and the saved history's controls (recording, folder, retention, retries, saving the latest
// reading, exports and clearing). It keeps only its view state; readings come from the two controllers
// and a setting change goes to the battery controller as a whole record. Its controls are made once and
// updated in place on every reading, so an open menu, a focused control and the scroll position survive
// the readings. Main thread.
class BatteryHistoryView final : public QWidget {
    Q_OBJECT
public:
    enum class ExportFormat { csv, json };
    // The folder the user picked, none when the chooser was cancelled, or the chooser's failure.
    using FolderChoice = std::expected<std::optional<QUrl>, QString>;
    using ChooseFolder = std::function<FolderChoice(QWidget* parent)>;
    // The path chosen for an export, or an empty one when the user cancelled.
    using ChooseExport = std::function<QString(QWidget* parent, const QString& proposedName, ExportFormat format)>;

    static inline const QString prepareFailedMessage = QStringLiteral("The export could not be prepared.");
    static inline const QString exportFailedMessage =
        QStringLiteral("The export could not be saved. Choose a writable destination and try again.");
    static inline const QString chooserFailedMessage = QStringLiteral("This folder could not be selected. Try again.");
    static inline const QString folderRefusedMessage =
        QStringLiteral("This folder could not be selected. Choose an accessible folder on a local disk.");

    BatteryHistoryView(BatteryController& controller, BatteryHistoryController& history, QWidget* parent = nullptr);
    ~BatteryHistoryView() override;

    void setChooseFolder(ChooseFolder choose) { m_chooseFolder = std::move(choose); }
    void setChooseExport(ChooseExport choose) { m_chooseExport = std::move(choose); }
    // The wall clock the periods end at.
    void setNow(std::function<QDateTime()> now) {
        m_now = std::move(now);
        refresh();
    }

    BatteryHistoryMetric metric() const { return m_metric; }
    void setMetric(BatteryHistoryMetric metric);
    // The period in days; 0 is the recent hour.
    int days() const { return m_days; }
    void setDays(int days);

    // The readings of the period, in their order: the recent list for the recent hour, else the saved
    // history with its pending reading.
    QList<BatteryHistoryPoint> periodPoints() const;

    void exportPeriod(ExportFormat format);
    void exportSavedHistory(ExportFormat format);
    void prepareExport(const QList<BatteryHistoryPoint>& points, ExportFormat format);
    // Runs the folder chooser and hands its answer on.
    void chooseFolder();
    void folderChosen(const FolderChoice& choice);
    void exportFinished(bool saved);
    void confirmClear();

    const std::optional<QString>& error() const { return m_error; }
    // The page's error alert and the clear confirmation while on screen.
    QMessageBox* alert() const { return m_alert; }
    QMessageBox* confirmation() const { return m_confirmation; }
    BatteryHistoryChart* chart() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the controllers' state in the controls that exist.
    void refresh();
    void refreshLater();
    void fitCards();
    void setError(const QString& message);
    QWidget* chartCard();
    QWidget* savedCard();
    void refreshChart();
    void refreshSaved();
    void refreshObservedCharging();

    BatteryController& m_controller;
    BatteryHistoryController& m_history;
    ChooseFolder m_chooseFolder;
    ChooseExport m_chooseExport;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    BatteryHistoryMetric m_metric = BatteryHistoryMetric::charge;
    int m_days = 0;
    std::optional<QByteArray> m_document;
    ExportFormat m_contentType = ExportFormat::csv;
    std::optional<QString> m_error;
    QVBoxLayout* m_column;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
    bool m_refreshQueued = false;

    KitPicker* m_metricPicker = nullptr;
    KitPicker* m_periodPicker = nullptr;
    QWidget* m_emptyPeriod = nullptr;
    BatteryHistoryChart* m_chart = nullptr;
    QWidget* m_chartFooter = nullptr;
    KitText* m_observationCount = nullptr;
    V3OptionRow* m_recordSwitch = nullptr;
    KitText* m_folderName = nullptr;
    KitBorderedButton* m_chooser = nullptr;
    KitPicker* m_retention = nullptr;
    QLabel* m_statusSymbol = nullptr;
    KitText* m_statusText = nullptr;
    QWidget* m_errorRow = nullptr;
    KitText* m_errorText = nullptr;
    KitBorderedButton* m_retrySave = nullptr;
    KitBorderedButton* m_retryOpening = nullptr;
    KitBorderedButton* m_saveLatest = nullptr;
    KitBorderedButton* m_exportSaved = nullptr;
    KitBorderedButton* m_clear = nullptr;
    // Replaced only when the charging starts it lists change; it has no controls.
    QWidget* m_observedCharging = nullptr;
    QList<QDateTime> m_observedStarts;
    bool m_recording = false;
};

} // namespace talvorn
