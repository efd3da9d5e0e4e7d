#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/controller/NotchDropTiles.h"
#include "TALVORN/island/views/NotchLayoutDraft.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "shared/BatterySnapshot.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class IslandCalendar;

// What became of a layout written back: stored, nothing to store, or refused with the sentence that
// says why (the editor then stays open with it).
struct IslandLayoutSaving {
    enum class Outcome { saved, unchanged, refused };
    Outcome outcome = Outcome::unchanged;
    QString reason;
};

// What a tab's page may do to the island: close it (before it brings something else forward) or show
// another of its tabs; and the island's own calendar feed, which the Today page shows.
struct IslandTabActions {
    std::function<void()> close = {};
    std::function<void(IslandTab)> setTab = {};
    // Null where the island has none; lives as long as the island's controller.
    IslandCalendar* calendar = nullptr;
};

// What the island's views need of the application beyond the controller; an empty function does
// nothing (or reads nothing).
struct IslandViewServices {
    // What this machine has for the drop tiles; none: every tile.
    std::function<NotchDropTileHost()> dropTileHost = {};
    // The saved notch options, read when the layout editor opens.
    std::function<IslandNotchOptions()> notchOptions = {};
    // Writes the layout's seven options back in one change.
    std::function<IslandLayoutSaving(const NotchLayoutDraft::Saved&)> saveLayout = {};
    // Brings the main window forward at a page.
    std::function<void(TalvornDestination)> openMainWindow = {};
    // The page of a tab, made anew each time it is shown, acting on the island through `actions`; none
    // while the tab has no page yet (Shelf waits for the shelf's island page, Mirror for the camera).
    std::function<QWidget*(IslandTab, const IslandTabActions& actions)> tabContent = {};
    // The battery's latest reading.
    std::function<std::optional<BatterySnapshot>()> battery = {};
    // How loud the playing music is now, 0 to 1; none when that is not known.
    std::function<std::optional<float>()> musicLoudness = {};
    // Whether the music bars are on screen: the sound server measures the music only while they are.
    std::function<void(bool shown)> meterMusic = {};
};

} // namespace talvorn
