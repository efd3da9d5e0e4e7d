#pragma once

#include "TALVORN/island/controller/IslandBehavior.h"
#include "TALVORN/island/controller/IslandValues.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>
#include <set>

namespace talvorn {

// The island's layout while the editor changes it: its pages, the kinds of activity it may show and
// its drop tiles. Made from the saved options each time the editor opens, changed in memory only, and
// written back in one change on Done; nothing else ever reads it. Operations that would break a limit
// (a sixth tile, no tile at all, hiding Now, moving past an end) leave it as it is.
struct NotchLayoutDraft {
    // How the settings list the kinds, and the order hidden kinds are written in.
    static constexpr std::array<IslandActivityKind, islandActivityKindCount> settingsOrder{
        IslandActivityKind::nowPlaying, IslandActivityKind::awake,      IslandActivityKind::timer,
        IslandActivityKind::meeting,    IslandActivityKind::call,       IslandActivityKind::download,
        IslandActivityKind::recording,  IslandActivityKind::agent,      IslandActivityKind::microphone,
        IslandActivityKind::camera,     IslandActivityKind::sequence,   IslandActivityKind::profile,
        IslandActivityKind::dimming};
    static constexpr qsizetype mostDropTiles = 5;

    // The seven saved options the draft writes, in their stored form: only known names, lists always
    // present (an empty list is written as one), the calls option as the draft holds it.
    struct Saved {
        QStringList tabOrder;
        QStringList hiddenTabs;
        bool calendar = false;
        bool mirror = false;
        QStringList hiddenActivities;
        std::optional<bool> calls;
        QStringList dropTiles;
        friend bool operator==(const Saved&, const Saved&) = default;
    };

    QList<IslandTab> tabs;
    std::set<IslandTab> hiddenTabs;
    bool calendar = false;
    bool mirror = false;
    std::set<IslandActivityKind> hiddenActivities;
    std::optional<bool> calls;
    QList<NotchDropTile> dropTiles;

    static NotchLayoutDraft from(const IslandNotchOptions& options);

    bool showsTab(IslandTab tab) const;
    bool showsActivity(IslandActivityKind kind) const;
    void toggleTab(IslandTab tab);
    void toggleActivity(IslandActivityKind kind);
    void toggleDropTile(NotchDropTile tile);
    // `offset` is -1 (one place earlier) or +1 (one place later).
    void moveTab(IslandTab tab, int offset);
    void moveDropTile(NotchDropTile tile, int offset);
    Saved saved() const;

    friend bool operator==(const NotchLayoutDraft&, const NotchLayoutDraft&) = default;
};

} // namespace talvorn
