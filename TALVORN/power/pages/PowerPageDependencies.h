#pragma once

#include "TALVORN/vocabulary/BatteryFlowFigures.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>

namespace talvorn {

class BatteryController;
class BatteryReadCoordinator;
class ChargeControlController;
class FanControlController;
class KeepAwakeController;
class KeepAwakeTriggerController;
class KeepAwakeTriggerMonitor;
class LidAwakeController;
class ModuleDirectory;
class Navigation;
class SleepDiagnosticsController;
class StatisticsFollowing;
struct AwakeApplication;
struct AwakeProcess;

namespace platform {
class Defaults;
class SystemReadings;
class UserProcesses;
} // namespace platform

// What the power tool's pages (Keep Awake, Battery, System) and their sheets are handed by the shell.
// A controller is null while the platform offers no power facilities. The readers are built by the
// shell; each may block for a moment and is called only when the user opens the step that lists its
// answer. Every reference outlives the pages.
// The statistics' own views of one figure that the System page shows: each insight and the grid of its
// facts, and the temperature details.
enum class StatisticsFigureView {
    cpuInsight,
    cpuFacts,
    memoryInsight,
    memoryFacts,
    networkInsight,
    networkFacts,
    storageInsight,
    storageFacts,
    temperature,
};

// The statistics' details of one battery reading and its power flow, for the Battery page's readings
// sheet; the battery's temperature is the sample's own, else what the statistics' battery sensors read.
struct BatteryDetailsViews {
    // Changes exactly when the details' rows do, so an unchanged reading keeps the details shown.
    std::function<QString(const BatterySnapshot& sample, const BatteryFlowFigures& flow)> key;
    std::function<QWidget*(const BatterySnapshot& sample, const BatteryFlowFigures& flow)> make;
};

struct PowerPageDependencies {
    ModuleDirectory& modules;
    Navigation& navigation;
    // Where a page keeps its own view choices (the sheet last shown, the folded sections).
    platform::Defaults& defaults;

    KeepAwakeController* keepAwake = nullptr;
    KeepAwakeTriggerController* keepAwakeTriggers = nullptr;
    // What the rules watch: running applications, displays, mounts.
    KeepAwakeTriggerMonitor* keepAwakeMonitor = nullptr;
    LidAwakeController* lidAwake = nullptr;
    SleepDiagnosticsController* sleepDiagnostics = nullptr;
    BatteryController* battery = nullptr;
    ChargeControlController* chargeControl = nullptr;
    // The System page's fans section and its readings; null where the platform cannot run them.
    FanControlController* fans = nullptr;
    // The statistics' latest readings; null while the statistics are not running.
    StatisticsFollowing* statistics = nullptr;
    // The statistics' views of the System page's figures, made by the statistics tool; null leaves the
    // figures' sections and the storage and temperature sheet out.
    std::function<QWidget*(StatisticsFigureView view)> makeStatisticsFigure = {};
    // The statistics' alert settings and raised alerts for the System page's Alerts sheet, made by the
    // statistics tool; null leaves the sheet out.
    std::function<QWidget*()> makeStatisticsAlerts = {};
    // The Battery page's full readings, made by the shell; left null, the page keeps its details area empty.
    BatteryDetailsViews batteryDetails = {};
    // The statistics dashboard for the System page's Details sheet, made by the statistics tool; null
    // leaves the sheet out.
    std::function<QWidget*()> makeStatisticsDashboard = {};
    // The statistics settings for the System page's Options sheet, made by the statistics tool; null
    // leaves the sheet out.
    std::function<QWidget*()> makeStatisticsSettings = {};
    // The statistics' saved history for the System page's History sheet, made by the statistics tool
    // while they keep an archive; null leaves the sheet out.
    std::function<QWidget*()> makeStatisticsHistory = {};
    // Every process, for the System page's "All Processes" sheet, made by the shell over the statistics'
    // process list; null leaves the sheet out.
    std::function<QWidget*()> makeProcessesList = {};
    // The network speed test's card, below the network figures; made by the shell, null leaves it out.
    std::function<QWidget*()> makeSpeedTestCard = {};
    // The process's one shared battery reading, read off the main thread; shared, since a read stalled
    // on UPower may finish after the page went. Null only for a page built without one (tests).
    std::shared_ptr<BatteryReadCoordinator> batteryReadings = {};

    // A shortcut recorder starts (true) or stops (false) recording; global shortcuts pause meanwhile.
    std::function<void(bool recording)> setShortcutRecording = {};
    // The wall clock of the power facilities (the system's when absent).
    std::function<QDateTime()> now = {};
    // The applications and processes a session may wait for; empty lists when absent.
    std::function<QList<AwakeApplication>()> runningApplications = {};
    std::function<QList<AwakeProcess>()> runningProcesses = {};
    // The user's processes for the session editor's process step, read off the main thread; null
    // where the platform cannot list them (the step then falls back to `runningProcesses`).
    std::shared_ptr<const platform::UserProcesses> userProcesses = {};
    // The system's load and traffic readings for the rules' sampler; null when the platform has none.
    std::shared_ptr<platform::SystemReadings> systemReadings = {};
};

} // namespace talvorn
