/*
 * Checks how the app model keeps the state of its modules: which start on, how switches and
 * reports change their run, permission and monitoring states, and when a change is signalled or
 * saved. Saved settings and trust are set up before makeModel(), because the model reads them as
 * it is built; the tests then act on it and compare its states, signal counts and stored values.
 * The watchdog is shared with the model and shows which step or module is being worked on. Edge
 * snapping and relaunching are covered at the end.
 */
#include "tests/shell/model/AppModelTestSupport.h"

#include <QSignalSpy>

namespace talvorn::testing {
namespace {

using Kind = SafeModeReason::Kind;

// Only the kind and the module vary between tests; the count is the same throughout. Without a
// module, the reason blames no module in particular.
SafeModeReason reason(Kind kind, std::optional<TalvornModule> module = std::nullopt) {
    SafeModeReason safeMode;
    safeMode.kind = kind;
    safeMode.count = 2;
    safeMode.module = module;
    return safeMode;
}

// Keeps the order of the model's states, not the order of saving or switching, so expected lists
// must follow it too: battery comes before windows even when WIN was saved first.
QList<TalvornModule> enabledModules(const AppModel& model) {
    QList<TalvornModule> modules;
    for (const ModuleState& state : model.moduleStates()) {
        if (state.isEnabled)
            modules.append(state.module);
    }
    return modules;
}

TEST_F(AppModelTest, aNormalStartBuildsOneStatePerModuleFromTheSavedSet) {
    // Deliberately out of order and with one unknown id: NOPE is dropped without spoiling the
    // rest, and the other three come out as battery, windows, pdf.
    saveEnabled(
        {QStringLiteral("WIN"), QStringLiteral("BAT"), QStringLiteral("NOPE"), QStringLiteral("PDF")});
    trust->setTrusted(false);

    const auto model = makeModel();

    // Stops the test if the size is wrong, since the loop below indexes up to 28. A new module
    // means changing both numbers.
    ASSERT_EQ(model->moduleStates().size(), 29);
    for (qsizetype index = 0; index < 29; ++index)
        EXPECT_EQ(model->moduleStates()[index].module, allModules()[index]);
    EXPECT_EQ(enabledModules(*model),
              (QList<TalvornModule>{TalvornModule::battery, TalvornModule::windows, TalvornModule::pdf}));
    EXPECT_TRUE(model->persistsModuleChoices());

    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->runtime, ModuleRuntimeState::ready);
    EXPECT_EQ(model->moduleState(TalvornModule::clipboard)->runtime, ModuleRuntimeState::disabled);
    // Without trust both window modules need the permission; only the one that is on is blocked.
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::required);
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->runtime, ModuleRuntimeState::blocked);
    EXPECT_EQ(model->moduleState(TalvornModule::switcher)->permission, ModulePermissionState::required);
    EXPECT_EQ(model->moduleState(TalvornModule::switcher)->runtime, ModuleRuntimeState::disabled);

    // Building the model must leave the watchdog on the launch step, with no module blamed for
    // what comes next.
    EXPECT_EQ(watchdog.part(), QStringLiteral("Starting TALVORN"));
    EXPECT_EQ(watchdog.moduleID(), std::nullopt);
}

TEST_F(AppModelTest, trustGrantsTheWindowModulesAndUnreadableSavedSetsStartEverythingOff) {
    // One item that is not a string makes the whole list unreadable: WIN is a valid id, yet it
    // does not start on either.
    defaults->setValue(QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("WIN"), 3});

    const auto model = makeModel();

    EXPECT_TRUE(enabledModules(*model).isEmpty());
    // Permission is independent of the switch: it is granted from the trust even while the module
    // is off.
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::granted);
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->runtime, ModuleRuntimeState::disabled);
}

TEST_F(AppModelTest, safeModeStartsModulesOffAndSavesNothing) {
    struct Case {
        SafeModeReason safeMode;
        QList<TalvornModule> enabled;
    };
    // A reason without a module starts everything off. One that names a module holds back just
    // that one: PDF, CLIP and BAT saved, less clipboard, leaves battery and pdf.
    const QList<Case> cases = {
        {reason(Kind::requested), {}},
        {reason(Kind::unfinishedLaunches), {}},
        {reason(Kind::stoppedResponding), {}},
        {reason(Kind::stoppedResponding, TalvornModule::clipboard),
         {TalvornModule::battery, TalvornModule::pdf}},
    };
    const QStringList saved = {QStringLiteral("PDF"), QStringLiteral("CLIP"), QStringLiteral("BAT")};
    for (const Case& testCase : cases) {
        // Saved afresh for each case, so no case depends on what an earlier one left behind.
        saveEnabled(saved);
        const auto model = makeModel(testCase.safeMode);

        EXPECT_EQ(enabledModules(*model), testCase.enabled);
        EXPECT_FALSE(model->persistsModuleChoices());
        EXPECT_EQ(savedEnabled(), saved) << "construction wrote the saved set back";

        // Tries both directions. In the first three cases pdf is already off, so only the archives
        // switch changes anything; in the last one both do.
        model->setModuleEnabled(TalvornModule::archives, true);
        model->setModuleEnabled(TalvornModule::pdf, false);
        EXPECT_EQ(savedEnabled(), saved) << "a switch in safe mode was saved";
    }
}

