/*
 * Checks which global keys an AppModel registers for window arrangements, regions and the
 * switcher, and which competing window utilities it lists. A change to shortcuts, modules,
 * permission or recorders asks for a registration pass that is served on a later turn of the event
 * loop, so the tests call settle() before they compare states. Fakes record the grabs asked for
 * and the reads of running applications, while CountingWindowKeys counts the passes. Saved
 * settings, trust and the frontmost application are read when a model is built, so a test that
 * needs its own sets them before makeModel().
 */
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "platform/testing/FakeWindowSystem.h"
#include "platform/windows/WindowManagerTiling.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <unistd.h>

namespace talvorn::testing {
namespace {

using State = GlobalHotKeyRegistrationState;

constexpr quint64 command = ShortcutModifiers::command;
constexpr quint64 option = ShortcutModifiers::option;
constexpr quint64 control = ShortcutModifiers::control;
constexpr quint64 shift = ShortcutModifiers::shift;

// Counts what the passes ask of the arrangement keys.
class CountingWindowKeys final : public GlobalHotKeyManaging {
public:
    // No handler is kept or handed back, so a key press never reaches the model through this
    // class; it serves for counting alone.
    ActionHandler actionHandler() const override { return {}; }
    void setActionHandler(ActionHandler) override {}
    QMap<WindowArrangement, GlobalHotKeyRegistrationState>
    apply(const QMap<WindowArrangement, KeyboardShortcut>&) override {
        // A pass ends in either apply() or unregisterAll(), depending on whether keys may be
        // registered, so both add 1. The tests expect exactly one count for a pass, which holds
        // only while a pass does not call both. The empty result gives no arrangement a state.
        ++passes;
        return {};
    }
    void unregisterAll() override { ++passes; }
    int passes = 0;
};

class AppModelShortcutsTest : public AppModelTest {
protected:
    // A model whose arrangement keys count its passes; `keys` is set to them.
    std::unique_ptr<AppModel> makeCountingModel(CountingWindowKeys*& keys) {
        auto counting = std::make_unique<CountingWindowKeys>();
        // The address is taken before the object is moved into the dependencies. The model owns it
        // from then on, so `keys` must not be used after the model is destroyed.
        keys = counting.get();
        return std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .hotKeyService = std::move(counting),
            .fansReadable = true,
        });
    }

    // Runs after the AppModelTest part is built and before the test's body, so both modules are
    // already saved as enabled when a model reads its settings. A test that wants others saves a
    // new set before makeModel().
    AppModelShortcutsTest() { saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")}); }

    static int count(const AppModel& model, State state) {
        int matching = 0;
        for (const State registered : model.windowShortcutRegistrationStates())
            matching += registered == state ? 1 : 0;
        return matching;
    }

    // Every published property of the model, to tell that a pass published nothing.
    struct Publications {
        // Signals sent before this object was made are not counted, so a total of 0 speaks for the
        // time since then. A new published property needs a spy here too; without one, a pass that
        // publishes it needlessly would go unnoticed.
        explicit Publications(AppModel* model)
            : spies{} {
            spies.emplace_back(std::make_unique<QSignalSpy>(model, &AppModel::moduleStatesChanged));
            spies.emplace_back(std::make_unique<QSignalSpy>(model, &AppModel::windowShortcutsChanged));
            spies.emplace_back(
                std::make_unique<QSignalSpy>(model, &AppModel::windowShortcutRegistrationStatesChanged));
            spies.emplace_back(std::make_unique<QSignalSpy>(model, &AppModel::regionShortcutStatesChanged));
            spies.emplace_back(
                std::make_unique<QSignalSpy>(model, &AppModel::activeWindowShortcutRecordersChanged));
            spies.emplace_back(
                std::make_unique<QSignalSpy>(model, &AppModel::switcherShortcutConflictsChanged));
            spies.emplace_back(std::make_unique<QSignalSpy>(model, &AppModel::windowBehaviorChanged));
            spies.emplace_back(
                std::make_unique<QSignalSpy>(model, &AppModel::competingWindowUtilitiesChanged));
        }
        int total() const {
            int sum = 0;
            for (const auto& spy : spies)
                sum += spy->count();
            return sum;
        }
        // A QSignalSpy can be neither copied nor moved, which a growing vector would need, so the
        // vector holds pointers.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
    };
};

TEST_F(AppModelShortcutsTest, theDefaultWindowShortcutsRegisterWhenWindowManagementIsOnAndTrusted) {
    const auto model = makeModel();

    // Each arrangement has a state, whether or not it has a key: of the 80, the 5 with a default
    // shortcut are active and the other 75 inactive. The states always add up to 80, as long as
    // none is in conflict.
    ASSERT_EQ(model->windowShortcutRegistrationStates().size(), 80);
    EXPECT_EQ(count(*model, State::active), 5);
    EXPECT_EQ(count(*model, State::inactive), 75);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::active);
    for (const KeyboardShortcut& shortcut : defaultWindowShortcuts())
        EXPECT_TRUE(hotKeys->isGrabbed(combination(shortcut)));
}

