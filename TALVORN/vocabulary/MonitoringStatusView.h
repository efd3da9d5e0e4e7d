#pragma once

#include "TALVORN/vocabulary/MonitoringState.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class DSCard;
class KitText;
class SymbolTile;
class V2Button;

// The status card of a sampling module's dashboard: names the monitoring state, explains it, tells
// when the latest reading was taken and offers a refresh. The dashboard passes its controller's
// state, refreshing flag, reading time and refresh action, and calls setStatus whenever the controller
// publishes; the card reads nothing from the model. Its icon takes the colour of the page category
// that the page around it sets, or the accent colour without one.
class MonitoringStatusView final : public QWidget {
public:
    MonitoringStatusView(TalvornModule module, MonitoringState state, bool refreshing,
                         std::optional<QDateTime> measuredAt, std::function<void()> refresh,
                         QWidget* parent = nullptr);

    TalvornModule module() const { return m_module; }
    MonitoringState state() const { return m_state; }
    bool isRefreshing() const { return m_refreshing; }
    const std::optional<QDateTime>& measuredAt() const { return m_measuredAt; }

    void setStatus(MonitoringState state, bool refreshing, std::optional<QDateTime> measuredAt);

    static QString heading(MonitoringState state);
    static QString symbol(MonitoringState state);
    // The explanation of a state for a module: Battery has texts of its own for some states.
    static QString detailText(TalvornModule module, MonitoringState state);
    // The explanation, followed by when the reading was taken, except while off or asleep.
    static QString detailLine(TalvornModule module, MonitoringState state,
                              const std::optional<QDateTime>& measuredAt);
    // Whether the refresh button may be pressed: never while off or asleep, otherwise when no refresh runs.
    static bool canRefresh(MonitoringState state, bool refreshing);

    // The parts, for the dashboards' tests.
    const SymbolTile& icon() const { return *m_icon; }
    const KitText& headingText() const { return *m_heading; }
    const KitText& detailTextView() const { return *m_detail; }
    const V2Button& refreshButton() const { return *m_refreshButton; }

protected:
    bool event(QEvent* event) override;

private:
    void refreshContent();
    void refreshTint();
    void fitRefreshButton();

    TalvornModule m_module;
    MonitoringState m_state;
    bool m_refreshing;
    std::optional<QDateTime> m_measuredAt;
    std::function<void()> m_refresh;

    SymbolTile* m_icon = nullptr;
    KitText* m_heading = nullptr;
    KitText* m_detail = nullptr;
    V2Button* m_refreshButton = nullptr;
    DSCard* m_card = nullptr;
};

} // namespace talvorn