TEST_F(AppModelTest, keepingModuleChoicesInSafeModeSavesTheModulesOnNowAndEverySwitchAfter) {
    saveEnabled({QStringLiteral("PDF"), QStringLiteral("CLIP")});
    const auto model = makeModel(reason(Kind::stoppedResponding, TalvornModule::clipboard));
    model->setModuleEnabled(TalvornModule::archives, true);
    // Created after the switch above, so it counts only what keepModuleChoices() signals.
    QSignalSpy persists(model.get(), &AppModel::persistsModuleChoicesChanged);

    // The second call finds the choices already kept and must not signal again, hence the count of
    // one.
    model->keepModuleChoices();
    model->keepModuleChoices();

    EXPECT_TRUE(model->persistsModuleChoices());
    EXPECT_EQ(persists.count(), 1);
    // What is written is the set of modules on now, not the old saved set with additions: CLIP,
    // held back by safe mode, drops out, and ZIP, switched on before the choices were kept, comes
    // in.
    EXPECT_EQ(savedEnabled(), (QStringList{QStringLiteral("PDF"), QStringLiteral("ZIP")}));

    model->setModuleEnabled(TalvornModule::battery, true);
    EXPECT_EQ(savedEnabled(),
              (QStringList{QStringLiteral("BAT"), QStringLiteral("PDF"), QStringLiteral("ZIP")}));
}

TEST_F(AppModelTest, keepingModuleChoicesOutsideSafeModeChangesNothing) {
    const auto model = makeModel();
    QSignalSpy persists(model.get(), &AppModel::persistsModuleChoicesChanged);
    // Taken after construction, so that any writes made while building the model do not count.
    const int writes = defaults->writeCount();

    model->keepModuleChoices();

    EXPECT_EQ(persists.count(), 0);
    EXPECT_EQ(defaults->writeCount(), writes);
}

TEST_F(AppModelTest, switchingAModuleSetsItsRunStateAndSavesTheSetSorted) {
    saveEnabled({QStringLiteral("WIN")});
    const auto model = makeModel();

    model->setModuleEnabled(TalvornModule::pdf, true);
    model->setModuleEnabled(TalvornModule::battery, true);

    EXPECT_TRUE(model->moduleState(TalvornModule::pdf)->isEnabled);
    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->runtime, ModuleRuntimeState::ready);
    // The ids are sorted as text, whatever the order of switching: WIN was on first, then PDF,
    // then BAT.
    EXPECT_EQ(savedEnabled(),
              (QStringList{QStringLiteral("BAT"), QStringLiteral("PDF"), QStringLiteral("WIN")}));

    model->setModuleEnabled(TalvornModule::pdf, false);
    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->runtime, ModuleRuntimeState::disabled);
    EXPECT_EQ(savedEnabled(), (QStringList{QStringLiteral("BAT"), QStringLiteral("WIN")}));
}

TEST_F(AppModelTest, switchingToTheSameStateDoesNothingAtAll) {
    saveEnabled({QStringLiteral("PDF")});
    const auto model = makeModel();
    // A step of its own, unlike the launch step, so that a needless switch that reset the watchdog
    // to "Starting TALVORN" would be noticed.
    watchdog.recordStep(QStringLiteral("Menu bar"));
    QSignalSpy states(model.get(), &AppModel::moduleStatesChanged);
    const int writes = defaults->writeCount();

    model->setModuleEnabled(TalvornModule::pdf, true);
    // Not in the saved set, so it is already off. Together with pdf above, this covers both ways
    // of asking for the state a module already has.
    model->setModuleEnabled(TalvornModule::ocr, false);

    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(defaults->writeCount(), writes);
    EXPECT_EQ(watchdog.part(), QStringLiteral("Menu bar"));
}

TEST_F(AppModelTest, aSwitchIsAttributedToItsModuleWhileItRuns) {
    const auto model = makeModel();
    QList<std::pair<QString, std::optional<QString>>> steps;
    // The slot runs directly inside setModuleEnabled(), so it catches the watchdog's step in the
    // middle of the switch; reading it after the call would show only what it fell back to.
    QObject::connect(model.get(), &AppModel::moduleStatesChanged, model.get(), [&] {
        steps.append({watchdog.part(), watchdog.moduleID()});
    });

    model->setModuleEnabled(TalvornModule::pdf, true);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first().first, QStringLiteral("PDF Tools"));
    EXPECT_EQ(steps.first().second, QStringLiteral("PDF"));
    // The blame must end with the switch, or a later hang would be put down to PDF Tools.
    EXPECT_EQ(watchdog.part(), QStringLiteral("Starting TALVORN"));
    EXPECT_EQ(watchdog.moduleID(), std::nullopt);

    // From here on the step to fall back to is "Running" instead of the launch step, which the
    // second switch checks.
    watchdog.finishLaunching();
    model->setModuleEnabled(TalvornModule::windows, true);
    EXPECT_EQ(steps.last().first, QStringLiteral("Window Management"));
    EXPECT_EQ(steps.last().second, QStringLiteral("WIN"));
    EXPECT_EQ(watchdog.part(), QStringLiteral("Running"));
}