TEST_F(AppModelShortcutsTest, windowKeysAreInactiveWhileTheModuleIsOffOrNotPermitted) {
    {
        // Replaces the set saved by the fixture's constructor. Each of the two blocks has a model
        // of its own, and the first is destroyed with its block, so its keys cannot be mistaken
        // for those of the second.
        saveEnabled({});
        const auto model = makeModel();
        EXPECT_EQ(count(*model, State::inactive), 80);
        EXPECT_TRUE(hotKeys->grabbed().isEmpty());
    }
    {
        saveEnabled({QStringLiteral("WIN")});
        trust->setTrusted(false);
        const auto model = makeModel();
        EXPECT_EQ(count(*model, State::inactive), 80);
        EXPECT_TRUE(hotKeys->grabbed().isEmpty());

        trust->setTrusted(true);
        // The model keeps the permission as a state of its own, apart from the fake's trust, so it
        // is told of the grant. The next pass then registers the 5 default keys without a new
        // model being built.
        model->setWindowPermission(ModulePermissionState::granted);
        settle();
        EXPECT_EQ(count(*model, State::active), 5);

        model->setModuleEnabled(TalvornModule::windows, false);
        settle();
        EXPECT_EQ(count(*model, State::inactive), 80);
        EXPECT_TRUE(hotKeys->grabbed().isEmpty());
    }
}

TEST_F(AppModelShortcutsTest, twoArrangementsOnOneCombinationBothConflictUntilOneIsRemoved) {
    const auto model = makeModel();
    const KeyboardShortcut shared = shortcut(126, QStringLiteral("↑"), command | option | control);

    // Both edits are accepted and saved, although they share a combination: the clash shows only
    // in the pass. Neither side then gets the key, so no grab exists for it, while arrangements
    // outside the conflict, such as leftHalf, keep theirs.
    model->setWindowShortcut(WindowArrangement::topHalf, shared);
    model->setWindowShortcut(WindowArrangement::maximizeHeight, shared);
    settle();

    EXPECT_EQ(model->windowShortcutState(WindowArrangement::topHalf), State::conflict);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::maximizeHeight), State::conflict);
    EXPECT_FALSE(hotKeys->isGrabbed(combination(shared)));
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::active);

    // The next pass works the conflicts out anew from the keys that are left. That makes topHalf
    // active without it being set again, and the key is grabbed at last.
    model->setWindowShortcut(WindowArrangement::maximizeHeight, std::nullopt);
    settle();

    EXPECT_EQ(model->windowShortcutState(WindowArrangement::topHalf), State::active);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::maximizeHeight), State::inactive);
    EXPECT_TRUE(hotKeys->isGrabbed(combination(shared)));
}

TEST_F(AppModelShortcutsTest, aSwitcherKeyAlsoClaimsItsShiftVariant) {
    const auto model = makeModel();
    const KeyboardShortcut switcher = shortcut(48, QStringLiteral("Tab"), option);
    // The window key is Tab with option and shift, and the switcher is given Tab with option
    // alone, so the two combinations are not equal. They clash all the same, because the
    // switcher's claim includes its key with shift added. Both sides report it: the switcher under
    // the name "primary", the arrangement through its state.
    model->setWindowShortcut(WindowArrangement::center, shortcut(48, QStringLiteral("Tab"), option | shift));
    settle();

    model->setSwitcherShortcuts(switcher, std::nullopt);
    settle();

    EXPECT_EQ(model->switcherShortcutConflicts(), QSet<QString>{QStringLiteral("primary")});
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::center), State::conflict);

    // Off, the switcher claims nothing, so the window key is free again.
    model->setModuleEnabled(TalvornModule::switcher, false);
    settle();
    EXPECT_TRUE(model->switcherShortcutConflicts().isEmpty());
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::center), State::active);
}

TEST_F(AppModelShortcutsTest, keysOfOtherOwnersCollideOnlyOnEqualCombinations) {
    const auto model = makeModel();
    // C with option and control is used here both with and without shift. A window key claims
    // exactly its own combination, unlike a switcher key, so both arrangements become active.
    model->setWindowShortcut(WindowArrangement::topHalf, shortcut(8, QStringLiteral("C"), option | control));
    model->setWindowShortcut(WindowArrangement::bottomHalf,
                             shortcut(8, QStringLiteral("C"), option | control | shift));
    settle();

    EXPECT_EQ(model->windowShortcutState(WindowArrangement::topHalf), State::active);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::bottomHalf), State::active);
}

