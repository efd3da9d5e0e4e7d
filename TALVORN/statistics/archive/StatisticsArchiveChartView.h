#pragma once

#include "TALVORN/statistics/archive/StatisticsArchiveChart.h"

#include <QWidget>
#include <functional>
#include <tuple>
#include <optional>

class QTableWidget;
class QToolButton;

namespace talvorn {

class KitBorderedButton;
class KitPicker;
class KitText;
class StatisticsArchivePlot;

// One metric's saved five-minute summaries: the metric's name, a source picker, dots for the means
// with vertical minimum–maximum ranges, the overall range (or a note that nothing was measured), the
// selected interval's details, a collapsible table of intervals that Copy copies from, and a caption on
// the resolution. The selection lives here and is cleared as its inputs change; the widgets are
// updated in place. Main thread.
class StatisticsArchiveChartView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString noMeasurementsText =
        QStringLiteral("No measurements for this metric in the selected range.");

    struct Dependencies {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // Where Copy puts its text (the clipboard).
        std::function<void(const QString&)> copy;
    };

    struct Inputs {
        QList<StatisticsArchivePoint> points;
        StatisticsArchiveMetric metric = StatisticsArchiveMetric::cpu;
        int days = 1;
        ByteUnitBase units = ByteUnitBase::binary;
        bool bits = false;
        bool fahrenheit = false;
    };

    explicit StatisticsArchiveChartView(Dependencies dependencies, QWidget* parent = nullptr);
    ~StatisticsArchiveChartView() override;

    void setInputs(const Inputs& inputs);
    const StatisticsArchiveChart& chart() const { return m_chart; }
    QDateTime now() const { return m_dependencies.now(); }

    // The user's selection: a source in the picker (its key, empty for all), the date under the
    // pointer, a row of the table. Each clears what the table of selection rules says.
    void chooseSource(const QString& key);
    void pointAt(const std::optional<QDateTime>& date);
    void selectInterval(const std::optional<QString>& id);
    void clearSelection();
    // What Copy does: the selected interval's line, or nothing without one.
    void copySelection();
    void setShowsIntervals(bool shown);

    // What is on screen, for tests and assistive technologies.
    bool legendShown() const;
    QStringList sourceChoices() const;
    int sourceIndex() const;
    QString rangeText() const;
    bool detailsShown() const;
    QStringList detailsLines() const;
    QTableWidget* table() const { return m_table; }
    QWidget* plot() const;
    QString plotAccessibleValue() const;
    QString captionText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildPicker(const QStringList& choices, int current);
    void fillTable(const QList<StatisticsArchiveChartBin>& bins);

    Dependencies m_dependencies;
    StatisticsArchiveChart m_chart;
    bool m_showsIntervals = false;
    bool m_fillingTable = false;
    // Values of the picker's rows, in order.
    QStringList m_sourceKeys;
    // What the table's rows were last written from.
    QList<StatisticsArchiveChartBin> m_tableBins;
    std::tuple<StatisticsArchiveMetric, ByteUnitBase, bool, bool> m_tableKey{StatisticsArchiveMetric::cpu,
                                                                            ByteUnitBase::binary, false, false};
    KitText* m_header = nullptr;
    QWidget* m_pickerRow = nullptr;
    KitPicker* m_picker = nullptr;
    StatisticsArchivePlot* m_plot = nullptr;
    KitText* m_range = nullptr;
    QWidget* m_details = nullptr;
    KitText* m_detailsTitle = nullptr;
    KitText* m_detailsValues = nullptr;
    KitText* m_detailsCoverage = nullptr;
    KitBorderedButton* m_clearSelection = nullptr;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_intervals = nullptr;
    QTableWidget* m_table = nullptr;
    KitText* m_caption = nullptr;
};

} // namespace talvorn
