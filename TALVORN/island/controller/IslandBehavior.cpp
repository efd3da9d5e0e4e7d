/*
 * Turns the saved notch options, where an absent value means never saved, into a complete set of
 * values the island can use without further checks. Defaults, limits and name lookups are settled
 * once in from(), and visibleTabs() then filters the finished tab order. Nothing is shared between
 * calls, so equal options give equal behaviors.
 */
#include "TALVORN/island/controller/IslandBehavior.h"

#include <algorithm>

namespace talvorn {

IslandBehavior IslandBehavior::from(const IslandNotchOptions& options) {
    IslandBehavior behavior;
    behavior.opensOnHover = options.presence == IslandNotchOptions::Presence::hover;
    // The default depends on the presence: with `changes` activities stay off unless they were
    // switched on explicitly, with the other two they are on.
    behavior.showsActivities =
        options.activities.value_or(options.presence != IslandNotchOptions::Presence::changes);
    behavior.showsNotices = options.notices.value_or(true);
    for (const QString& name : options.hiddenActivities.value_or(QStringList())) {
        if (const std::optional<IslandActivityKind> kind = islandActivityKindFromName(name))
            behavior.hiddenActivities.insert(*kind);
    }
    behavior.replacesNotifications = options.replacesNotifications.value_or(false);
    // The application-wide switch wins over the island's own when both were saved.
    behavior.haptics = options.hapticFeedback.value_or(options.notchHaptics.value_or(false));
    behavior.calendar = options.calendar.value_or(false);
    behavior.mirror = options.mirror.value_or(false);
    // Keeps the first four names; a fifth and later ones are dropped.
    behavior.shortcuts = options.shortcuts.value_or(QStringList()).mid(0, mostShortcuts);
    behavior.hidesInFullScreen = options.hidesInFullScreen.value_or(true);
    behavior.showsLevels = options.levels.value_or(true);
    behavior.replacesIndicator = options.replacesIndicator.value_or(false);
    behavior.showsFocus = options.focus.value_or(false);
    behavior.showsNetwork = options.network.value_or(false);
    behavior.showsDisks = options.disks.value_or(true);
    behavior.trashesDiskImages = options.trashesDiskImages.value_or(false);
    behavior.showsNotifications = options.notifications.value_or(false);
    // Hiding the call activity switches calls off as a whole. It has to follow the loop above,
    // which fills hiddenActivities.
    behavior.showsCalls =
        options.calls.value_or(false) && !behavior.hiddenActivities.contains(IslandActivityKind::call);
    behavior.hidesBanners = options.hidesBanners.value_or(false);
    behavior.showsOnLockScreen = options.lockScreen.value_or(false);
    behavior.offersScreenshots = options.offersScreenshots.value_or(false);
    behavior.showsDownloads = options.downloads.value_or(false);

    behavior.tabOrder.clear();
    for (const QString& name : options.tabOrder.value_or(QStringList())) {
        if (const std::optional<IslandTab> tab = islandTabFromName(name))
            behavior.tabOrder.push_back(*tab);
    }
    // Tabs the saved order lacks go to the end, so each tab has a place. If only the calendar was
    // saved, it comes first and the rest follow in their usual order.
    for (IslandTab tab : allIslandTabs) {
        if (!behavior.tabOrder.contains(tab))
            behavior.tabOrder.push_back(tab);
    }
    for (const QString& name : options.hiddenTabs.value_or(QStringList())) {
        // The `now` tab cannot be hidden, as the controller falls back to it when the current tab
        // disappears.
        if (const std::optional<IslandTab> tab = islandTabFromName(name); tab && *tab != IslandTab::now)
            behavior.hiddenTabs.insert(*tab);
    }
    behavior.glass = options.glass.value_or(false);
    // A saved 3.0 becomes 1.5 and a negative delay becomes 0.
    behavior.hoverDelay = std::clamp(options.hoverDelay.value_or(0.18), 0.0, longestHoverDelay);
    return behavior;
}

QList<IslandTab> IslandBehavior::visibleTabs() const {
    QList<IslandTab> tabs;
    for (IslandTab tab : tabOrder) {
        if (hiddenTabs.contains(tab))
            continue;
        if ((tab == IslandTab::calendar && !calendar) || (tab == IslandTab::mirror && !mirror))
            continue;
        tabs.push_back(tab);
    }
    return tabs;
}

} // namespace talvorn