TEST_F(AppModelShortcutsTest, switcherShortcutsAreKeptByKeyAndListedForOtherPages) {
    const auto model = makeModel();
    const KeyboardShortcut primary = shortcut(48, QStringLiteral("Tab"), option);
    const KeyboardShortcut currentApp = shortcut(50, QStringLiteral("`"), option);

    model->setSwitcherShortcuts(primary, currentApp);
    settle();
    // The two shortcuts are kept under the names "primary" and "currentApp". The list for other
    // pages puts "Window Switcher: " before the same names, so renaming one changes what both of
    // them give.
    EXPECT_EQ(model->switcherShortcuts(),
              (QMap<QString, KeyboardShortcut>{{QStringLiteral("primary"), primary},
                                               {QStringLiteral("currentApp"), currentApp}}));
    EXPECT_EQ(model->otherOwnerShortcuts(),
              (QList<ShortcutAssignment>{{QStringLiteral("Window Switcher: primary"), primary, true},
                                         {QStringLiteral("Window Switcher: currentApp"), currentApp, true}}));

    // The list does not depend on the switcher being on.
    model->setModuleEnabled(TalvornModule::switcher, false);
    settle();
    EXPECT_EQ(model->otherOwnerShortcuts().size(), 2);

    // A shortcut set to nothing leaves no entry behind, so the map and the list are empty and do
    // not hold two blank shortcuts.
    model->setSwitcherShortcuts(std::nullopt, std::nullopt);
    settle();
    EXPECT_TRUE(model->switcherShortcuts().isEmpty());
    EXPECT_TRUE(model->otherOwnerShortcuts().isEmpty());
}

TEST_F(AppModelShortcutsTest, anOpenRecorderPausesWindowAndRegionKeys) {
    const auto model = makeModel();
    WindowConfiguration configuration;
    configuration.behavior.regions.append({QUuid::createUuid(),
                                           QStringLiteral("Left column"),
                                           shortcut(18, QStringLiteral("1"), control | option),
                                           {0, 0, 0.3, 1}});
    // Applying a configuration replaces all window shortcuts, so the present ones are copied into
    // it first. Without this loop the 5 defaults would be gone, and only the region's key would be
    // left of the 6 grabs expected below.
    for (auto it = model->windowShortcuts().cbegin(); it != model->windowShortcuts().cend(); ++it)
        configuration.shortcuts.insert(rawValue(it.key()), it.value());
    ASSERT_TRUE(model->applyWindowConfiguration(configuration));
    settle();
    ASSERT_EQ(hotKeys->grabbed().size(), 6);
    QSignalSpy recorders(model.get(), &AppModel::activeWindowShortcutRecordersChanged);

    // Open recorders are counted, not just flagged. Two are opened and one is closed, which leaves
    // 1, so the keys stay paused; with a simple flag, the first to close would bring them back
    // under the one still recording.
    model->setShortcutRecording(true);
    model->setShortcutRecording(true);
    model->setShortcutRecording(false);
    settle();

    EXPECT_EQ(model->activeWindowShortcutRecorders(), 1);
    EXPECT_EQ(count(*model, State::inactive), 80);
    // The two kinds of key differ while paused: arrangements stay in their map as inactive,
    // whereas regions drop out of theirs altogether.
    EXPECT_TRUE(model->regionShortcutStates().isEmpty());
    EXPECT_TRUE(hotKeys->grabbed().isEmpty());

    model->setShortcutRecording(false);
    settle();
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
    EXPECT_EQ(count(*model, State::active), 5);
    EXPECT_EQ(model->regionShortcutStates().size(), 1);
    EXPECT_EQ(hotKeys->grabbed().size(), 6);

    // Closing more often than opening stops at 0 and publishes nothing. Of the six calls in this
    // test, four change the count, to 1, 2, 1 and 0, which gives the four signals. Were it to fall
    // below 0, the next recorder to open would not pause the keys.
    model->setShortcutRecording(false);
    model->setShortcutRecording(false);
    settle();
    EXPECT_EQ(model->activeWindowShortcutRecorders(), 0);
    EXPECT_EQ(recorders.count(), 4);
}

TEST_F(AppModelShortcutsTest, regionKeysRegisterUnderTheRegionIdentifierAndConflictWithWindowKeys) {
    const auto model = makeModel();
    const QUuid id = QUuid::createUuid();
    // Region states are looked up by the identifier as text, in upper case and without braces.
    // Another spelling of the same identifier would find nothing.
    const QString key = id.toString(QUuid::WithoutBraces).toUpper();
    const KeyboardShortcut leftHalf = *model->windowShortcut(WindowArrangement::leftHalf);
    WindowConfiguration configuration;
    // The region is given the key that leftHalf already has, so the clash is between two kinds of
    // owner. Both are expected to report it, just as two arrangements would.
    configuration.behavior.regions.append({id, QStringLiteral("Left"), leftHalf, {0, 0, 0.5, 1}});
    for (auto it = model->windowShortcuts().cbegin(); it != model->windowShortcuts().cend(); ++it)
        configuration.shortcuts.insert(rawValue(it.key()), it.value());

    ASSERT_TRUE(model->applyWindowConfiguration(configuration));
    settle();
    EXPECT_EQ(model->regionShortcutStates(), (QMap<QString, State>{{key, State::conflict}}));
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::conflict);

    configuration.behavior.regions.first().shortcut = shortcut(18, QStringLiteral("1"), control | option);
    ASSERT_TRUE(model->applyWindowConfiguration(configuration));
    settle();
    EXPECT_EQ(model->regionShortcutStates(), (QMap<QString, State>{{key, State::active}}));
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::leftHalf), State::active);

    // A region without a shortcut stays in the configuration but has no state at all; it is not
    // listed as inactive, as an arrangement would be.
    configuration.behavior.regions.first().shortcut = std::nullopt;
    ASSERT_TRUE(model->applyWindowConfiguration(configuration));
    settle();
    EXPECT_TRUE(model->regionShortcutStates().isEmpty());
}

