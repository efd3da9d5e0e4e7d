#pragma once

#include "TALVORN/statistics/core/StatisticsSnapshot.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace talvorn {

class KitText;
class ProcessListing;
class ProcessIcons;
class TopProcesses;

// The panel a value item opens: the kind's heading with a button that opens its page in the main
// window, then the insights of its metric. The panel keeps nothing of its own; its insights follow
// their controllers while it is open. Main thread.
class MenuBarValuePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    static constexpr int topProcessRows = 5;

    struct Dependencies {
        // Absent when the session has no statistics.
        StatisticsController* statistics = nullptr;
        BatteryMenuInsight::Dependencies battery;
        // Closes the floating panel, then shows the page in the main window.
        std::function<void(TalvornDestination)> openPage;
        // The quick-controls detail of the extras' tiles (keep awake, microphone), which live above
        // the statistics; none where there is no such detail.
        std::function<QWidget*(MenuBarValueKind)> tileDetail;
        // The busiest apps' icons; null shows the gear on every row.
        ProcessIcons* processIcons = nullptr;
    };

    MenuBarValuePanel(Dependencies dependencies, MenuBarValueKind kind, QWidget* parent = nullptr);

    static TalvornDestination page(MenuBarValueKind kind);
    static QString thermalText(const std::optional<StatisticsSnapshot>& snapshot);

    MenuBarValueKind kind() const { return m_kind; }
    // The heading button's action.
    void openInMainWindow();
    // Reads the battery reading again (its controller lives above the statistics).
    void refreshBattery();
    // The busiest processes of the processor, memory and storage panels; null in the others.
    TopProcesses* topProcesses() const { return m_topProcesses; }

    QSize sizeHint() const override;

private:
    void addContent(QVBoxLayout* layout);
    // Nothing without a process list.
    void addTopProcesses(QVBoxLayout* layout, ProcessListing* processes, const QString& caption, bool byMemory,
                         bool byDisk);

    Dependencies m_dependencies;
    MenuBarValueKind m_kind;
    BatteryMenuInsight* m_battery = nullptr;
    MetricHeadline* m_thermal = nullptr;
    TopProcesses* m_topProcesses = nullptr;
};

} // namespace talvorn
