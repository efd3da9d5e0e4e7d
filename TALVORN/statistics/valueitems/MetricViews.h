#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/vocabulary/BatteryFlowFigures.h"
#include "shared/BatterySnapshot.h"

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace talvorn {

class BatteryRecentChart;
class FittingText;
class KitText;
class StatisticsController;
class V3AreaChart;
class V3StackedBar;

// The accent of the metric views (the archive's orange), and the kit's neutral fill.
const AdaptiveColor& metricAccent();
const AdaptiveColor& metricNeutralFill();

// A large figure over what it is, with an optional secondary fact after the label.
class MetricHeadline final : public QWidget {
    Q_OBJECT
public:
    MetricHeadline(const QString& value, const QString& label, const std::optional<QString>& detail,
                   QWidget* parent = nullptr);
    void setTexts(const QString& value, const QString& label, const std::optional<QString>& detail);
    QString value() const;
    QString label() const;
    std::optional<QString> detail() const;

private:
    FittingText* m_value;
    KitText* m_label;
    KitText* m_detail;
};

// A labelled figure on one line, after a coloured dot (which wins) or a symbol.
class MetricLine final : public QWidget {
    Q_OBJECT
public:
    MetricLine(const QString& label, const QString& value, const std::optional<QString>& symbol,
               const std::optional<AdaptiveColor>& color, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;
    // "dot", "symbol" or "none": what leads the line.
    QString mark() const { return m_mark; }

private:
    KitText* m_label;
    KitText* m_value;
    QString m_mark;
};

// The insights: one metric at a glance, read from the statistics controller's published snapshot,
// history and preferences each time it publishes, and updated in place. They own no data and start
// no sampling. Main thread.
class MetricInsight : public QWidget {
    Q_OBJECT
public:
    explicit MetricInsight(StatisticsController& statistics, QWidget* parent = nullptr);
    virtual void refresh() = 0;

protected:
    enum class Follows { snapshotAndHistory, snapshot };
    // A view that shows no history is not refreshed for a new history point: the snapshot of the
    // same reading has refreshed it already.
    void connectRefresh(Follows follows = Follows::snapshotAndHistory);
    StatisticsController& m_statistics;
};

// The processor: use with its load average, user and system shares, its history and a bar per core.
class CPUInsight final : public MetricInsight {
public:
    CPUInsight(StatisticsController& statistics, bool compact, QWidget* parent = nullptr);
    void refresh() override;
    MetricHeadline* headline() const { return m_headline; }
    QList<MetricLine*> lines() const;
    V3AreaChart* chart() const { return m_chart; }
    // The core loads drawn, empty when the section is left out.
    QList<double> coreLoads() const;
    QString coreLegend() const;

private:
    MetricHeadline* m_headline;
    QWidget* m_shares;
    MetricLine* m_user;
    MetricLine* m_system;
    V3AreaChart* m_chart;
    QWidget* m_cores;
    QWidget* m_bars;
    KitText* m_legend;
};

// Memory: the used share and amount, the pressure gauge, what it is made of and, unless compact, its
// history.
class MemoryInsight final : public MetricInsight {
public:
    MemoryInsight(StatisticsController& statistics, bool compact, QWidget* parent = nullptr);
    void refresh() override;
    MetricHeadline* headline() const { return m_headline; }
    // Label to value of the composition lines; empty without memory figures.
    QMap<QString, QString> composition() const;
    std::optional<double> gaugeValue() const { return m_gaugeValue; }
    V3AreaChart* chart() const { return m_chart; }

private:
    MetricHeadline* m_headline;
    QWidget* m_gaugeHolder;
    std::optional<double> m_gaugeValue;
    QWidget* m_composition;
    // Made with the first memory figures and updated in place from then on.
    V3StackedBar* m_bar = nullptr;
    QList<MetricLine*> m_parts;
    MetricLine* m_free = nullptr;
    MetricLine* m_swap = nullptr;
    V3AreaChart* m_chart = nullptr;
};

// The network: download and upload rates, the interface, and both rates' history.
class NetworkInsight final : public MetricInsight {
public:
    NetworkInsight(StatisticsController& statistics, bool compact, QWidget* parent = nullptr);
    void refresh() override;
    MetricHeadline* download() const { return m_download; }
    MetricHeadline* upload() const { return m_upload; }
    std::optional<QString> interfaceName() const;
    V3AreaChart* downloadChart() const { return m_downloadChart; }
    V3AreaChart* uploadChart() const { return m_uploadChart; }

private:
    MetricHeadline* m_download;
    MetricHeadline* m_upload;
    KitText* m_interface;
    V3AreaChart* m_downloadChart;
    V3AreaChart* m_uploadChart;
};

// Space on each volume, one block per volume kept by its identity.
class StorageInsight final : public MetricInsight {
public:
    explicit StorageInsight(StatisticsController& statistics, QWidget* parent = nullptr);
    void refresh() override;
    // The volumes' identities, in the order shown.
    QStringList volumes() const;
    // "<free text>|<used line>" of a volume, for tests.
    QString volumeTexts(const QString& id) const;

private:
    struct Block;
    QWidget* m_list;
    QMap<QString, QWidget*> m_blocks;
    QStringList m_order;
};

// The hottest temperature sensors (up to a limit), the fans and the graphics processor's load.
class SensorsInsight final : public MetricInsight {
public:
    SensorsInsight(StatisticsController& statistics, int limit, QWidget* parent = nullptr);
    void refresh() override;
    // The rows' texts in order: "<name>\t<value>" per temperature, then the fan and GPU lines.
    QStringList rows() const;
    bool saysNoReadings() const;
    // Heat colour and bar width of a reading in degrees Celsius.
    static const AdaptiveColor& heatColor(double celsius);
    static double barWidth(double celsius);

private:
    int m_limit;
    KitText* m_none;
    QWidget* m_list;
};

// The graphics processor: its load and name, and its history.
class GPUInsight final : public MetricInsight {
public:
    explicit GPUInsight(StatisticsController& statistics, QWidget* parent = nullptr);
    void refresh() override;
    MetricHeadline* headline() const { return m_headline; }
    V3AreaChart* chart() const { return m_chart; }

private:
    MetricHeadline* m_headline;
    V3AreaChart* m_chart;
};

// The battery and its adapter in the value panel: the charge and its state, then the facts the
// reading has. The battery controller lives above the statistics, so its reading is handed in.
class BatteryMenuInsight final : public QWidget {
public:
    struct Dependencies {
        std::function<std::optional<BatterySnapshot>()> reading;
        std::function<bool()> isEnabled;
        // Whether the system statistics sample (the power flow needs them).
        std::function<bool()> statisticsEnabled;
        // For the sensors' battery temperature; may be absent.
        const StatisticsController* statistics = nullptr;
        // The battery controller's recent readings, oldest first.
        std::function<QList<BatterySnapshot>()> recent;
        // Makes the power-flow diagram, which follows its readings by itself; none where there is none.
        std::function<QWidget*()> makePowerFlow;
        // The power-flow figures the details list; none where there is no flow.
        std::function<std::optional<BatteryFlowFigures>()> flow;
    };
    explicit BatteryMenuInsight(Dependencies dependencies, QWidget* parent = nullptr);
    void refresh();
    QString message() const;
    MetricHeadline* headline() const { return m_headline; }
    // Label to value of the facts shown.
    QMap<QString, QString> facts() const;
    // Shown from two recent readings on.
    BatteryRecentChart* recentChart() const;

private:
    Dependencies m_dependencies;
    KitText* m_message;
    QWidget* m_reading;
    MetricHeadline* m_headline;
    KitText* m_statisticsNote;
    QWidget* m_facts;
    QString m_factsKey;
    QWidget* m_recentDivider;
    BatteryRecentChart* m_recent;
};

} // namespace talvorn
