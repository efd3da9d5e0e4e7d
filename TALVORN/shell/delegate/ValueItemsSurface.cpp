/*
 * Feeds the value items in the tray and opens the panel behind one of them. The constructor hands
 * MenuBarValueItems callbacks that read the model afresh, then ties the controllers' change
 * signals to it, so a signal carries no figures and just prompts the items. The static functions
 * know where each kind's switch is stored and why a kind cannot show; the status menu uses them
 * too. openPanel() replaces the panel before it and registers a live viewer with the statistics,
 * which closePanel() or the panel's own onClose releases.
 */
#include "TALVORN/shell/delegate/ValueItemsSurface.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/timer/TimerPage.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/power/flow/PowerFlowReading.h"
#include "TALVORN/power/flow/PowerFlowView.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/shell/tiles/TodoTile.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"
#include "TALVORN/statistics/valueitems/MenuBarValuePanel.h"
#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "platform/Platform.h"
#include "platform/appearance/Appearance.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"
#include "platform/x11/Compositing.h"

#include <QApplication>
#include <cmath>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPalette>

namespace talvorn {

ValueItemsSurface::ValueItemsSurface(AppModel& model, SceneBridge& bridge, platform::Platform& platform,
                                     QObject* parent)
    : QObject(parent), m_model(model), m_bridge(bridge), m_platform(platform) {
    // Without a tray there is nothing to feed: m_items stays empty and neither the signals nor the
    // tick are set up.
    if (!platform.statusItems)
        return;
    platform::ContinuousClock* clock = platform.power ? platform.power->clock.get() : nullptr;
    if (!clock) {
        m_ownClock = std::make_unique<platform::ContinuousClockLinux>();
        clock = m_ownClock.get();
    }
    StatisticsController* statistics = model.statistics();
    BatteryController* battery = model.batteryController();
    InterfaceSettings& interface = model.interfaceSettings();
    platform::Appearance* appearance = platform.appearance.get();

    // An item needs both its switch on and no reason against it. Turning the statistics off
    // therefore hides their items while the switches keep their values, and the items can return
    // when the statistics do.
    MenuBarValueItems::Dependencies dependencies{
        *platform.statusItems,
        *clock,
        [&model](MenuBarValueKind kind) { return isShown(model, kind) && !unavailableReason(model, kind); },
        [&model](MenuBarValueKind kind, bool on) { setShown(model, kind, on); },
        [&interface](MenuBarValueKind kind) { return interface.preferences().menuBarLook(kind); },
        [&model](MenuBarValueKind kind, const QDateTime& now) {
            MenuBarValueInputs values = inputs(model);
            // The to-do list and the timer are asked only for their own items.
            if (kind == MenuBarValueKind::todo)
                values.todoDue = model.todo().todayItems().size();
            // The caller's time may be invalid; the timer's own clock then stands in, so the
            // remaining time is not computed from an invalid date.
            if (kind == MenuBarValueKind::timer && model.timer().run())
                values.timer = timerItem(*model.timer().run(), now.isValid() ? now : model.timer().now());
            MenuBarItemContent content = MenuBarValueContent::content(kind, values);
            if (kind == MenuBarValueKind::aiUsage)
                aiUsageMeter(model, content);
            return content;
        },
        [appearance] {
            if (appearance)
                return appearance->current().colorScheme == platform::ColorScheme::dark;
            // Without an appearance service the palette decides: a window grey of 32 out of 255
            // has a lightness of about 0.13 and counts as dark.
            return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
        },
        [this](MenuBarValueKind kind, std::optional<QPoint> at) { openPanel(kind, at); },
    };
    m_items = std::make_unique<MenuBarValueItems>(std::move(dependencies));
    MenuBarValueItems* items = m_items.get();
    const auto changed = [items] {
        items->changed();
    };
    // The AI usage meter is the controller's first use when it is shown from the start.
    if (AIUsageController* usage = model.aiUsage())
        connect(usage, &AIUsageController::changed, this, changed);
    if (statistics) {
        connect(statistics, &StatisticsController::snapshotChanged, this, changed);
        connect(statistics, &StatisticsController::historyChanged, this, changed);
        connect(statistics, &StatisticsController::preferencesChanged, this, changed);
        connect(statistics, &StatisticsController::monitoringStateChanged, this, changed);
        connect(statistics, &StatisticsController::diskSelectionChanged, this, changed);
    }
    if (battery) {
        // Looks m_panelView up at each signal, because panels come and go while these connections
        // last as long as the surface.
        const auto panelBattery = [this] {
            if (m_panelView)
                m_panelView->refreshBattery();
        };
        connect(battery, &BatteryController::snapshotChanged, this, panelBattery);
        connect(battery, &BatteryController::enabledChanged, this, panelBattery);
        connect(battery, &BatteryController::recentChanged, this, panelBattery);
        // The details' flow rows follow the sensors too.
        if (statistics)
            connect(statistics, &StatisticsController::snapshotChanged, this, panelBattery);
        connect(battery, &BatteryController::snapshotChanged, this, changed);
        connect(battery, &BatteryController::preferencesChanged, this, changed);
        connect(battery, &BatteryController::enabledChanged, this, changed);
    }
    if (KeepAwakeController* awake = model.keepAwakeController())
        connect(awake, &KeepAwakeController::changed, this, changed);
    connect(&interface, &InterfaceSettings::preferencesChanged, this, changed);
    // Made stopped, and before the watchExtras() call below, which may start it at once for a
    // timer that is already running.
    m_timerTick = new QTimer(this);
    m_timerTick->setInterval(1000);
    connect(m_timerTick, &QTimer::timeout, this, [this] {
        if (m_items)
            m_items->refresh();
    });
    // The to-do and timer switches live in these preferences, so one turned on later gets its
    // connections here; the direct call covers those already on.
    connect(&interface, &InterfaceSettings::preferencesChanged, this, &ValueItemsSurface::watchExtras);
    watchExtras();
    if (appearance)
        appearance->onChanged(this, [items](const platform::AppearanceState&) { items->changed(); });
}

ValueItemsSurface::~ValueItemsSurface() {
    // The panel is not a child of the surface and would not be destroyed with it; the viewer must
    // also be released while the model can still be reached.
    closePanel();
}

void ValueItemsSurface::openPanel(MenuBarValueKind kind, std::optional<QPoint> at) {
    // Comes first so that the old viewer is released before m_viewer takes a new id; the old id
    // would otherwise stay registered with the statistics.
    closePanel();
    StatisticsController* statistics = m_model.statistics();
    BatteryController* battery = m_model.batteryController();
    // The battery callbacks read at call time and allow for a missing controller: no snapshot,
    // monitoring off, an empty history and no flow view.
    MenuBarValuePanel::Dependencies dependencies{
        statistics,
        {[battery] { return battery ? battery->snapshot() : std::optional<BatterySnapshot>(); },
         [battery] { return battery && battery->isEnabled(); },
         [statistics] { return statistics && statistics->isEnabled(); }, statistics,
         [battery] {
             QList<BatterySnapshot> readings;
             if (battery) {
                 for (const BatteryHistoryPoint& point : battery->recent())
                     readings.append(point.sample);
             }
             return readings;
         },
         [battery, statistics]() -> QWidget* {
             if (!battery)
                 return nullptr;
             // Captures by value because the connections below keep calling it after this callback
             // has returned. They have the view as their context, so they end with it.
             const auto reading = [battery, statistics] {
                 return PowerFlowReading::make(battery->snapshot(), PowerFlowReading::statisticsSensors(statistics));
             };
             auto* flow = new PowerFlowView(reading(), 170, false);
             QObject::connect(battery, &BatteryController::snapshotChanged, flow, [flow, reading] { flow->setReading(reading()); });
             if (statistics)
                 QObject::connect(statistics, &StatisticsController::snapshotChanged, flow,
                                  [flow, reading] { flow->setReading(reading()); });
             return flow;
         },
         [battery, statistics]() -> std::optional<BatteryFlowFigures> {
             if (!battery || !battery->snapshot())
                 return std::nullopt;
             return PowerFlowReading::make(battery->snapshot(), PowerFlowReading::statisticsSensors(statistics)).figures();
         }},
        [this](TalvornDestination page) {
            closePanel();
            m_model.router().showDestination(page);
            m_bridge.showMainWindow();
        },
        [this](MenuBarValueKind kind) -> QWidget* {
            if (kind == MenuBarValueKind::todo) {
                auto* tile = new TodoTile(m_model.todo(), false);
                tile->setFixedHeight(190);
                return tile;
            }
            if (kind == MenuBarValueKind::timer) {
                TimerController& timer = m_model.timer();
                auto* face = new TimerFace(timer, true);
                // A child of the face, so it ends with the panel's content. It is separate from
                // m_timerTick, which refreshes the tray items.
                auto* tick = new QTimer(face);
                tick->setInterval(1000);
                QObject::connect(tick, &QTimer::timeout, face, [face, &timer] { face->setNow(timer.now()); });
                tick->start();
                return face;
            }
            // Three kinds borrow the detail view of a control tile. The remaining kinds, and a
            // tile that has no detail, get no widget from this callback.
            const std::optional<ControlTile> tile = kind == MenuBarValueKind::keepAwake    ? std::optional(ControlTile::keepAwake)
                                                    : kind == MenuBarValueKind::microphone ? std::optional(ControlTile::microphone)
                                                    : kind == MenuBarValueKind::aiUsage    ? std::optional(ControlTile::aiUsage)
                                                                                           : std::nullopt;
            if (!tile || !PanelDetailView::hasDetail(*tile))
                return nullptr;
            return new PanelDetailView(m_model, *tile, [this](TalvornDestination page, std::optional<TalvornModule> module) {
                closePanel();
                m_model.router().showDestination(page, module);
                m_bridge.showMainWindow();
            });
        }};
    // Made at the first opening that finds the identity service and kept for later panels, which
    // receive just a pointer to it.
    if (!m_processIcons && m_platform.applicationIdentity)
        m_processIcons = std::make_unique<ProcessIcons>(*m_platform.applicationIdentity);
    dependencies.processIcons = m_processIcons.get();
    auto* content = new MenuBarValuePanel(std::move(dependencies), kind);
    RoundedPanelBody::Appearance look;
    look.reduceTransparency = m_platform.appearance && m_platform.appearance->current().reduceTransparency;
    look.compositorRunning = platform::compositorRunning();
    auto* panel = new FloatingPanel(content, 22, look);
    panel->setObjectName(QStringLiteral("valuePanel"));
    panel->windowSystem = m_platform.windowSystem.get();
    // A one-pixel rectangle has its centre on the point itself: a click at (1900, 10) looks up the
    // screen at (1900, 10). A point on no screen falls back to the primary one.
    const QRect anchor(at.value_or(QCursor::pos()), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    panel->position(screen ? screen : QGuiApplication::primaryScreen(), anchor);
    // Closed by itself (another window became active, Escape): let it go. A panel closed by
    // closePanel() is no longer held and is left to it.
    panel->onClose = [this, panel = QPointer(panel)] {
        if (!panel || panel != m_panel)
            return;
        m_panel = nullptr;
        releaseViewer();
        panel->deleteLater();
    };
    m_panel = panel;
    m_panelView = content;
    // The insights follow live readings only while someone looks at them.
    if (statistics) {
        // A fresh id for each opening; releaseViewer() needs the same id to take this viewer out
        // again.
        m_viewer = QUuid::createUuid();
        statistics->addLiveViewer(m_viewer);
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void ValueItemsSurface::releaseViewer() {
    // A null id means that no viewer is registered, so this can be called twice or with no panel
    // open.
    if (m_viewer.isNull())
        return;
    if (StatisticsController* statistics = m_model.statistics())
        statistics->removeLiveViewer(m_viewer);
    m_viewer = QUuid();
}

void ValueItemsSurface::closePanel() {
    releaseViewer();
    if (FloatingPanel* panel = m_panel.data()) {
        // Cleared before close(), so an onClose call made by it no longer finds its panel in
        // m_panel and leaves the deletion to this function.
        m_panel = nullptr;
        panel->close();
        // Deleted later because the page callbacks given to the panel's content call this
        // function, and that content may still be running when it returns.
        panel->deleteLater();
    }
}

bool ValueItemsSurface::isWired(MenuBarValueKind kind) {
    return isOffered(kind);
}

MenuBarValueInputs ValueItemsSurface::inputs(const AppModel& model) {
    MenuBarValueInputs inputs = MenuBarValueInputs::fromStatistics(model.statistics());
    if (const BatteryController* battery = model.batteryController())
        inputs.battery = battery->snapshot();
    // Without sessions the field keeps its default. Otherwise the ends of all sessions go into one
    // text, measured by the controller's own clock.
    if (const KeepAwakeController* awake = model.keepAwakeController(); awake && !awake->sessions().isEmpty()) {
        std::vector<std::optional<QDateTime>> ends;
        for (const KeepAwakeSession& session : awake->sessions())
            ends.push_back(session.endsAt);
        inputs.keepAwake = {true, keepAwakeRemainingText(ends, awake->now())};
    }
    return inputs;
}

// Reads the switch from where its kind keeps it: the statistics, battery or AI usage preferences,
// or the interface's list of extras. A missing controller reads as off. This is the stored choice
// alone, so a kind can be ticked in the status menu and still have no item while
// unavailableReason() gives a reason.
bool ValueItemsSurface::isShown(const AppModel& model, MenuBarValueKind kind) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        const StatisticsController* statistics = model.statistics();
        return statistics && MenuBarValueSwitches::isShown(kind, statistics->preferences()).value_or(false);
    }
    if (kind == MenuBarValueKind::battery) {
        const BatteryController* battery = model.batteryController();
        return battery && battery->preferences().showInMenuBar;
    }
    if (kind == MenuBarValueKind::aiUsage) {
        const AIUsageController* usage = model.aiUsageIfMade();
        return usage && usage->preferences().showsInMenuBar;
    }
    // No stored list counts as an empty one, so the extras are off until one is switched on.
    const bool extraOn = model.interfaceSettings().preferences().menuBarExtras.value_or(QList<MenuBarValueKind>{}).contains(kind);
    if (kind == MenuBarValueKind::keepAwake)
        return model.keepAwakeController() && extraOn;
    if (kind == MenuBarValueKind::todo || kind == MenuBarValueKind::timer)
        return extraOn;
    return false;
}

// A missing controller gives the same reason as one that is switched off. Kinds outside the three
// groups tested here have no reason, so isShown() alone decides for them.
std::optional<QString> ValueItemsSurface::unavailableReason(const AppModel& model, MenuBarValueKind kind) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        const StatisticsController* statistics = model.statistics();
        if (!statistics || !statistics->isEnabled())
            return QStringLiteral("System statistics are off");
        return std::nullopt;
    }
    if (kind == MenuBarValueKind::battery) {
        const BatteryController* battery = model.batteryController();
        if (!battery || !battery->isEnabled())
            return QStringLiteral("Battery monitoring is off");
        return std::nullopt;
    }
    if (kind == MenuBarValueKind::aiUsage) {
        const AIUsageController* usage = model.aiUsageIfMade();
        if (!usage || !usage->preferences().enabled)
            return QStringLiteral("AI usage is off");
        return std::nullopt;
    }
    return std::nullopt;
}