TEST_F(AppModelTest, aWindowModuleSwitchedOnTakesThePermissionFromTheTrust) {
    trust->setTrusted(false);
    const auto model = makeModel();
    // Trust comes only after the model was built without it, so the permissions from construction
    // are out of date. Switching on one window module must bring both up to date, while the other
    // stays off.
    trust->setTrusted(true);

    model->setModuleEnabled(TalvornModule::switcher, true);

    for (const TalvornModule module : {TalvornModule::switcher, TalvornModule::windows})
        EXPECT_EQ(model->moduleState(module)->permission, ModulePermissionState::granted);
    EXPECT_EQ(model->moduleState(TalvornModule::switcher)->runtime, ModuleRuntimeState::ready);
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->runtime, ModuleRuntimeState::disabled);
}

TEST_F(AppModelTest, aRuntimeReportPublishesOnlyWhenItChangesTheState) {
    // PDF Tools: a module whose controller reports nothing of its own.
    saveEnabled({QStringLiteral("PDF")});
    const auto model = makeModel();
    QSignalSpy states(model.get(), &AppModel::moduleStatesChanged);

    // The first report moves the module from ready to active and signals; the repeat changes
    // nothing and stays silent.
    model->setModuleRuntime(ModuleRuntimeState::active, TalvornModule::pdf);
    model->setModuleRuntime(ModuleRuntimeState::active, TalvornModule::pdf);

    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->runtime, ModuleRuntimeState::active);
}

TEST_F(AppModelTest, monitoringReportsSetTheMonitoringStateAndTheRunStateThatFollows) {
    saveEnabled({QStringLiteral("BAT"), QStringLiteral("STAT")});
    const auto model = makeModel();
    // Only monitoring counts as active, and only unavailable as failed. Having no battery is no
    // failure: the module stays ready. The last row also sets up the check for repeats after the
    // loop.
    const QList<std::pair<MonitoringState, ModuleRuntimeState>> mapping = {
        {MonitoringState::monitoring, ModuleRuntimeState::active},
        {MonitoringState::off, ModuleRuntimeState::disabled},
        {MonitoringState::waiting, ModuleRuntimeState::ready},
        {MonitoringState::sleeping, ModuleRuntimeState::ready},
        {MonitoringState::unavailable, ModuleRuntimeState::failed},
        {MonitoringState::noBattery, ModuleRuntimeState::ready},
    };
    for (const TalvornModule module : {TalvornModule::battery, TalvornModule::statistics}) {
        for (const auto& [monitoring, runtime] : mapping) {
            model->setModuleMonitoring(monitoring, module);
            EXPECT_EQ(model->moduleState(module)->monitoring, monitoring);
            EXPECT_EQ(model->moduleState(module)->runtime, runtime);
        }
    }

    QSignalSpy states(model.get(), &AppModel::moduleStatesChanged);
    // The loop left battery at noBattery, so this report repeats the current state. The next goes
    // to a module that has no monitoring state, and must be dropped rather than give it one.
    model->setModuleMonitoring(MonitoringState::noBattery, TalvornModule::battery);
    model->setModuleMonitoring(MonitoringState::monitoring, TalvornModule::pdf);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->monitoring, std::nullopt);
}

TEST_F(AppModelTest, edgeSnappingIsReadAtLaunchAndStoredAsAPlainBool) {
    // Stored before the model is built, since the test expects the value to be taken up at launch.
    defaults->setValue(QStringLiteral("talvorn.edgeSnappingEnabled"), true);
    const auto model = makeModel();
    EXPECT_TRUE(model->isEdgeSnappingEnabled());
    QSignalSpy changed(model.get(), &AppModel::isEdgeSnappingEnabledChanged);

    model->setEdgeSnappingEnabled(false);

    EXPECT_FALSE(model->isEdgeSnappingEnabled());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults->boolean(QStringLiteral("talvorn.edgeSnappingEnabled")), false);
}

TEST_F(AppModelTest, relaunchDoesNothingUntilTheEntryInstallsIt) {
    const auto model = makeModel();
    // With no handler set, the call must simply return, and canRelaunch() tells callers that there
    // is nothing to call yet.
    model->relaunch({QStringLiteral("--safe-mode")});
    EXPECT_FALSE(model->canRelaunch());

    QStringList received;
    // The handler writes to a local by reference, so it may be called only while this test is
    // running.
    model->setRelaunch([&](const QStringList& arguments) { received = arguments; });
    model->relaunch({QStringLiteral("--safe-mode")});
    EXPECT_EQ(received, QStringList{QStringLiteral("--safe-mode")});
}

} // namespace
} // namespace talvorn::testing
