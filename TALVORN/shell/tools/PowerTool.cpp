/*
 * Registers keep awake, battery, system and fans with the shell and gathers what their pages need.
 * The entries are lambdas that read the controllers from the model only when a page, badge, tile,
 * detail or quit step is asked for. `powerPageDependencies` is the shared path: the three pages
 * and the keep-awake module content take their makers and readers from it. When a controller is
 * absent, a maker stays empty, a badge or detail is null, or a placeholder with a text is shown.
 * The makers run after that function has returned, so what they capture must still exist then.
 */
#include "TALVORN/power/battery/BatteryDashboardView.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitSection.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/fans/FanControlPage.h"
#include "TALVORN/power/keepawake/AwakeApplications.h"
#include "TALVORN/power/keepawake/AwakeProcessReader.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/power/pages/KeepAwakeControls.h"
#include "TALVORN/power/pages/KeepAwakePageV2.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/pages/SystemPageV2.h"
#include "TALVORN/extras/processes/ProcessController.h"
#include "TALVORN/extras/processes/ProcessesWindow.h"
#include "TALVORN/extras/speedtest/SpeedTestCard.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/statistics/archive/StatisticsArchiveView.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/BatteryDetails.h"
#include "TALVORN/statistics/valueitems/MetricFactLists.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "TALVORN/statistics/valueitems/TemperatureDetails.h"
#include "TALVORN/statistics/views/StatisticsAlertsView.h"
#include "TALVORN/statistics/views/StatisticsDashboardView.h"
#include "TALVORN/statistics/views/StatisticsSettingsView.h"
#include "TALVORN/shell/mainwindow/AwakeBadge.h"
#include "TALVORN/shell/mainwindow/BatteryBadge.h"
#include "TALVORN/shell/mainwindow/LiveStatisticsViewer.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/KeepAwakeDetail.h"
#include "TALVORN/shell/tiles/BatteryTile.h"
#include "TALVORN/shell/tiles/KeepAwakeTile.h"
#include "TALVORN/shell/tiles/SystemTile.h"
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QPointer>

