#pragma once

#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/shortcutspage/RegionShortcutRows.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/shell/shortcutspage/WindowShortcutRows.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QUuid>

namespace talvorn::testing {

// The application model on fakes with window management and the switcher on and trusted, optionally
// with custom regions stored before it starts. Its capture coordinator adds five capture rows.
class ShortcutPageTest : public AppModelTest {
protected:
    static constexpr quint64 command = ShortcutModifiers::command;
    static constexpr quint64 option = ShortcutModifiers::option;
    static constexpr quint64 control = ShortcutModifiers::control;
    static constexpr quint64 shift = ShortcutModifiers::shift;
    static constexpr quint64 chord = command | option | control;

    // The capture keys start unbound, so the window rows' counts stand alone; the capture tests bind
    // their own.
    ShortcutPageTest() {
        saveEnabled({QStringLiteral("WIN"), QStringLiteral("SWITCH")});
        defaults->setValue(CaptureShortcutMap::key, QByteArray("[]"));
    }

    void storeRegions(const QList<SavedWindowRegion>& regions) {
        WindowManagementPreferences preferences;
        preferences.regions = regions;
        ASSERT_TRUE(preferences.isValid());
        defaults->setValue(QString(LocalSettingsStore::windowBehaviorKey), preferences.toJsonData());
    }

    // The arrangements and the custom regions, as the page has them.
    static ShortcutManagerModel::Sources sourcesWithRegions(AppModel& model) {
        return ShortcutManagerModel::standardSources(model);
    }

    static SavedWindowRegion region(const QString& name,
                                    std::optional<KeyboardShortcut> keys = std::nullopt) {
        return {QUuid::createUuid(), name, std::move(keys), {0, 0, 0.5, 1}};
    }
};

} // namespace talvorn::testing