// The counterpart of isShown(): each branch must write to the place that function reads, or the
// switch would seem to do nothing. Preferences are read, changed in one setting and stored whole,
// which keeps the others. With the controller missing, the call has no effect.
void ValueItemsSurface::setShown(AppModel& model, MenuBarValueKind kind, bool on) {
    if (MenuBarValueSwitches::isSystemKind(kind)) {
        if (StatisticsController* statistics = model.statistics())
            statistics->setPreferences(MenuBarValueSwitches::withShown(kind, on, statistics->preferences()));
    } else if (kind == MenuBarValueKind::battery) {
        if (BatteryController* battery = model.batteryController()) {
            BatteryPreferences preferences = battery->preferences();
            preferences.showInMenuBar = on;
            battery->setPreferences(preferences);
        }
    } else if (kind == MenuBarValueKind::keepAwake || kind == MenuBarValueKind::todo || kind == MenuBarValueKind::timer) {
        model.interfaceSettings().setMenuBarExtraShown(kind, on);
    } else if (kind == MenuBarValueKind::aiUsage) {
        if (AIUsageController* usage = model.aiUsage())
            usage->setShowsInMenuBar(on);
    }
}

// Writes the meter's reading over content that is already built. Value and bars are replaced, but
// an alert already raised stays raised. With 0.4 and 0.7 left there are two bars and the fraction
// is 0.4; with none left in the list, the bars are empty and the earlier fraction stays.
void ValueItemsSurface::aiUsageMeter(const AppModel& model, MenuBarItemContent& content) {
    const AIUsageController* usage = model.aiUsageIfMade();
    const aiusageviews::MeterReading reading =
        aiusageviews::meterReading(usage ? usage->meterWindows() : QList<std::pair<AIProvider, AIUsageWindow>>{},
                                   usage ? usage->now() : QDateTime::currentDateTime());
    content.value = reading.value;
    content.alert = content.alert || reading.alert;
    content.bars.clear();
    for (double left : reading.left)
        content.bars.append(left);
    if (!reading.left.isEmpty())
        content.fraction = reading.left.first();
}

