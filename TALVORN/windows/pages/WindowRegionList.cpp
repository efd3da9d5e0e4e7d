/*
 * Holds the editing rules for custom regions as functions without state. Each change takes the
 * preferences by value and returns the altered copy, so the caller's own stay as they were until
 * it applies the result. Regions are matched by identifier, never by name.
 */
#include "TALVORN/windows/pages/WindowRegionList.h"

#include "TALVORN/shortcuts/TextLength.h"

namespace talvorn {

SavedWindowRegion WindowRegionList::newRegion() {
    SavedWindowRegion region;
    region.id = QUuid::createUuid();
    region.name = QStringLiteral("Custom Region");
    // Leaves equal margins on opposite sides: 0.15 + 0.7 ends at 0.85 across, and 0.1 + 0.8 at 0.9
    // down.
    region.region = NormalizedWindowRegion{0.15, 0.1, 0.7, 0.8};
    return region;
}

bool WindowRegionList::canSave(const SavedWindowRegion& region) {
    // Trimming serves only the test for a blank name; surrounding spaces still count towards the
    // 80.
    return !region.name.trimmed().isEmpty() && userPerceivedLength(region.name, 80) <= 80 &&
           region.region.isWithinUnitSquare() && (!region.shortcut || region.shortcut->isValid());
}

WindowManagementPreferences WindowRegionList::saveRegion(WindowManagementPreferences behavior,
                                                         const SavedWindowRegion& region) {
    auto same = std::find_if(behavior.regions.begin(), behavior.regions.end(),
                             [&region](const SavedWindowRegion& saved) { return saved.id == region.id; });
    if (same != behavior.regions.end())
        *same = region;
    else
        behavior.regions.append(region);
    // An existing selection is kept, so saving another region does not switch to it.
    if (!behavior.selectedRegionID)
        behavior.selectedRegionID = region.id;
    return behavior;
}

WindowManagementPreferences WindowRegionList::removeRegion(WindowManagementPreferences behavior, const QUuid& id) {
    behavior.regions.removeIf([&id](const SavedWindowRegion& region) { return region.id == id; });
    // With nothing selected the comparison is false, and a selection of another region stays.
    if (behavior.selectedRegionID == id)
        behavior.selectedRegionID.reset();
    return behavior;
}

// An empty `shortcut` clears the region's keys; an unknown `id` returns the preferences unchanged.
WindowManagementPreferences WindowRegionList::setRegionShortcut(WindowManagementPreferences behavior, const QUuid& id,
                                                                const std::optional<KeyboardShortcut>& shortcut) {
    for (SavedWindowRegion& region : behavior.regions) {
        if (region.id == id) {
            region.shortcut = shortcut;
            break;
        }
    }
    return behavior;
}

} // namespace talvorn