TEST_F(AppModelShortcutsTest, changedWindowPreferencesAreSavedAndRegisteredOnlyWhenValid) {
    const auto model = makeModel();
    const QUuid id = QUuid::createUuid();
    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.regions.append(
        {id, QStringLiteral("Left"), shortcut(18, QStringLiteral("1"), control | option), {0, 0, 0.5, 1}});

    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    settle();
    EXPECT_EQ(model->windowBehavior(), behavior);
    // A new store over the same defaults reads the value back, which shows that it was saved and
    // not merely held by the model.
    EXPECT_EQ(LocalSettingsStore::standard(defaults).windowBehavior(), behavior);
    EXPECT_EQ(model->regionShortcutStates(),
              (QMap<QString, State>{{id.toString(QUuid::WithoutBraces).toUpper(), State::active}}));

    WindowManagementPreferences invalid = behavior;
    invalid.snapThreshold = 1000;
    // The check comes before anything is stored or published. A refused set of preferences
    // therefore leaves both the model and the saved settings at the last valid one, with its
    // region.
    EXPECT_FALSE(model->updateWindowBehavior(invalid));
    settle();
    EXPECT_EQ(model->windowBehavior(), behavior);
    EXPECT_EQ(LocalSettingsStore::standard(defaults).windowBehavior(), behavior);
}

TEST_F(AppModelShortcutsTest, aRefreshedPermissionFollowsTheSessionsTrust) {
    const auto model = makeModel();
    EXPECT_EQ(count(*model, State::active), 5);

    trust->setTrusted(false);
    // The refresh turns the session's trust into the module's permission: false becomes required,
    // true becomes granted. The pass that follows drops the 5 keys in the first case and registers
    // them again in the second.
    model->refreshWindowPermission();
    settle();
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::required);
    EXPECT_EQ(count(*model, State::active), 0);

    trust->setTrusted(true);
    model->refreshWindowPermission();
    settle();
    EXPECT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::granted);
    EXPECT_EQ(count(*model, State::active), 5);
}

TEST_F(AppModelShortcutsTest, anExcludedFrontmostApplicationDropsWindowKeysUntilAnotherComesForward) {
    WindowManagementPreferences behavior;
    behavior.excludedBundleIDs = {QStringLiteral("org.gimp.GIMP")};
    // The exclusion is saved and the excluded application is in front before the model is built.
    // The model thus finds both at its start and has to come up without a single grab, rather than
    // grabbing first and letting go later.
    LocalSettingsStore::standard(defaults).saveWindowBehavior(behavior);
    platform::RunningApplication gimp;
    gimp.pid = 2001;
    gimp.identifier = QStringLiteral("org.gimp.GIMP");
    applications->setFrontmost(gimp);

    const auto model = makeModel();
    EXPECT_EQ(count(*model, State::inactive), 80);
    EXPECT_TRUE(hotKeys->grabbed().isEmpty());

    platform::RunningApplication editor;
    editor.pid = 2002;
    editor.identifier = QStringLiteral("org.gnome.TextEditor");
    applications->setFrontmost(editor);
    // Putting another application in front and reporting it are two steps of the fake. The new one
    // has to be in place first, because the model looks it up when the report arrives.
    applications->notifyFrontmostChanged();
    settle();

    EXPECT_EQ(count(*model, State::active), 5);
}

TEST_F(AppModelShortcutsTest, aPassWithNothingChangedPublishesNothing) {
    const auto model = makeModel();
    model->setSwitcherShortcuts(shortcut(48, QStringLiteral("Tab"), option), std::nullopt);
    settle();
    // Made after the settle, so the signals from setting the switcher's key are not counted. The
    // list of grabs is noted at the same point for the same reason.
    const Publications publications(model.get());
    const QList<platform::HotKeyCombination> grabs = hotKeys->requestedGrabs();

    // The first call asks for a pass outright, and the other two hand over values that the model
    // already has. The outcome equals what is registered, so no signal may be sent, and no key may
    // be let go and grabbed again, as another program could take it in between.
    model->registerGlobalShortcuts();
    model->setSwitcherShortcuts(shortcut(48, QStringLiteral("Tab"), option), std::nullopt);
    model->setWindowPermission(ModulePermissionState::granted);
    settle();

    EXPECT_EQ(publications.total(), 0);
    EXPECT_EQ(hotKeys->requestedGrabs(), grabs) << "an unchanged pass grabbed keys again";
}

