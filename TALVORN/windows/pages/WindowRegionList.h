#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include <QUuid>
#include <optional>

namespace talvorn {

// The changes the regions page makes to a copy of the preferences; the model then validates and
// applies the copy.
struct WindowRegionList final {
    WindowRegionList() = delete;

    // Fresh identifier, "Custom Region", no shortcut, 15 % / 10 % / 70 % / 80 %.
    static SavedWindowRegion newRegion();
    // Whether the editor may save: a name that is not blank and has at most 80 characters as typed, a
    // rectangle inside the unit square, and no shortcut or a usable one.
    static bool canSave(const SavedWindowRegion& region);

    // Replaces the region with the same identifier in place or appends it; selects it when nothing is
    // selected.
    static WindowManagementPreferences saveRegion(WindowManagementPreferences behavior, const SavedWindowRegion& region);
    // Removes it and clears the selection that named it.
    static WindowManagementPreferences removeRegion(WindowManagementPreferences behavior, const QUuid& id);
    static WindowManagementPreferences setRegionShortcut(WindowManagementPreferences behavior, const QUuid& id,
                                                         const std::optional<KeyboardShortcut>& shortcut);
};

} // namespace talvorn
