/*
 * Checks how a module's status is worked out from its switch, support, permission, run state and
 * optional monitoring state. Support and permission give a base run state, a switch that is off
 * turns it into disabled, and a monitoring report replaces it with the run state mapped from the
 * report. Text and symbol are computed from the fields as they stand. Assigning a field does not
 * update the run state, so a test that changes the permission stores the result of
 * switchedRuntimeState() itself.
 */
#include "TALVORN/vocabulary/ModuleState.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using Support = ModuleSupportState;
using Permission = ModulePermissionState;
using Runtime = ModuleRuntimeState;
using Monitoring = MonitoringState;

// Starts from a normal battery state and then overwrites the fields, the run state included.
// Nothing is derived afterwards, so it can build combinations such as a module that is switched
// off yet active.
ModuleState state(bool enabled, Runtime runtime, Support support = Support::pendingValidation,
                  Permission permission = Permission::notRequired,
                  std::optional<Monitoring> monitoring = std::nullopt) {
    ModuleState s =
        ModuleState::initial(TalvornModule::battery, initialState(TalvornModule::battery, true), enabled);
    s.support = support;
    s.permission = permission;
    s.monitoring = monitoring;
    s.runtime = runtime;
    return s;
}

TEST(ModuleStateTest, BaseRuntimeFollowsSupportThenPermission) {
    // Unsupported blocks even when permission is granted, and a permission that is required or
    // denied blocks even when support is fine. Support still pending validation does not block.
    const struct {
        Support support;
        Permission permission;
        Runtime expected;
    } cases[] = {
        {Support::unsupported, Permission::granted, Runtime::blocked},
        {Support::pendingValidation, Permission::required, Runtime::blocked},
        {Support::verified, Permission::denied, Runtime::blocked},
        {Support::pendingValidation, Permission::notRequired, Runtime::ready},
        {Support::verified, Permission::granted, Runtime::ready},
    };
    // Each state is built with a disabled run state, which shows that baseRuntimeState() works
    // from support and permission and ignores the stored one.
    for (const auto& c : cases)
        EXPECT_EQ(state(true, Runtime::disabled, c.support, c.permission).baseRuntimeState(), c.expected);
}

