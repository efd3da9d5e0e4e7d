#include "TALVORN/shell/model/IslandNotchPreferences.h"

#include "TALVORN/shell/mainwindow/InterfaceSettings.h"

namespace talvorn {

IslandLayoutSaving saveIslandLayout(InterfaceSettings& settings, const NotchLayoutDraft::Saved& layout) {
    const auto change = [&layout](InterfacePreferences& p) {
        p.notchTabOrder = layout.tabOrder;
        p.notchHiddenTabs = layout.hiddenTabs;
        p.notchCalendar = layout.calendar;
        p.notchMirror = layout.mirror;
        p.notchHiddenActivities = layout.hiddenActivities;
        p.notchCalls = layout.calls;
        p.notchDropTiles = layout.dropTiles;
    };
    // The settings' update answers false both for a change that changes nothing and for one that
    // breaks their rules; the editor must tell them apart, so the copy is checked first.
    InterfacePreferences changed = settings.preferences();
    change(changed);
    if (changed == settings.preferences())
        return {IslandLayoutSaving::Outcome::unchanged, {}};
    if (!changed.isValid())
        return {IslandLayoutSaving::Outcome::refused,
                QStringLiteral("This layout couldn't be saved: the island settings would not be valid with it.")};
    const std::expected<bool, QString> stored = settings.update(change);
    if (!stored)
        return {IslandLayoutSaving::Outcome::refused, stored.error()};
    return {*stored ? IslandLayoutSaving::Outcome::saved : IslandLayoutSaving::Outcome::unchanged, {}};
}

} // namespace talvorn
