#pragma once

#include "TALVORN/app/model/LocalSettingsStore.h"
#include "TALVORN/app/shortcutspage/RegionShortcutRows.h"
#include "TALVORN/app/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/app/shortcutspage/WindowShortcutRows.h"
#include "tests/app/model/AppModelTestSupport.h"

#include <QUuid>

namespace talvorn::testing {

// The application model on fakes with window management and the switcher on and trusted, optionally
// with custom regions stored before it starts.
class ShortcutPageTest : public AppModelTest {
protected:
    static constexpr quint64 command = ShortcutModifiers::command;
    static constexpr quint64 option = ShortcutModifiers::option;
    static constexpr quint64 control = ShortcutModifiers::control;
    static constexpr quint64 shift = ShortcutModifiers::shift;
    static constexpr quint64 chord = command | option | control;

    ShortcutPageTest() { saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")}); }

    void storeRegions(const QList<SavedWindowRegion>& regions) {
        WindowManagementPreferences preferences;
        preferences.regions = regions;
        ASSERT_TRUE(preferences.isValid());
        defaults->setValue(QString(LocalSettingsStore::windowBehaviorKey), preferences.toJsonData());
    }

    // The arrangements and the custom regions. The model takes changed window preferences through its
    // import, which publishes, saves and registers them as its own operation for them will.
    ShortcutManagerModel::Sources sourcesWithRegions(AppModel& model) {
        ShortcutManagerModel::Sources sources;
        sources.push_back(std::make_unique<WindowShortcutRows>(model));
        sources.push_back(std::make_unique<RegionShortcutRows>(model, [this, &model](const auto& behavior) {
            ++behaviorUpdates;
            WindowConfiguration configuration;
            configuration.behavior = behavior;
            for (auto it = model.windowShortcuts().cbegin(); it != model.windowShortcuts().cend(); ++it)
                configuration.shortcuts.insert(rawValue(it.key()), it.value());
            ASSERT_TRUE(model.applyWindowConfiguration(configuration));
        }));
        return sources;
    }

    int behaviorUpdates = 0;

    static SavedWindowRegion region(const QString& name,
                                    std::optional<KeyboardShortcut> keys = std::nullopt) {
        return {QUuid::createUuid(), name, std::move(keys), {0, 0, 0.5, 1}};
    }
};

} // namespace talvorn::testing