TEST_F(AppModelShortcutsTest, runningWindowUtilitiesAreReadOnceTheLoopRunsListedSortedAndPublishedOnChange) {
    // A utility is recognised by its identifier. One without a name is listed under the name known
    // for it, "Rectangle", while one with a name is listed under that, "Rectangle Beta". The third
    // differs from the known identifier only in a lower-case letter and is left out, so upper and
    // lower case matter in the comparison.
    platform::RunningApplication unnamed;
    unnamed.pid = 3001;
    unnamed.identifier = QStringLiteral("com.knollsoft.Rectangle");
    platform::RunningApplication named = unnamed;
    named.pid = 3002;
    named.name = QStringLiteral("Rectangle Beta");
    platform::RunningApplication other;
    other.pid = 3003;
    other.identifier = QStringLiteral("com.knollsoft.rectangle");
    other.name = QStringLiteral("Lower case");
    // Deliberately not in the order of the expected list: "Rectangle Beta" comes first here and
    // last there, so the result shows the sorting.
    applications->setOthers({named, other, unnamed});

    const auto model = makeModel();
    // Building the model reads no process: the start does not wait for it.
    EXPECT_EQ(applications->allCalls(), 0);
    EXPECT_TRUE(model->competingWindowUtilities().isEmpty());
    QSignalSpy utilities(model.get(), &AppModel::competingWindowUtilitiesChanged);
    settle();
    EXPECT_EQ(applications->allCalls(), 1);
    EXPECT_NE(applications->allCaller(), QThread::currentThread()) << "read off the main thread";
    EXPECT_EQ(model->competingWindowUtilities(),
              (QStringList{QStringLiteral("Rectangle"), QStringLiteral("Rectangle Beta")}));
    EXPECT_EQ(utilities.count(), 1);

    utilities.clear();
    // A registration pass does not touch the list of utilities. It is published when its content
    // changes, so asking for a pass sends nothing.
    model->registerGlobalShortcuts();
    EXPECT_EQ(utilities.count(), 0);

    applications->setOthers({other});
    applications->notifyApplicationsChanged();
    applications->notifyApplicationsChanged();
    settle();
    EXPECT_EQ(applications->allCalls(), 2) << "two reports in one turn are read once";
    EXPECT_TRUE(model->competingWindowUtilities().isEmpty());
    EXPECT_EQ(utilities.count(), 1);
}

// Start-up holds the read as it holds the passes: a pool thread walking /proc took the processor from
// the first window while it was made.
TEST_F(AppModelShortcutsTest, theRunningSetIsReadOnceTheDeferredStartRunsWhileTheStartIsHeld) {
    platform::RunningApplication rectangle;
    rectangle.pid = 3001;
    rectangle.identifier = QStringLiteral("com.knollsoft.Rectangle");
    applications->setOthers({rectangle});
    const auto model = makeModel();
    // The hold has to come before the first turn of the event loop. Building the model has already
    // asked for a read of the running applications, and the next settle() would let it through.
    model->holdShortcutPassesForStart();
    // The first window's own map changes the client list.
    applications->notifyLaunchedOrQuit();
    settle();
    EXPECT_EQ(applications->allCalls(), 0) << "no process read before the first window is drawn";
    EXPECT_TRUE(model->competingWindowUtilities().isEmpty());

    // Lifts the hold. The read is still done on another thread and its result comes back through
    // the event loop, so the list is compared after a settle.
    model->runDeferredStart();
    settle();
    EXPECT_EQ(applications->allCalls(), 1) << "the construction's and the map's reads are one";
    EXPECT_EQ(model->competingWindowUtilities(), QStringList{QStringLiteral("Rectangle")});

    applications->notifyLaunchedOrQuit();
    settle();
    EXPECT_EQ(applications->allCalls(), 2) << "released for good";
}

TEST_F(AppModelShortcutsTest, theWindowManagersOwnEdgeTilingIsListedWithTheRunningUtilities) {
    // A display whose window manager is Xfwm4, with its tiling on move left as it comes.
    const QString root = temporaryFolder();
    auto windows = std::make_unique<platform::FakeWindowSystem>();
    windows->setWindowManagerName(QStringLiteral("Xfwm4"));
    platform.windowSystem = std::move(windows);
    // The test writes nothing into this config folder, so the tiling setting is found at its
    // default, whatever the settings of the machine that runs the test.
    platform.windowManagerTiling = std::make_unique<platform::WindowManagerTiling>(
        platform::WindowManagerTiling::Folders{root + QStringLiteral("/config"), {}});
    platform::RunningApplication tool;
    tool.pid = 3004;
    tool.identifier = QStringLiteral("quicktile");
    applications->setOthers({tool});

    const auto model = makeModel();
    settle();
    EXPECT_EQ(model->competingWindowUtilities(),
              (QStringList{QStringLiteral("QuickTile"), platform::WindowManagerTiling::xfwm4Name}));
}

