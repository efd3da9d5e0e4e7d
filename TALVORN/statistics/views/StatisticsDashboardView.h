#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"

#include <QHash>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
}

class InSightRefresh;
class KitText;
class StatisticsHardwareView;
class StatisticsNetworkDetails;
class StatisticsPowerView;
class StatisticsSystemView;
class MonitoringStatusView;
class StatisticsController;
class StatisticsHistoryChart;
struct StatisticsSnapshot;

// The Statistics module's page: the status line, the interval caption with the Export menu and one
// card per visible section (CPU and Memory, Network, Storage, the hardware and system, Power) over the
// controller's latest reading. While it is on screen
// it is a live viewer, so the controller samples at the user's interval. Every change the controller
// publishes updates the cards in place.
class StatisticsDashboardView final : public QWidget {
public:
    struct Dependencies {
        StatisticsController& controller;
        // Where the open state of the interface, hardware and own-usage groups is kept; null keeps it
        // for this page only.
        platform::Defaults* defaults = nullptr;
        // Asks where to save an export under the proposed name; an empty answer is a cancelled save.
        // Absent: the platform's save dialog.
        std::function<QString(const QString& proposedName)> chooseFile = {};
    };

    // The Export menu's items, in order.
    enum class Export { snapshot, history, diskActivity, hardwareHistory };
    static QString proposedName(Export what);

    explicit StatisticsDashboardView(Dependencies dependencies, QWidget* parent = nullptr);
    ~StatisticsDashboardView() override;

    // How long a read runs before the status line says it is refreshing: a read of a few milliseconds,
    // as a timed read usually is, would only flash the label and redraw the card twice a second.
    static constexpr int refreshingShownAfterMs = 150;

    // "Update interval: 2 seconds · 5-minute recent history".
    static QString headerCaption(qint64 intervalSeconds, const StatisticsPreferences& preferences);

    // The parts, for tests.
    QWidget* card(const QString& section) const { return m_cards.value(section); }
    const MonitoringStatusView* status() const { return m_status; }
    QWidget* sectionsHiddenNotice() const { return m_hidden; }
    QString text(const QString& name) const;
    QAbstractButton* showAllSectionsButton() const { return m_showAll; }
    QComboBox* interfacePicker() const { return m_picker; }
    StatisticsHistoryChart* chart(const QString& section) const { return m_charts.value(section); }
    QMenu* exportMenu() const { return m_exportMenu; }
    QAction* exportAction(Export what) const { return m_exportActions.value(int(what)); }
    QAction* clearAction() const { return m_clear; }
    StatisticsHardwareView* hardwareView() const { return m_hardware; }
    StatisticsSystemView* systemView() const { return m_system; }
    StatisticsPowerView* powerView() const { return m_power; }
    StatisticsNetworkDetails* networkDetails() const { return m_networkDetails; }

    // The text of an export as it would be saved now; none for the snapshot while there is none.
    std::optional<QString> exportText(Export what) const;
    // Builds the export's text and saves it where the user chooses; a failed save is reported in an alert.
    void exportFile(Export what);
    // After the user confirms: the recent history is emptied and the next reading starts new lines.
    void clearRecentHistory();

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
    void refreshWhenSeen(QWidget& section, std::function<void(const StatisticsSnapshot& snapshot)> update);
    void updatePicker(const StatisticsSnapshot& snapshot);
    void showAllSections();
    void updateExports();
    void confirmClear();

    StatisticsController& m_controller;
    platform::Defaults* m_defaults;
    std::function<QString(const QString&)> m_chooseFile;
    QMenu* m_exportMenu = nullptr;
    QHash<int, QAction*> m_exportActions;
    QAction* m_clear = nullptr;
    StatisticsHardwareView* m_hardware = nullptr;
    StatisticsSystemView* m_system = nullptr;
    StatisticsPowerView* m_power = nullptr;
    StatisticsNetworkDetails* m_networkDetails = nullptr;
    QUuid m_viewer = QUuid::createUuid();
    bool m_viewing = false;
    MonitoringStatusView* m_status = nullptr;
    QTimer m_refreshingDelay;
    bool m_showsRefreshing = false;
    KitText* m_caption = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_hidden = nullptr;
    QAbstractButton* m_showAll = nullptr;
    QHash<QString, QWidget*> m_cards;
    QHash<QString, KitText*> m_texts;
    QHash<QString, QWidget*> m_rows;
    // Each section and chart, brought up to date when it can be seen.
    QList<InSightRefresh*> m_sectionRefreshes;
    QHash<QString, InSightRefresh*> m_chartRefreshes;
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
