#pragma once

#include "TALVORN/island/controller/IslandValues.h"

#include <QStringList>
#include <optional>
#include <set>

namespace talvorn {

// The notch options of the interface settings as the island reads them: the shell copies them out
// of its stored record, so the island knows nothing of the settings window. Absent means never saved.
struct IslandNotchOptions {
    enum class Presence { changes, whileActive, hover };
    enum class Screen { builtIn, menuBar, pointer };

    bool enabled = false;
    Presence presence = Presence::whileActive;
    bool onDisplaysWithoutNotch = false;
    std::optional<Screen> screen;
    std::optional<bool> activities;
    std::optional<bool> notices;
    std::optional<bool> replacesNotifications;
    std::optional<QStringList> hiddenActivities;
    std::optional<bool> notchHaptics;
    std::optional<bool> hapticFeedback;
    std::optional<bool> calendar;
    std::optional<bool> mirror;
    std::optional<QStringList> shortcuts;
    std::optional<bool> hidesInFullScreen;
    std::optional<bool> downloads;
    std::optional<bool> offersScreenshots;
    std::optional<bool> levels;
    std::optional<bool> replacesIndicator;
    std::optional<bool> focus;
    std::optional<bool> network;
    std::optional<bool> disks;
    std::optional<bool> trashesDiskImages;
    std::optional<bool> notifications;
    std::optional<bool> calls;
    std::optional<bool> hidesBanners;
    std::optional<bool> lockScreen;
    std::optional<bool> glass;
    std::optional<QStringList> tabOrder;
    std::optional<QStringList> hiddenTabs;
    std::optional<QStringList> dropTiles;
    std::optional<double> hoverDelay;

    friend bool operator==(const IslandNotchOptions&, const IslandNotchOptions&) = default;
};

// The user's notch options in the form the island uses, derived afresh on every change; decoding
// never fails: a stored name that names nothing is skipped and an absent option takes its default.
struct IslandBehavior {
    bool opensOnHover = false;
    bool showsActivities = true;
    bool showsNotices = true;
    std::set<IslandActivityKind> hiddenActivities;
    bool replacesNotifications = false;
    bool haptics = false;
    bool calendar = false;
    bool mirror = false;
    QStringList shortcuts;
    bool hidesInFullScreen = true;
    bool showsLevels = true;
    bool replacesIndicator = false;
    bool showsFocus = false;
    bool showsNetwork = false;
    bool showsDisks = true;
    bool trashesDiskImages = false;
    bool showsNotifications = false;
    bool showsCalls = false;
    bool hidesBanners = false;
    bool showsOnLockScreen = false;
    bool offersScreenshots = false;
    bool showsDownloads = false;
    QList<IslandTab> tabOrder{allIslandTabs.begin(), allIslandTabs.end()};
    std::set<IslandTab> hiddenTabs;
    bool glass = false;
    // Seconds the pointer rests before the island opens, 0 to 1.5.
    double hoverDelay = 0.18;

    static constexpr qsizetype mostShortcuts = 4;
    static constexpr double longestHoverDelay = 1.5;

    static IslandBehavior from(const IslandNotchOptions& options);
    // The open island's tabs, in order, without the hidden ones and the switched-off calendar and mirror.
    QList<IslandTab> visibleTabs() const;

    friend bool operator==(const IslandBehavior&, const IslandBehavior&) = default;
};

} // namespace talvorn
