#pragma once

#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QDateTime>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <expected>
#include <functional>
#include <optional>

class QAbstractButton;

namespace talvorn {

namespace platform {
class Defaults;
}

class KitBorderedButton;
class KitSegmentedControl;
class KitText;
class StatisticsArchiveChartView;
class StatisticsArchiveController;
class StatisticsArchiveSettingsView;
class StatisticsController;
class V2Empty;
class V3Card;

// The System page's saved-history sheet: the archive settings, the saved summaries of one metric over
// 24 hours, 7 or 30 days as a chart, "Save Now", "Export…" (every summary, the collecting one too, as
// comma-separated text) and "Clear…" after a confirmation, and a note on what is kept. The metric and
// the range are remembered for every instance. All archive work is the archive controller's; this view
// reads what it publishes and is updated in place. Main thread.
class StatisticsArchiveView final : public QScrollArea {
    Q_OBJECT
public:
    static inline const QString metricKey = QStringLiteral("statistics.archiveMetric");
    static inline const QString daysKey = QStringLiteral("statistics.archiveDaysShown");
    static inline const QString defaultExportName = QStringLiteral("TALVORN-Saved-Statistics.csv");
    static inline const QString emptyText =
        QStringLiteral("Nothing saved yet. Once recording is on, a summary is added every five minutes while "
                       "System sampling runs.");
    static inline const QString exportFailedMessage =
        QStringLiteral("Choose a writable destination and try again.");

    struct Dependencies {
        StatisticsController& statistics;
        StatisticsArchiveController& archive;
        platform::Defaults& defaults;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // Asks where the export goes: a path, or nothing when the user cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)> chooseExportFile;
    };

    explicit StatisticsArchiveView(Dependencies dependencies, QWidget* parent = nullptr);
    ~StatisticsArchiveView() override;

    StatisticsArchiveMetric metric() const { return m_metric; }
    int days() const { return m_days; }
    void chooseMetric(StatisticsArchiveMetric metric);
    void chooseDays(int days);

    void saveNow();
    // Asks for a place, then writes every summary there; a failure shows the export alert.
    void exportHistory();
    // Writes the export to `path`; the failure's sentence is also the alert's message.
    std::expected<void, QString> writeExport(const QString& path);
    // Asks first; "Clear Saved History" empties the archive.
    void askToClear();

    StatisticsArchiveSettingsView* settings() const { return m_settings; }
    StatisticsArchiveChartView* chart() const { return m_chart; }
    V2Empty* emptyNotice() const { return m_empty; }
    QAbstractButton* saveButton() const;
    QAbstractButton* exportButton() const;
    QAbstractButton* clearButton() const;
    QAbstractButton* chip(StatisticsArchiveMetric metric) const { return m_chips.value(metric); }
    KitSegmentedControl* rangePicker() const { return m_range; }
    QString statusText() const;
    QMessageBox* exportAlert() const { return m_exportAlert; }
    QMessageBox* clearQuestion() const { return m_clearQuestion; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showExportError(const QString& message);

    Dependencies m_dependencies;
    StatisticsArchiveMetric m_metric = StatisticsArchiveMetric::cpu;
    int m_days = 1;
    StatisticsArchiveSettingsView* m_settings = nullptr;
    QHash<StatisticsArchiveMetric, QAbstractButton*> m_chips;
    KitSegmentedControl* m_range = nullptr;
    V3Card* m_card = nullptr;
    V2Empty* m_empty = nullptr;
    StatisticsArchiveChartView* m_chart = nullptr;
    KitText* m_status = nullptr;
    KitBorderedButton* m_save = nullptr;
    KitBorderedButton* m_export = nullptr;
    KitBorderedButton* m_clear = nullptr;
    QPointer<QMessageBox> m_exportAlert;
    QPointer<QMessageBox> m_clearQuestion;
};

} // namespace talvorn