TEST_F(AppModelShortcutsTest, windowShortcutChangesAreSavedAndResetRestoresTheDefaults) {
    const auto model = makeModel();
    QSignalSpy shortcuts(model.get(), &AppModel::windowShortcutsChanged);
    const KeyboardShortcut topHalf = shortcut(126, QStringLiteral("↑"), command | option | control);

    model->setWindowShortcut(WindowArrangement::topHalf, topHalf);
    model->setWindowShortcut(WindowArrangement::restore, std::nullopt);
    settle();

    const LocalSettingsStore store = LocalSettingsStore::standard(defaults);
    ASSERT_TRUE(defaults->data(QStringLiteral("talvorn.windowShortcuts")).has_value());
    EXPECT_EQ(store.windowShortcuts(), model->windowShortcuts());
    EXPECT_EQ(model->windowShortcut(WindowArrangement::topHalf), topHalf);
    EXPECT_EQ(model->windowShortcut(WindowArrangement::restore), std::nullopt);
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::restore), State::inactive);
    EXPECT_EQ(shortcuts.count(), 2);

    // The reset replaces the whole map and saves it too, so both edits are gone from the store as
    // well as from the model.
    model->resetWindowShortcuts();
    settle();
    EXPECT_EQ(model->windowShortcuts(), defaultWindowShortcuts());
    EXPECT_EQ(store.windowShortcuts(), defaultWindowShortcuts());
    EXPECT_EQ(count(*model, State::active), 5);
}

TEST_F(AppModelShortcutsTest, anInvalidWindowShortcutIsRefusedSoTheSavedMapStaysReadable) {
    const auto model = makeModel();
    const KeyboardShortcut topHalf = shortcut(126, QStringLiteral("↑"), command | option | control);
    ASSERT_TRUE(model->setWindowShortcut(WindowArrangement::topHalf, topHalf));
    settle();
    // The raw saved data is kept for the comparisons in the loop. Those would notice even a write
    // that happened to be read back as the same shortcuts.
    const auto saved = defaults->data(QStringLiteral("talvorn.windowShortcuts"));

    // Each of the three differs from an acceptable shortcut in one respect: a key code of 128,
    // shift as the only modifier, or a label 33 characters long. A refusal can thus be traced to a
    // single rule, and leftHalf keeps its default key each time.
    for (const KeyboardShortcut& invalid :
         {shortcut(128, QStringLiteral("X"), command), shortcut(8, QStringLiteral("C"), shift),
          shortcut(8, QString(33, QLatin1Char('C')), command)}) {
        EXPECT_FALSE(model->setWindowShortcut(WindowArrangement::leftHalf, invalid));
        settle();
        EXPECT_EQ(defaults->data(QStringLiteral("talvorn.windowShortcuts")), saved);
        EXPECT_EQ(model->windowShortcut(WindowArrangement::leftHalf),
                  defaultWindowShortcuts().value(WindowArrangement::leftHalf));
    }
    // The next launch reads the user's map, not the defaults.
    EXPECT_EQ(LocalSettingsStore::standard(defaults).windowShortcuts().value(WindowArrangement::topHalf),
              topHalf);
}

TEST_F(AppModelShortcutsTest, anInvalidConfigurationIsRefusedWithNothingChanged) {
    const auto model = makeModel();
    const Publications publications(model.get());
    WindowConfiguration configuration;
    configuration.version = 2;

    EXPECT_FALSE(model->applyWindowConfiguration(configuration));
    settle();

    EXPECT_EQ(publications.total(), 0);
    // The recovery copy has a single key, so writing one for a refused configuration would
    // overwrite the copy left by the last one applied, although nothing had been replaced.
    EXPECT_FALSE(defaults->value(QString(AppModel::windowConfigurationRecoveryKey)).has_value());
    EXPECT_EQ(model->windowShortcuts(), defaultWindowShortcuts());
}

