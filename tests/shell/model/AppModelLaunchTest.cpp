#include "tests/shell/model/AppModelTestSupport.h"

#include <QObject>

namespace talvorn::testing {
namespace {

using Kind = SafeModeReason::Kind;

SafeModeReason safeModeFor(Kind kind, std::optional<TalvornModule> module = std::nullopt) {
    SafeModeReason safeMode;
    safeMode.kind = kind;
    safeMode.count = 2;
    safeMode.part = QStringLiteral("Modules");
    safeMode.module = module;
    return safeMode;
}

// The 25 modules a launch switches on, in module order.
QList<TalvornModule> launchModules() {
    QList<TalvornModule> modules;
    for (const TalvornModule module : allModules()) {
        if (module != TalvornModule::battery && module != TalvornModule::switcher &&
            module != TalvornModule::windows && module != TalvornModule::statistics)
            modules.append(module);
    }
    return modules;
}

// Every switch to on the model publishes, in the order it happens: a second start of a module would
// show up here twice.
class SwitchOnRecorder final {
public:
    explicit SwitchOnRecorder(AppModel& model)
        : m_model(model) {
        remember();
        QObject::connect(&model, &AppModel::moduleStatesChanged, &model, [this] {
            for (const ModuleState& state : m_model.moduleStates()) {
                if (state.isEnabled && !m_on.contains(state.module))
                    switchedOn.append(state.module);
            }
            remember();
        });
    }

    QList<TalvornModule> switchedOn;

private:
    void remember() {
        m_on.clear();
        for (const ModuleState& state : m_model.moduleStates()) {
            if (state.isEnabled)
                m_on.insert(state.module);
        }
    }

    AppModel& m_model;
    QSet<TalvornModule> m_on;
};

TEST(AppModelLaunchChoice, keepsEveryModuleButTheFourTheUserSwitchesAndThoseOnOrSpared) {
    EXPECT_EQ(launchModules().size(), 25);
    EXPECT_EQ(AppModel::modulesToSwitchOn({}, false, std::nullopt), launchModules());
    EXPECT_TRUE(AppModel::modulesToSwitchOn({}, true, std::nullopt).isEmpty());
    EXPECT_TRUE(AppModel::modulesToSwitchOn({}, true, TalvornModule::pdf).isEmpty());

    QList<TalvornModule> expected = launchModules();
    expected.removeAll(TalvornModule::awake);
    expected.removeAll(TalvornModule::pdf);
    expected.removeAll(TalvornModule::clipboard);
    EXPECT_EQ(AppModel::modulesToSwitchOn({TalvornModule::awake, TalvornModule::clipboard, TalvornModule::battery},
                                          false, TalvornModule::pdf),
              expected);
    // Sparing one of the four changes nothing: they are never switched on here anyway.
    EXPECT_EQ(AppModel::modulesToSwitchOn({}, false, TalvornModule::windows), launchModules());
}

TEST_F(AppModelTest, aNormalLaunchSwitchesOnTheTwentyFiveModulesInOrderAndSavesThem) {
    const auto model = makeModel();
    SwitchOnRecorder recorder(*model);
    // The choices are written once, when every module is on, not again with each module.
    QList<qsizetype> savedWhileSwitching;
    QObject::connect(model.get(), &AppModel::moduleStatesChanged, model.get(),
                     [&] { savedWhileSwitching.append(savedEnabled().size()); });

    model->switchOnModules();

    ASSERT_FALSE(savedWhileSwitching.isEmpty());
    EXPECT_EQ(savedWhileSwitching.count(0), savedWhileSwitching.size());

    EXPECT_EQ(recorder.switchedOn, launchModules());
    for (const TalvornModule module : {TalvornModule::battery, TalvornModule::switcher, TalvornModule::windows,
                                       TalvornModule::statistics})
        EXPECT_FALSE(model->moduleState(module)->isEnabled) << moduleCode(module).toStdString();
    EXPECT_EQ(model->moduleState(TalvornModule::pdf)->runtime, ModuleRuntimeState::ready);
    EXPECT_EQ(savedEnabled().size(), 25);
}

TEST_F(AppModelTest, modulesAlreadyOnAreNotStartedAgain) {
    saveEnabled({QStringLiteral("BAT"), QStringLiteral("PDF"), QStringLiteral("WIN")});
    const auto model = makeModel();
    SwitchOnRecorder recorder(*model);

    model->switchOnModules();

    QList<TalvornModule> expected = launchModules();
    expected.removeAll(TalvornModule::pdf);
    EXPECT_EQ(recorder.switchedOn, expected);
    EXPECT_TRUE(model->moduleState(TalvornModule::battery)->isEnabled);
    EXPECT_TRUE(model->moduleState(TalvornModule::windows)->isEnabled);

    // A second call finds everything on and switches nothing.
    recorder.switchedOn.clear();
    model->switchOnModules();
    EXPECT_TRUE(recorder.switchedOn.isEmpty());
}

TEST_F(AppModelTest, safeModeSwitchesOnAsItsReasonAllows) {
    struct Case {
        const char* name;
        SafeModeReason safeMode;
        QList<TalvornModule> switchedOn;
    };
    QList<TalvornModule> allButClipboard = launchModules();
    allButClipboard.removeAll(TalvornModule::clipboard);
    const QList<Case> cases = {
        {"requested", safeModeFor(Kind::requested), {}},
        {"unfinished launches", safeModeFor(Kind::unfinishedLaunches), {}},
        {"stopped responding, no module", safeModeFor(Kind::stoppedResponding), {}},
        {"stopped responding in Clipboard", safeModeFor(Kind::stoppedResponding, TalvornModule::clipboard),
         allButClipboard},
    };
    for (const Case& testCase : cases) {
        defaults->remove(QStringLiteral("talvorn.enabledModules"));
        const auto model = makeModel(testCase.safeMode);
        SwitchOnRecorder recorder(*model);

        model->switchOnModules();

        EXPECT_EQ(recorder.switchedOn, testCase.switchedOn) << testCase.name;
        EXPECT_FALSE(model->moduleState(TalvornModule::clipboard)->isEnabled) << testCase.name;
        // Safe mode saves no module choice until the user keeps them.
        EXPECT_TRUE(savedEnabled().isEmpty()) << testCase.name;
    }
}

} // namespace
} // namespace talvorn::testing
