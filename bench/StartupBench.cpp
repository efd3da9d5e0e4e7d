// Start-up cost: opening the settings database, building the settings store and the application model
// from a populated domain, as the launch does before any window shows.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "platform/Platform.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeyboardState.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeRunningApplications.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace talvorn;

// A domain as a long-time user has it: most modules on, every arrangement given keys, a full set of
// regions and excluded applications, and unrelated keys of other features around them.
QString populatedDefaultsFolder()
{
    // Static, so both benchmarks read the same folder and it outlives every caller; QTemporaryDir
    // deletes it from disk when the process exits normally.
    static QTemporaryDir folder;
    // The lambda runs once, on the first call. The library may enter a benchmark function several
    // times while it settles on an iteration count, and later calls then only return the path
    // instead of writing the domain again.
    static const bool written = [] {
        auto defaults = std::make_shared<platform::DefaultsSqlite>(folder.path());
        auto store = LocalSettingsStore::standard(defaults);

        QSet<TalvornModule> enabled;
        for (TalvornModule module : allModules())
            if (module != TalvornModule::fans)
                enabled.insert(module);
        store.saveEnabledModules(enabled);

        QMap<WindowArrangement, KeyboardShortcut> shortcuts;
        quint32 keyCode = 0;
        for (WindowArrangement arrangement : allWindowArrangements()) {
            // The code wraps at 50 but the label keeps counting: index 3 gives code 3 and "K3",
            // while an index of 50 would give code 0 again with "K50". All share control and
            // option.
            shortcuts.insert(arrangement,
                             KeyboardShortcut{keyCode % 50, QStringLiteral("K%1").arg(keyCode),
                                              ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::option)});
            ++keyCode;
        }
        store.saveWindowShortcuts(shortcuts);

        WindowManagementPreferences behavior;
        // The regions share one rectangle, so only the fresh UUID and the numbered name tell them
        // apart.
        for (int i = 0; i < 32; ++i)
            behavior.regions.append(SavedWindowRegion{QUuid::createUuid(), QStringLiteral("Region %1").arg(i),
                                                      std::nullopt, NormalizedWindowRegion{0, 0, 0.5, 0.5}});
        for (int i = 0; i < 200; ++i)
            behavior.excludedBundleIDs.insert(QStringLiteral("org.example.app%1").arg(i));
        store.saveWindowBehavior(behavior);

        // Written straight to the defaults, past the store: 100 values of 2048 bytes, so 204,800
        // bytes of data lie beside the settings.
        for (int i = 0; i < 100; ++i)
            defaults->setValue(QStringLiteral("talvorn.other.%1.v1").arg(i), QByteArray(2048, 'x'));
        return true;
    }();
    Q_UNUSED(written);
    return folder.path();
}

// Only the defaults come from the caller; the services set here are fakes, so the timing leaves
// out the cost of real desktop services.
platform::Platform fakePlatform(std::shared_ptr<platform::Defaults> defaults)
{
    platform::Platform platform;
    platform.defaults = std::move(defaults);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.keyboardState = std::make_unique<platform::FakeKeyboardState>();
    platform.processLauncher = std::make_unique<platform::FakeProcessLauncher>();
    platform.hotKeys = std::make_unique<platform::FakeHotKeys>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>(true);
    platform.notifications = std::make_unique<platform::FakeNotifications>();
    return platform;
}

void BM_SettingsStoreFromFile(benchmark::State& state)
{
    // Fetched before the loop, so filling the domain on the first call is not timed.
    const QString folder = populatedDefaultsFolder();
    for (auto _ : state) {
        // A new DefaultsSqlite for each iteration keeps the opening of the database in the
        // measured time.
        auto store = LocalSettingsStore::standard(std::make_shared<platform::DefaultsSqlite>(folder));
        benchmark::DoNotOptimize(store.enabledModules());
        benchmark::DoNotOptimize(store.windowShortcuts());
        benchmark::DoNotOptimize(store.windowBehavior());
    }
}
BENCHMARK(BM_SettingsStoreFromFile)->Unit(benchmark::kMillisecond);

void BM_AppModelConstruction(benchmark::State& state)
{
    const QString folder = populatedDefaultsFolder();
    for (auto _ : state) {
        // The platform and the store get the same defaults object, so one iteration opens the
        // database through a single instance.
        auto defaults = std::make_shared<platform::DefaultsSqlite>(folder);
        platform::Platform platform = fakePlatform(defaults);
        // Declared last, the model is destroyed before the platform and defaults above it. That
        // teardown is inside the timed loop and counts too.
        AppModel model(AppModel::Dependencies{LocalSettingsStore::standard(defaults), platform, std::nullopt,
                                              nullptr, [] { return std::optional<WindowSnapshot>(); }, nullptr,
                                              nullptr, true, nullptr, nullptr, nullptr});
        benchmark::DoNotOptimize(model.moduleStates());
    }
}
BENCHMARK(BM_AppModelConstruction)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Constructed first so that a Qt application object exists while the benchmarks run; it keeps
    // a reference to argc, which main's parameter outlives.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