TEST_F(AppModelShortcutsTest, anAppliedConfigurationKeepsTheSettingsItReplacedAsRecoveryCopy) {
    const auto model = makeModel();
    WindowConfiguration first;
    first.behavior.gap = 8;
    first.shortcuts.insert(QStringLiteral("topHalf"), shortcut(126, QStringLiteral("↑"), command | option));
    WindowConfiguration second;
    second.behavior.gap = 16;

    ASSERT_TRUE(model->applyWindowConfiguration(first));
    settle();
    EXPECT_EQ(model->windowBehavior().gap, 8);
    // The shortcuts are replaced as a whole and not merged: `first` names topHalf alone, so the 5
    // defaults are no longer there.
    EXPECT_EQ(model->windowShortcuts(),
              (QMap<WindowArrangement, KeyboardShortcut>{
                  {WindowArrangement::topHalf, shortcut(126, QStringLiteral("↑"), command | option)}}));
    const LocalSettingsStore store = LocalSettingsStore::standard(defaults);
    EXPECT_EQ(store.windowBehavior(), model->windowBehavior());
    EXPECT_EQ(store.windowShortcuts(), model->windowShortcuts());
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::topHalf), State::active);

    ASSERT_TRUE(model->applyWindowConfiguration(second));
    settle();
    // The copy holds what the latest configuration replaced. After `second` that is `first`, with
    // its gap of 8 and its one shortcut, and not the settings from before both.
    const auto recovery = WindowConfiguration::fromJsonData(
        defaults->data(QString(AppModel::windowConfigurationRecoveryKey)).value_or(QByteArray()));
    ASSERT_OK(recovery);
    EXPECT_EQ(recovery->version, 1);
    EXPECT_EQ(recovery->behavior, first.behavior);
    EXPECT_EQ(recovery->shortcuts, first.shortcuts);
    // A configuration without shortcuts means that there are none; it does not bring the defaults
    // back.
    EXPECT_TRUE(model->windowShortcuts().isEmpty());
}

TEST_F(AppModelShortcutsTest, theModelsOwnPressHandlersTakeTheArrangementAndRegionKeys) {
    withWindowKeyHandlers = false;
    WindowManagementPreferences behavior;
    const QUuid regionID = QUuid::createUuid();
    behavior.regions.append({regionID, QStringLiteral("Left"), shortcut(18, QStringLiteral("1"), control | option),
                             {0, 0, 0.5, 1}});
    // The region is saved before the model exists and so reaches it through the settings read at
    // its start, while the key for topHalf comes later as an edit. Both ways have to end in an
    // active key.
    LocalSettingsStore::standard(defaults).saveWindowBehavior(behavior);

    const auto model = makeModel();
    model->setWindowShortcut(WindowArrangement::topHalf,
                             shortcut(126, QStringLiteral("↑"), control | option));
    settle();

    ASSERT_TRUE(model->moduleState(TalvornModule::windows)->isEnabled);
    // The state alone is the model's own word for it, so the request that reached the fake is
    // checked as well.
    EXPECT_TRUE(hotKeys->requestedGrabs().contains(combination(shortcut(126, QStringLiteral("↑"), control | option))));
    EXPECT_EQ(model->windowShortcutState(WindowArrangement::topHalf), State::active);
    EXPECT_EQ(model->regionShortcutStates().value(regionID.toString(QUuid::WithoutBraces).toUpper()), State::active);
}

TEST_F(AppModelShortcutsTest, changesInOneTurnOfTheEventLoopRunOnePass) {
    CountingWindowKeys* windowKeys = nullptr;
    const auto model = makeCountingModel(windowKeys);
    // Construction serves its own requests with one pass.
    EXPECT_EQ(windowKeys->passes, 1);
    settle();
    EXPECT_EQ(windowKeys->passes, 1);

    // The rows share one model and run in order, so each starts from what the one before it left.
    // The third leaves two recorders open, and the rows after it run with the keys paused. What is
    // compared is the rise in the number of passes, not the number itself.
    const struct {
        const char* name;
        std::function<void()> changes;
        int passes;
    } turns[] = {
        {"two edits, a module switch and a launch",
         [&] {
             model->setWindowShortcut(WindowArrangement::topHalf,
                                      shortcut(126, QStringLiteral("↑"), control | option));
             model->setWindowShortcut(WindowArrangement::bottomHalf,
                                      shortcut(125, QStringLiteral("↓"), control | option));
             model->setModuleEnabled(TalvornModule::switcher, false);
             applications->notifyLaunchedOrQuit();
         },
         1},
        {"a recorder opens and closes",
         [&] {
             // The count of recorders ends where it began, yet one pass is expected and not none:
             // the request made by opening stands, and the pass then sees only the final state.
             model->setShortcutRecording(true);
             model->setShortcutRecording(false);
         },
         1},
        {"a second recorder opens while one is open",
         [&] {
             // The settle between the two calls makes these two separate turns. The one pass
             // expected belongs to the first recorder; the second asks for none, because the keys
             // are already paused.
             model->setShortcutRecording(true);
             settle();
             model->setShortcutRecording(true);
         },
         1},
        {"nothing changes", [&] { model->setModuleEnabled(TalvornModule::windows, true); }, 0},
        {"a focus change without exclusions", [&] { applications->notifyFrontmostChanged(); }, 0},
    };
    for (const auto& turn : turns) {
        const int before = windowKeys->passes;
        turn.changes();
        settle();
        EXPECT_EQ(windowKeys->passes - before, turn.passes) << turn.name;
    }
}

