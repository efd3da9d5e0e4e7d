#include "tests/shell/model/AppModelTestSupport.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerPreferences.h"
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/clipboard/snippets/SnippetError.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeScreenCapture.h"

#include <QObject>
#include <algorithm>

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

// The sound server's library (and its dozen codecs) is opened by the first question put to the
// server. As the application starts, nothing asks it before the first frame: the devices' read, the
// recorder's switch and the app volumes' first pass all wait, and a switch made meanwhile holds.
TEST_F(AppModelTest, theSoundServerIsAskedNothingUntilTheFirstFrame) {
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    platform.audio = audio;
    platform.screenCapture = std::make_unique<platform::FakeScreenCapture>();
    saveEnabled({QStringLiteral("AUDIO"), QStringLiteral("RECORD")});
    firstFrameFirst = true;
    const auto model = makeModel();
    model->switchOnModules();
    settle();
    ASSERT_TRUE(model->audioDevices() && model->screenRecording() && model->appVolume());
    const QList<ModuleState> states = model->moduleStates();
    EXPECT_TRUE(std::any_of(states.cbegin(), states.cend(), [](const ModuleState& state) {
        return state.module == TalvornModule::audioDevices && state.isEnabled;
    })) << "the module is on; only its controller waits";
    EXPECT_TRUE(audio->calls().isEmpty()) << audio->calls().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(model->audioDevices()->isEnabled());
    EXPECT_FALSE(model->screenRecording()->isEnabled());
    EXPECT_FALSE(model->appVolume()->isStarted());
    model->setModuleEnabled(TalvornModule::screenRecording, false);

    model->runDeferredStart();
    settle();
    EXPECT_TRUE(model->audioDevices()->isEnabled());
    EXPECT_TRUE(model->appVolume()->isStarted());
    EXPECT_TRUE(model->appVolume()->isSupported());
    EXPECT_FALSE(model->screenRecording()->isEnabled()) << "switched off before the first frame";
    EXPECT_TRUE(testing::waitUntil([&] { return audio->calls().contains(QStringLiteral("devices")); }));

    // From then on a switch reaches the controller at once.
    model->setModuleEnabled(TalvornModule::screenRecording, true);
    EXPECT_TRUE(model->screenRecording()->isEnabled());
}

// The clipboard picker's key is grabbed right after the first frame, as every other owner's is, not on
// the way to it; without a first frame to wait for (tests, tools) at once. A switch made before the
// first frame is what the grab follows.
TEST_F(AppModelTest, thePickersKeyIsGrabbedAfterTheFirstFrame) {
    const platform::HotKeyCombination pickerKey =
        combination(ClipboardPickerPreferences::defaultShortcuts().value(ClipboardShortcutAction::picker));
    struct Case {
        const char* name;
        bool firstFrameFirst;
        bool switchedOffBeforeTheFrame;
        bool grabbedAtOnce;
        bool grabbedAfterTheFrame;
    };
    for (const Case& testCase : {Case{"application start", true, false, false, true},
                                 Case{"switched off before the frame", true, true, false, false},
                                 Case{"no first frame", false, false, true, true}}) {
        saveEnabled({QStringLiteral("CLIP")});
        firstFrameFirst = testCase.firstFrameFirst;
        auto model = makeModel();
        model->switchOnModules();
        if (testCase.switchedOffBeforeTheFrame)
            model->setModuleEnabled(TalvornModule::clipboard, false);
        EXPECT_EQ(hotKeys->isGrabbed(pickerKey), testCase.grabbedAtOnce) << testCase.name;
        model->runDeferredStart();
        settle();
        EXPECT_EQ(hotKeys->isGrabbed(pickerKey), testCase.grabbedAfterTheFrame) << testCase.name;
        model.reset();
        EXPECT_FALSE(hotKeys->isGrabbed(pickerKey)) << testCase.name << ": the model's going lets the key go";
    }
}

// Without the application's start (tests, tools) the same model starts everything at once.
TEST_F(AppModelTest, withoutTheFirstFrameToWaitForTheSoundToolsStartAtOnce) {
    platform.audio = std::make_shared<platform::FakeAudioSystem>();
    platform.screenCapture = std::make_unique<platform::FakeScreenCapture>();
    saveEnabled({QStringLiteral("AUDIO"), QStringLiteral("RECORD")});
    const auto model = makeModel();
    ASSERT_TRUE(model->audioDevices() && model->screenRecording() && model->appVolume());
    EXPECT_TRUE(model->audioDevices()->isEnabled());
    EXPECT_TRUE(model->screenRecording()->isEnabled());
    EXPECT_TRUE(model->appVolume()->isStarted());
}

// A tool whose controller failed tells the model its sentence, so Home says why and not only that it
// needs a check: here the sound server is gone when Audio Devices reads the devices.
TEST_F(AppModelTest, aFailedToolTellsTheModelWhyItFailed) {
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    audio->setServerError(QStringLiteral("The sound server is not running."));
    platform.audio = audio;
    saveEnabled({QStringLiteral("AUDIO")});
    const auto model = makeModel();
    ASSERT_TRUE(model->audioDevices());
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<ModuleState> state = model->moduleState(TalvornModule::audioDevices);
        return state && state->runtime == ModuleRuntimeState::failed;
    })) << "the read of the devices fails";
    EXPECT_TRUE(model->moduleFailure(TalvornModule::audioDevices).contains(QStringLiteral("The sound server is not running.")))
        << model->moduleFailure(TalvornModule::audioDevices).toStdString();

    audio->setServerError({});
    model->restartModule(TalvornModule::audioDevices);
    EXPECT_TRUE(testing::waitUntil([&] {
        return model->moduleState(TalvornModule::audioDevices)->runtime != ModuleRuntimeState::failed;
    }));
    EXPECT_TRUE(model->moduleFailure(TalvornModule::audioDevices).isEmpty()) << "no reason outlives its failure";
}

// A controller that is failed the moment its module is switched on says why with it: the switch
// itself used to record the failed state without the sentence, and Home could only say that the
// module stopped. Here the saved snippets cannot be read; Battery and Statistics that read nothing.
TEST_F(AppModelTest, aModuleSwitchedOnIntoAFailureKeepsItsReason) {
    defaults->setValue(QString::fromLatin1(SnippetLibrary::key), QVariant(QStringLiteral("not a snippet archive")));
    saveEnabled({QStringLiteral("BAT")});
    const auto model = makeModel();
    model->setModuleEnabled(TalvornModule::snippets, true);
    const std::optional<ModuleState> snippets = model->moduleState(TalvornModule::snippets);
    ASSERT_TRUE(snippets);
    ASSERT_EQ(snippets->runtime, ModuleRuntimeState::failed);
    EXPECT_EQ(model->moduleFailure(TalvornModule::snippets).toStdString(), SnippetError::recoveryRequired().message.toStdString());

    model->setModuleMonitoring(MonitoringState::unavailable, TalvornModule::statistics);
    model->setModuleMonitoring(MonitoringState::unavailable, TalvornModule::battery);
    for (const TalvornModule module : {TalvornModule::battery, TalvornModule::statistics}) {
        EXPECT_EQ(model->moduleState(module)->runtime, ModuleRuntimeState::failed) << moduleCode(module).toStdString();
        EXPECT_EQ(model->moduleFailure(module).toStdString(), AppModel::monitoringFailure(module).toStdString());
    }
    model->setModuleMonitoring(MonitoringState::monitoring, TalvornModule::battery);
    EXPECT_TRUE(model->moduleFailure(TalvornModule::battery).isEmpty()) << "no reason outlives its failure";
}

} // namespace talvorn::testing