TEST(ModuleStateTest, InitialStateFollowsTheSwitch) {
    // The false argument makes the fans template unsupported, which leads to the blocked run state
    // below.
    const ModuleTemplate fans = initialState(TalvornModule::fans, false);
    const ModuleState on = ModuleState::initial(TalvornModule::fans, fans, true);
    EXPECT_EQ(on.runtime, Runtime::blocked);
    EXPECT_EQ(on.statusText(), QStringLiteral("Unsupported"));
    EXPECT_EQ(on.statusSymbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(on.id(), QStringLiteral("FAN"));
    EXPECT_FALSE(on.monitoring);

    // The switch outranks support: the same unsupported module reads "Off" and not "Unsupported"
    // once it is switched off.
    const ModuleState off = ModuleState::initial(TalvornModule::fans, fans, false);
    EXPECT_EQ(off.runtime, Runtime::disabled);
    EXPECT_EQ(off.statusText(), QStringLiteral("Off"));
    EXPECT_EQ(off.statusSymbol(), QStringLiteral("circle"));
}

TEST(ModuleStateTest, WindowManagementPermissionStates) {
    ModuleState windows =
        ModuleState::initial(TalvornModule::windows, initialState(TalvornModule::windows, true), true);
    // The template starts with the permission required, so the module is blocked. The text gives
    // the reason for the block in place of a bare "Blocked".
    EXPECT_EQ(windows.statusText(), QStringLiteral("Permission required"));

    windows.permission = Permission::denied;
    // Without this step the run state would still be the one worked out for the old permission.
    windows.runtime = windows.switchedRuntimeState();
    EXPECT_EQ(windows.statusText(), QStringLiteral("Permission denied"));

    windows.permission = Permission::granted;
    windows.runtime = windows.switchedRuntimeState();
    EXPECT_EQ(windows.runtime, Runtime::ready);
    EXPECT_EQ(windows.statusText(), QStringLiteral("Ready"));
    EXPECT_EQ(windows.statusSymbol(), QStringLiteral("circle.dotted"));
}

TEST(ModuleStateTest, StatusTextAndSymbolTable) {
    // Text and symbol do not follow the same fields. A switched off module always reads "Off", but
    // its symbol still follows the run state, so the first row pairs "Off" with the active
    // checkmark. Monitoring decides both only while the module is on: the second row keeps
    // circle.dotted, not the waveform. Two rows with a disabled run state differ by monitoring
    // alone, circle without it and power with it. "Blocked" is the text left when neither support
    // nor permission explains the block.
    const struct {
        const char* name;
        ModuleState state;
        const char* text;
        const char* symbol;
    } cases[] = {
        {"off whatever the run state", state(false, Runtime::active), "Off", "checkmark.circle.fill"},
        {"off with monitoring",
         state(false, Runtime::ready, Support::verified, Permission::notRequired, Monitoring::monitoring),
         "Off", "circle.dotted"},
        {"ready", state(true, Runtime::ready), "Ready", "circle.dotted"},
        {"active", state(true, Runtime::active), "Active", "checkmark.circle.fill"},
        {"failed", state(true, Runtime::failed), "Error", "xmark.circle"},
        {"disabled while on", state(true, Runtime::disabled), "Off", "circle"},
        {"blocked, supported and permitted",
         state(true, Runtime::blocked, Support::verified, Permission::granted), "Blocked",
         "exclamationmark.triangle"},
        {"monitoring off",
         state(true, Runtime::disabled, Support::verified, Permission::notRequired, Monitoring::off), "Off",
         "power"},
        {"waiting",
         state(true, Runtime::ready, Support::verified, Permission::notRequired, Monitoring::waiting),
         "Waiting for Data", "clock"},
        {"sleeping",
         state(true, Runtime::ready, Support::verified, Permission::notRequired, Monitoring::sleeping),
         "Paused During Sleep", "moon.zzz"},
        {"unavailable",
         state(true, Runtime::failed, Support::verified, Permission::notRequired, Monitoring::unavailable),
         "Data Unavailable", "exclamationmark.triangle"},
        {"no battery",
         state(true, Runtime::ready, Support::verified, Permission::notRequired, Monitoring::noBattery),
         "No Internal Battery", "desktopcomputer"},
        {"monitoring",
         state(true, Runtime::active, Support::verified, Permission::notRequired, Monitoring::monitoring),
         "Monitoring", "waveform.path.ecg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.statusText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(c.state.statusSymbol(), QString::fromUtf8(c.symbol)) << c.name;
    }
}

TEST(ModuleStateTest, MonitoringReportGoesToTheFirstStateOfItsModule) {
    QList<ModuleState> states;
    // The list follows allModules(), so index 0 is the battery and index 4 the statistics module.
    // The indexes below depend on that order.
    for (const TalvornModule module : allModules())
        states.append(ModuleState::initial(module, initialState(module, true), true));
    const QList<ModuleState> before = states;

    EXPECT_TRUE(applyMonitoringReport(states, TalvornModule::battery, Monitoring::noBattery));
    EXPECT_EQ(states[0].monitoring, Monitoring::noBattery);
    EXPECT_EQ(states[0].runtime, Runtime::ready);
    EXPECT_EQ(states[0].statusText(), QStringLiteral("No Internal Battery"));
    EXPECT_EQ(states[0].statusSymbol(), QStringLiteral("desktopcomputer"));

    EXPECT_TRUE(applyMonitoringReport(states, TalvornModule::statistics, Monitoring::unavailable));
    EXPECT_EQ(states[4].runtime, Runtime::failed);
    EXPECT_EQ(states[4].statusText(), QStringLiteral("Data Unavailable"));

    // The clipboard module is in the list, at index 25, but takes no monitoring reports. The
    // result is false and its state stays as it was.
    EXPECT_FALSE(applyMonitoringReport(states, TalvornModule::clipboard, Monitoring::monitoring));
    for (qsizetype i = 5; i < states.size(); ++i)
        EXPECT_EQ(states[i], before[i]);

    QList<ModuleState> empty;
    // With no state to update the report is refused in the same way.
    EXPECT_FALSE(applyMonitoringReport(empty, TalvornModule::battery, Monitoring::monitoring));

    // Only unavailable data counts as a failure. A missing battery is a normal finding and leaves
    // the module ready, as waiting and sleeping do.
    const struct {
        Monitoring monitoring;
        Runtime runtime;
    } mapping[] = {
        {Monitoring::off, Runtime::disabled},       {Monitoring::waiting, Runtime::ready},
        {Monitoring::sleeping, Runtime::ready},     {Monitoring::noBattery, Runtime::ready},
        {Monitoring::unavailable, Runtime::failed}, {Monitoring::monitoring, Runtime::active},
    };
    for (const auto& m : mapping)
        EXPECT_EQ(runtimeStateForMonitoring(m.monitoring), m.runtime);
}

TEST(ModuleStateTest, EqualityTakesEveryField) {
    const ModuleState a =
        ModuleState::initial(TalvornModule::battery, initialState(TalvornModule::battery, true), true);
    ModuleState b = a;
    EXPECT_EQ(a, b);
    b.monitoring = Monitoring::off;
    EXPECT_NE(a, b);
    // Resetting to a first means the next inequality can come only from the run state.
    b = a;
    b.runtime = Runtime::active;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace talvorn