MenuBarValueInputs::Timer ValueItemsSurface::timerItem(const TimerRun& run, const QDateTime& now) {
    if (run.mode == TimerMode::stopwatch)
        return {formatMinutesSeconds(run.shownSeconds(now)), QStringLiteral("stopwatch"), false};
    // A paused run shows its stored value; a running one counts down to its anchor. An anchor
    // 90,500 ms ahead gives 90.5 seconds. Once it is reached the result is zero or negative, which
    // sets the last field; the stopwatch above never sets it.
    const double remaining = run.pausedValue ? *run.pausedValue : double(now.msecsTo(run.anchor)) / 1000.0;
    return {formatRoundedClock(remaining),
            run.mode == TimerMode::focus ? QStringLiteral("brain.head.profile") : QStringLiteral("timer"), remaining <= 0};
}

// Runs at every preference change, so the two flags keep a kind from being connected twice. They
// are not reset here: switching a kind off leaves its connection in place.
void ValueItemsSurface::watchExtras() {
    if (!m_items)
        return;
    if (!m_watchesTodo && isShown(m_model, MenuBarValueKind::todo)) {
        m_watchesTodo = true;
        connect(&m_model.todo(), &TodoController::changed, this, [this] { m_items->changed(); });
    }
    if (!m_watchesTimer && isShown(m_model, MenuBarValueKind::timer)) {
        m_watchesTimer = true;
        TimerController& timer = m_model.timer();
        const auto follow = [this, &timer] {
            const bool ticking = timer.run() && !timer.run()->isPaused();
            // Acts only on a change of state: starting a QTimer that is already active would
            // restart its interval and delay the next tick.
            if (ticking != m_timerTick->isActive())
                ticking ? m_timerTick->start() : m_timerTick->stop();
            m_items->changed();
        };
        connect(&timer, &TimerController::runChanged, this, follow);
        // runChanged reports later changes only, so a run already going needs this first call to
        // start the tick.
        follow();
    }
}

} // namespace talvorn
