#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"

#include <QHash>
#include <QUuid>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QProgressBar;
class QVBoxLayout;

namespace talvorn {

class KitText;
class MonitoringStatusView;
class StatisticsController;
class StatisticsHistoryChart;
struct StatisticsSnapshot;

// The Statistics module's page: the status line, the interval caption and one card per visible
// section (CPU, Memory, Network, Storage) over the controller's latest reading. While it is on screen
// it is a live viewer, so the controller samples at the user's interval. Every change the controller
// publishes updates the cards in place.
class StatisticsDashboardView final : public QWidget {
public:
    struct Dependencies {
        StatisticsController& controller;
    };

    explicit StatisticsDashboardView(Dependencies dependencies, QWidget* parent = nullptr);
    ~StatisticsDashboardView() override;

    // "Update interval: 2 seconds · 5-minute recent history".
    static QString headerCaption(qint64 intervalSeconds, const StatisticsPreferences& preferences);

    // The parts, for tests.
    QWidget* card(const QString& section) const { return m_cards.value(section); }
    QWidget* sectionsHiddenNotice() const { return m_hidden; }
    QString text(const QString& name) const;
    QAbstractButton* showAllSectionsButton() const { return m_showAll; }
    QComboBox* interfacePicker() const { return m_picker; }
    StatisticsHistoryChart* chart(const QString& section) const { return m_charts.value(section); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Volume {
        QWidget* row = nullptr;
        KitText* space = nullptr;
        QProgressBar* bar = nullptr;
        KitText* path = nullptr;
    };

    QWidget* buildCPU();
    QWidget* buildMemory();
    QWidget* buildNetwork();
    QWidget* buildStorage();
    QWidget* buildHiddenNotice();
    KitText* value(const QString& name, KitText* text);

    void updateStatus();
    void updateSections();
    void updateCPU(const StatisticsSnapshot& snapshot);
    void updateMemory(const StatisticsSnapshot& snapshot);
    void updateNetwork(const StatisticsSnapshot& snapshot);
    void updateStorage(const StatisticsSnapshot& snapshot);
    void updateCharts();
    void updatePicker(const StatisticsSnapshot& snapshot);
    void showAllSections();

    StatisticsController& m_controller;
    QUuid m_viewer = QUuid::createUuid();
    bool m_viewing = false;
    MonitoringStatusView* m_status = nullptr;
    KitText* m_caption = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_hidden = nullptr;
    QAbstractButton* m_showAll = nullptr;
    QHash<QString, QWidget*> m_cards;
    QHash<QString, KitText*> m_texts;
    QHash<QString, QWidget*> m_rows;
    QHash<QString, StatisticsHistoryChart*> m_charts;
    QAbstractButton* m_coresToggle = nullptr;
    QWidget* m_cores = nullptr;
    QList<KitText*> m_coreValues;
    QAbstractButton* m_detailsToggle = nullptr;
    QComboBox* m_picker = nullptr;
    QWidget* m_volumeList = nullptr;
    QList<QString> m_volumeIds;
    QList<Volume> m_volumes;
};

} // namespace talvorn