// Start-up holds the passes until its first window is drawn: a grab waits for the X server, and the
// window's exposure would be handled behind it.
TEST_F(AppModelShortcutsTest, passesHeldForStartWaitForTheDeferredStartAndAreServedByOne) {
    CountingWindowKeys* windowKeys = nullptr;
    const auto model = makeCountingModel(windowKeys);
    ASSERT_EQ(windowKeys->passes, 1);
    model->holdShortcutPassesForStart();
    model->setWindowShortcut(WindowArrangement::topHalf, shortcut(126, QStringLiteral("↑"), control | option));
    model->setModuleEnabled(TalvornModule::switcher, false);
    settle();
    EXPECT_EQ(windowKeys->passes, 1) << "held while the first window is made";

    model->runDeferredStart();
    // Compared before any settle(), so the waiting pass runs within runDeferredStart() itself. The
    // settle after it shows that no second pass was left in the queue.
    EXPECT_EQ(windowKeys->passes, 2) << "both changes in one pass, once the window is drawn";
    settle();
    EXPECT_EQ(windowKeys->passes, 2);

    // Released for good: later changes are served on the next turn again.
    model->setWindowShortcut(WindowArrangement::bottomHalf, shortcut(125, QStringLiteral("↓"), control | option));
    settle();
    EXPECT_EQ(windowKeys->passes, 3);
    model->runDeferredStart();
    EXPECT_EQ(windowKeys->passes, 3) << "nothing was waiting";
}

TEST_F(AppModelShortcutsTest, anEditedShortcutRegrabsOnlyItsOwnKeys) {
    const auto model = makeModel();
    ASSERT_EQ(hotKeys->grabbed().size(), 5);
    // The fake keeps each grab ever requested, including those from building the model. The length
    // noted here lets mid() cut off the earlier ones, so that only the edit's own requests are
    // compared.
    const qsizetype before = hotKeys->requestedGrabs().size();
    const KeyboardShortcut center = shortcut(8, QStringLiteral("C"), control | option);

    model->setWindowShortcut(WindowArrangement::center, center);
    settle();

    // One request and not five: the four unchanged keys stay grabbed, the old key of center is let
    // go and the new one is taken, so the total remains 5.
    EXPECT_EQ(hotKeys->requestedGrabs().mid(before), QList<platform::HotKeyCombination>{combination(center)});
    EXPECT_EQ(hotKeys->grabbed().size(), 5);
    EXPECT_FALSE(hotKeys->isGrabbed(combination(defaultWindowShortcuts().value(WindowArrangement::center))));
}

TEST_F(AppModelShortcutsTest, theRunningSetIsReadOnLaunchAndQuitNotOnFocusChanges) {
    platform::RunningApplication rectangle;
    rectangle.pid = 3001;
    rectangle.identifier = QStringLiteral("com.knollsoft.Rectangle");
    const auto model = makeModel();
    settle();
    ASSERT_TRUE(model->competingWindowUtilities().isEmpty());
    const int reads = applications->allCalls();

    // The set of applications changes before the focus reports are sent, so a read caused by them
    // would show twice: in the number of reads and as "Rectangle" in the list.
    applications->setOthers({rectangle});
    applications->notifyFrontmostChanged();
    applications->notifyFrontmostChanged();
    settle();
    EXPECT_EQ(applications->allCalls(), reads);
    EXPECT_TRUE(model->competingWindowUtilities().isEmpty());

    // Several launches in one turn are read once.
    applications->notifyLaunchedOrQuit();
    applications->notifyLaunchedOrQuit();
    settle();
    EXPECT_EQ(applications->allCalls(), reads + 1);
    EXPECT_EQ(model->competingWindowUtilities(), QStringList{QStringLiteral("Rectangle")});
}

TEST_F(AppModelShortcutsTest, applicationChangesReachNoModelThatIsGone) {
    auto model = makeModel();
    // The report is sent but not yet handled when the model is destroyed, so work asked for on its
    // behalf may still be waiting in the event loop.
    applications->notifyApplicationsChanged();
    model.reset();
    EXPECT_TRUE(hotKeys->grabbed().isEmpty()) << "the model's registries outlived it";
    const qsizetype requested = hotKeys->requestedGrabs().size();

    // The first round handles what was left over from before the model was destroyed. The report
    // after it is a new one, which must find no listener of the old model; in either case a late
    // pass would show as an additional grab request.
    QCoreApplication::processEvents();
    applications->notifyApplicationsChanged();
    QCoreApplication::processEvents();

    EXPECT_EQ(hotKeys->requestedGrabs().size(), requested);
    EXPECT_TRUE(hotKeys->grabbed().isEmpty());
}

} // namespace
} // namespace talvorn::testing
