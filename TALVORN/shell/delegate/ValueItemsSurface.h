#pragma once

#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"
#include "TALVORN/statistics/valueitems/MenuBarValuePanel.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <memory>
#include <optional>

namespace talvorn {

class AppModel;
class SceneBridge;
class MenuBarValueItems;
class ProcessIcons;
struct TimerRun;

namespace platform {
struct Platform;
class ContinuousClock;
} // namespace platform

// The value items beside the application's own tray item, fed by the statistics and battery
// controllers and the interface settings. Kept with the other status-bar surfaces for the run. Main
// thread only.
class ValueItemsSurface final : public QObject {
    Q_OBJECT

public:
    ValueItemsSurface(AppModel& model, SceneBridge& bridge, platform::Platform& platform,
                      QObject* parent = nullptr);
    ~ValueItemsSurface() override;

    MenuBarValueItems* items() const { return m_items.get(); }

    // Opens the kind's value panel under the point (the cursor without one), closing any other; while
    // it is open the statistics keep sampling for it.
    void openPanel(MenuBarValueKind kind, std::optional<QPoint> at);
    void closePanel();
    FloatingPanel* panel() const { return m_panel; }

    // Whether this build feeds and switches the kind: the offered kinds (the system kinds, the battery and
    // Keep Awake).
    static bool isWired(MenuBarValueKind kind);
    // The kind's switch in its owner's preferences (statistics for the system kinds, battery for the
    // battery, the interface's extras for Keep Awake); false for kinds whose owners this build lacks.
    static bool isShown(const AppModel& model, MenuBarValueKind kind);
    // What the value items read now from the model's statistics, battery and keep-awake controllers.
    static MenuBarValueInputs inputs(const AppModel& model);
    // Why a switched-on kind cannot show now, or nothing when it can.
    static std::optional<QString> unavailableReason(const AppModel& model, MenuBarValueKind kind);
    static void setShown(AppModel& model, MenuBarValueKind kind, bool on);
    // The timer's item for a run: countdowns and focus parts count down (a "+" once over), a stopwatch
    // counts up.
    static MenuBarValueInputs::Timer timerItem(const TimerRun& run, const QDateTime& now);
    // The AI usage meter: what is left of each agent's chosen window ("72% · 39%"), "—" without any.
    static void aiUsageMeter(const AppModel& model, MenuBarItemContent& content);

private:
    // Follows the to-do list and the timer once their item is switched on; each is made on first use,
    // so a user who never shows them never starts them here.
    void watchExtras();
    void releaseViewer();

    AppModel& m_model;
    SceneBridge& m_bridge;
    platform::Platform& m_platform;
    QPointer<FloatingPanel> m_panel;
    QPointer<MenuBarValuePanel> m_panelView;
    QUuid m_viewer;
    // Made here only where the platform brings no clock of its own.
    std::unique_ptr<platform::ContinuousClock> m_ownClock;
    std::unique_ptr<MenuBarValueItems> m_items;
    // Kept across panels, so each application's icon is looked up once a run.
    std::unique_ptr<ProcessIcons> m_processIcons;
    bool m_watchesTodo = false;
    bool m_watchesTimer = false;
    // Redraws the timer's item every second while a timer runs and is not paused.
    QTimer* m_timerTick = nullptr;
};

} // namespace talvorn