namespace talvorn {

namespace {

// The clock the keep-awake sessions were timed by: the controller's own. Without a controller there
// are no sessions, so the system's clock only fills the empty view.
std::function<QDateTime()> sessionClock(const AppModel& model) {
    // The pointer is tested at each call, so a view that outlives the controller goes on with the
    // system's clock. Badge, tile, detail and pages all use this function and so measure a session
    // against the same clock.
    const QPointer<const KeepAwakeController> awake(model.keepAwakeController());
    return [awake] { return awake ? awake->now() : QDateTime::currentDateTime(); };
}

// Maps a figure that a page asks for to the statistics view that draws it. Processor, memory,
// network and storage each have an insight view and a facts view; the facts share one class and
// differ only in the metric passed.
QWidget* statisticsFigure(StatisticsController& statistics, StatisticsFigureView view) {
    switch (view) {
    case StatisticsFigureView::cpuInsight:
        return new CPUInsight(statistics, false);
    case StatisticsFigureView::cpuFacts:
        return new MetricFactsView(statistics, MetricFactsView::Metric::cpu);
    case StatisticsFigureView::memoryInsight:
        return new MemoryInsight(statistics, false);
    case StatisticsFigureView::memoryFacts:
        return new MetricFactsView(statistics, MetricFactsView::Metric::memory);
    case StatisticsFigureView::networkInsight:
        return new NetworkInsight(statistics, false);
    case StatisticsFigureView::networkFacts:
        return new MetricFactsView(statistics, MetricFactsView::Metric::network);
    case StatisticsFigureView::storageInsight:
        return new StorageInsight(statistics);
    case StatisticsFigureView::storageFacts:
        return new MetricFactsView(statistics, MetricFactsView::Metric::disk);
    case StatisticsFigureView::temperature:
        return new TemperatureDetails(statistics);
    }
    // Reached only by a value that no case names: the caller then still gets a widget, never null.
    return new QWidget;
}

// The Battery page's full readings are the statistics' battery details, which also read the battery's
// temperature from the statistics' sensors when the battery reports none.
BatteryDetailsViews batteryDetails(const AppModel& model) {
    // Both functions hold the statistics by guarded pointer, as a page may keep them longer than
    // the controller lives. Once it is gone, null is passed on in its place.
    const QPointer<const StatisticsController> statistics(model.statistics());
    BatteryDetailsViews views;
    // The key joins the text of all rows: the same texts give the same key, and a changed label or
    // value gives another. Comparing two keys thus tells whether the rows differ without building
    // a view.
    views.key = [statistics](const BatterySnapshot& sample, const BatteryFlowFigures& flow) {
        const std::optional<double> temperature = BatteryDetails::batteryTemperature(sample, statistics.data());
        QString key;
        // Each label ends in character 0 and each value in character 1, so a boundary can't shift
        // unnoticed. Label "ab" with value "c" and label "a" with value "bc" would both read "abc"
        // when joined plainly, but here they give ab,0,c,1 and a,0,bc,1.
        for (const auto& rows : {BatteryDetails::stateRows(sample), BatteryDetails::batteryRows(sample),
                                 BatteryDetails::derivedRows(sample, flow),
                                 BatteryDetails::sensorRows(sample, temperature, flow)})
            for (const BatteryDetails::Row& row : rows)
                key += row.label + QChar(0) + row.value + QChar(1);
        return key;
    };
    views.make = [statistics](const BatterySnapshot& sample, const BatteryFlowFigures& flow) -> QWidget* {
        return new BatteryDetails(sample, BatteryDetails::batteryTemperature(sample, statistics.data()), flow, false);
    };
    return views;
}

} // namespace

// Collects the facilities for one page, anew at each call. Controllers are handed over as plain
// pointers and may be null, and one that appears later does not enter a set already built. `model`
// must outlive the page, as several functions here keep a reference to it.
PowerPageDependencies powerPageDependencies(AppModel& model, Navigation& navigation) {
    PowerPageDependencies dependencies{model, navigation, *model.settingsStore().defaults()};
    dependencies.keepAwake = model.keepAwakeController();
    dependencies.keepAwakeTriggers = model.keepAwakeTriggers();
    dependencies.keepAwakeMonitor = model.keepAwakeMonitor();
    dependencies.lidAwake = model.lidAwake();
    dependencies.sleepDiagnostics = model.sleepDiagnostics();
    dependencies.battery = model.batteryController();
    dependencies.chargeControl = model.chargeControl();
    dependencies.fans = model.fans();
    dependencies.statistics = model.statistics();
    dependencies.batteryDetails = batteryDetails(model);
    // The statistics makers are set only here. Without the controller they remain empty functions,
    // so a page must test one before it calls it.
    if (StatisticsController* statistics = model.statistics()) {
        platform::Defaults* defaults = model.settingsStore().defaults().get();
        dependencies.makeStatisticsFigure = [statistics](StatisticsFigureView view) {
            return statisticsFigure(*statistics, view);
        };
        dependencies.makeStatisticsAlerts = [statistics, &model]() -> QWidget* {
            return new StatisticsAlertsView(
                *statistics, [&model] { model.setModuleEnabled(TalvornModule::statistics, true); },
                PowerPageColors::accent());
        };
        dependencies.makeStatisticsDashboard = [statistics, defaults]() -> QWidget* {
            return new StatisticsDashboardView(StatisticsDashboardView::Dependencies{*statistics, defaults});
        };
        dependencies.makeStatisticsSettings = [statistics]() -> QWidget* { return new StatisticsSettingsView(*statistics); };
        // The history needs an archive as well as the statistics: with no archive its maker stays
        // empty while the others are set.
        if (StatisticsArchiveController* archive = statistics->archive())
            dependencies.makeStatisticsHistory = [statistics, archive, defaults]() -> QWidget* {
                return new StatisticsArchiveView(StatisticsArchiveView::Dependencies{
                    *statistics, *archive, *defaults, [] { return QDateTime::currentDateTimeUtc(); }, {}});
            };
        // The statistics were handed the extras' whole process list (AppModelStatistics.cpp); the
        // processes window needs all of it.
        auto* processList = qobject_cast<ProcessController*>(statistics->processes());
        // The cast gives null when there is no process list or it is of another class, and the
        // maker then stays empty.
        if (processList)
            dependencies.makeProcessesList = [&model, processList, defaults]() -> QWidget* {
                platform::Platform& facilities = model.platform();
                ProcessesWindow::Dependencies processes{*processList, defaults, facilities.pasteboard.get()};
                ProcessIcons* icons = nullptr;
                if (facilities.applicationIdentity) {
                    // Made before the window because the lookups that go into its dependencies
                    // need the pointer. It has no parent until the window exists.
                    icons = new ProcessIcons(*facilities.applicationIdentity);
                    processes.icon = [icons](const ProcessIdentity& process) { return icons->icon(process); };
                    processes.application =
                        [icons](const ProcessIdentity& process) -> std::optional<ProcessesWindow::Application> {
                        if (std::optional<ProcessIcons::Application> found = icons->application(process))
                            return ProcessesWindow::Application{found->id, found->name};
                        return std::nullopt;
                    };
                }
                auto* list = new ProcessesWindow(std::move(processes));
                if (icons) {
                    // The window takes ownership: the icons are destroyed with it and stay valid
                    // for the lookups it was given.
                    icons->setParent(list);
                    QObject::connect(icons, &ProcessIcons::iconsChanged, list, &ProcessesWindow::iconsChanged);
                }
                // The statistics sample at the user's pace while the list can be seen.
                new LiveStatisticsViewer(*list, [&model] { return model.statistics(); });
                return list;
            };
    }
    dependencies.makeSpeedTestCard = [&model]() -> QWidget* {
        return new SpeedTestCard(SpeedTestCard::Dependencies{
            *model.settingsStore().defaults(), model.platform().networkPath.get(), {}});
    };
    dependencies.batteryReadings = model.sharedBatteryReadings();
    dependencies.setShortcutRecording = [&model](bool recording) { model.setShortcutRecording(recording); };
    dependencies.now = sessionClock(model);
    // The facility pointer is taken once, here, and when it is null each call gives an empty list.
    // The applications themselves are read anew at each call, and this process's own id is passed
    // along with them.
    dependencies.runningApplications = [applications = model.platform().runningApplications.get()] {
        return applications ? awakeapplications::running(applications->all(), QCoreApplication::applicationPid())
                            : QList<AwakeApplication>{};
    };
    // Null in a session without power facilities; everything taken from it below falls back to
    // null in that case.
    const platform::Power* power = model.platform().power.get();
    // A missing process facility and a read that gives no value both end as an empty list, so the
    // caller can't tell either from a session with no processes.
    dependencies.runningProcesses = [processes = power ? power->processes : nullptr] {
        if (!processes)
            return QList<AwakeProcess>{};
        return AwakeProcessReader(processes).runningProcesses().value_or(QList<AwakeProcess>{});
    };
    dependencies.userProcesses = power ? power->processes : nullptr;
    dependencies.systemReadings = power ? power->readings : nullptr;
    return dependencies;
}

ToolRegistration powerTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("power");
    tool.pages = {
        {TalvornDestination::keepAwake,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             return new KeepAwakePageV2(powerPageDependencies(model, router));
         }},
        {TalvornDestination::battery,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             ChargeControlController* charging = model.chargeControl();
             // Stays empty unless the charge control, the power facilities and their clock are all
             // there, as the section is built by dereferencing each of them. The page is then
             // given the empty function.
             std::function<ChargeLimitSection*()> makeChargeLimit;
             if (charging && model.platform().power && model.platform().power->clock) {
                 // Runs when the page wants the section, after this lambda has returned. Capturing
                 // `model` and `router` by reference works because they name the caller's objects
                 // and not locals; both must outlive the page.
                 makeChargeLimit = [&model, &router, charging] {
                     return new ChargeLimitSection(ChargeLimitSection::Inputs{
                         *charging, model.makeNativeChargeLimit(), *model.platform().power->clock,
                         [&router] { router.setSection(PageSection::batteryCharging); },
                         ChargeLimitSection::desktopBatterySettings()});
                 };
             }
             return new BatteryPageV2(powerPageDependencies(model, router), std::move(makeChargeLimit));
         }},
        {TalvornDestination::system,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             return new SystemPageV2(powerPageDependencies(model, router));
         }},
    };
    tool.badges = {
        {TalvornDestination::keepAwake,
         [](AppModel& model) -> QWidget* {
             // Without a controller there is no badge. The tiles below differ: they are made in
             // any case and get the possibly null pointer.
             KeepAwakeController* awake = model.keepAwakeController();
             return awake ? new AwakeBadge(*awake, sessionClock(model)) : nullptr;
         }},
        {TalvornDestination::battery,
         [](AppModel& model) -> QWidget* {
             BatteryController* battery = model.batteryController();
             return battery ? new BatteryBadge(*battery) : nullptr;
         }},
    };
    tool.tiles = {
        {ControlTile::keepAwake,
         [](AppModel& model, bool) -> QWidget* { return new KeepAwakeTile(model.keepAwakeController(), sessionClock(model)); }},
        {ControlTile::battery, [](AppModel& model, bool) -> QWidget* { return new BatteryTile(model.batteryController()); }},
        {ControlTile::system, [](AppModel& model, bool) -> QWidget* { return new SystemTile(model.statistics()); }},
    };
    tool.panelDetails = {
        {{ControlTile::keepAwake},
         [](AppModel& model, const PanelDetailView::OpenPage& openPage) -> QWidget* {
             KeepAwakeController* awake = model.keepAwakeController();
             if (!awake)
                 return nullptr;
             // `openPage` is copied into the function, because the detail can call it after this
             // lambda has returned.
             return new KeepAwakeDetail(*awake, sessionClock(model),
                                        [openPage] { openPage(TalvornDestination::keepAwake, std::nullopt); });
         }},
    };
    tool.moduleContents = {
        {TalvornModule::battery,
         [](AppModel& model) -> QWidget* {
             if (BatteryController* battery = model.batteryController())
                 return new BatteryDashboardView(*battery, BatteryPage::overview, model.chargeControl());
             return new V2Empty(moduleSymbol(TalvornModule::battery), QStringLiteral("This computer reports no battery."));
         }},
        {TalvornModule::fans,
         [](AppModel& model) -> QWidget* {
             FanControlController* fans = model.fans();
             if (!fans)
                 return new V2Empty(moduleSymbol(TalvornModule::fans),
                                    QStringLiteral("Fan control needs the session's power facilities, which are not available."));
             // Resizable makes the fan page follow the area's size instead of keeping its own.
             // `setWidget` gives the area ownership of the page, so returning the area hands over
             // both.
             auto* scroll = new QScrollArea;
             scroll->setWidgetResizable(true);
             scroll->setFrameShape(QFrame::NoFrame);
             scroll->setWidget(new FanControlPage(FanControlPage::Dependencies{
                 *fans, [&model] { model.setModuleEnabled(TalvornModule::fans, true); }, model.statistics()}));
             return scroll;
         }},
        {TalvornModule::awake,
         [](AppModel& model) -> QWidget* {
             if (KeepAwakeController* awake = model.keepAwakeController()) {
                 // The full set is built just for three of its functions. They hold what they need
                 // by value, so they remain valid after `page` goes out of scope on return.
                 const PowerPageDependencies page = powerPageDependencies(model, model.router());
                 return new KeepAwakeControls(
                     KeepAwakeControls::Inputs{*awake, page.runningApplications, page.runningProcesses, page.now});
             }
             return new V2Empty(moduleSymbol(TalvornModule::awake),
                                QStringLiteral("Keep Awake needs the session's power management, which is not available."));
         }},
    };
    tool.quitSteps = {
        {QuitSlot::batteryHistory, [](AppModel& model) -> std::optional<QuitComponent> { return model.batteryHistoryQuitComponent(); }},
        {QuitSlot::archive, [](AppModel& model) -> std::optional<QuitComponent> { return model.statisticsArchiveQuitComponent(); }},
        {QuitSlot::keepAwake,
         [](AppModel& model) -> std::optional<QuitComponent> {
             KeepAwakeController* awake = model.keepAwakeController();
             // No controller means no sessions to end, so no step is handed out.
             if (!awake)
                 return std::nullopt;
             QuitComponent row;
             row.owner = awake;
             // Once the user agreed to quit, after every other tool has ended its work.
             row.endForQuit = [awake = QPointer<KeepAwakeController>(awake)](const QuitComponent::Done& done) {
                 if (awake && awake->hasAnySession())
                     awake->endAllSessions();
                 // Called outside the test, so the step also reports its end when the controller
                 // is gone or holds no session.
                 done();
             };
             return row;
         }},
    };
    return tool;
}

} // namespace talvorn
