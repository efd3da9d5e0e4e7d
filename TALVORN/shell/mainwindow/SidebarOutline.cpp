/*
 * Computes what the sidebar lists as a plain value, without touching any widget. make() splits the
 * stored fold text, filters the favourites and each section down to the pages that may be listed,
 * and flattens the resulting rows into navigationOrder, which neighbour() walks. toggled()
 * produces the fold text that a later make() reads back.
 */
#include "TALVORN/shell/mainwindow/SidebarOutline.h"

#include "TALVORN/shell/mainwindow/DestinationSection.h"
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

#include <algorithm>

namespace talvorn {

namespace {

// The visible rows of a group: its pages while open, only the current page while folded.
QList<TalvornDestination> visibleRows(const QList<TalvornDestination>& pages, bool folded,
                                      TalvornDestination current) {
    if (!folded)
        return pages;
    QList<TalvornDestination> rows;
    // With pages a, b, c and b current, the result is just b; with the current page elsewhere it
    // is empty.
    for (TalvornDestination page : pages) {
        if (page == current)
            rows.append(page);
    }
    return rows;
}

} // namespace

// `current` affects the groups only through folded ones. While every group is open, two calls that
// differ only in `current` give equal groups, which lets the sidebar keep its widgets.
SidebarOutline SidebarOutline::make(TalvornDestination current, const InterfacePreferences& preferences,
                                    const QString& collapsedGroups,
                                    const std::function<bool(TalvornDestination)>& pageExists) {
    const QSet<QString> folded = foldedGroups(collapsedGroups);
    const auto listed = [&](TalvornDestination page) {
        return pageExists(page) && !preferences.hiddenDestinations.contains(page);
    };

    SidebarOutline outline;
    // Home does not go through `listed`, so it heads the order even if the preferences hide it.
    outline.navigationOrder.append(TalvornDestination::home);

    QList<TalvornDestination> favorites;
    for (TalvornDestination page : preferences.favoriteDestinations.value_or(QList<TalvornDestination>{})) {
        if (listed(page))
            favorites.append(page);
    }
    if (!favorites.isEmpty()) {
        const QString id(favoritesGroup);
        const bool isFolded = folded.contains(id);
        outline.groups.append({id, QStringLiteral("Favorites"), std::nullopt, isFolded,
                               visibleRows(favorites, isFolded, current)});
    }
    for (const DestinationSection& section : destinationSections()) {
        QList<TalvornDestination> pages;
        for (TalvornDestination page : section.destinations) {
            if (listed(page))
                pages.append(page);
        }
        // The test looks at the pages before folding. A folded group without a visible row
        // therefore keeps its heading, which is what the user clicks to open it again.
        if (pages.isEmpty())
            continue;
        const bool isFolded = folded.contains(section.id);
        outline.groups.append(
            {section.id, section.title, section.category, isFolded, visibleRows(pages, isFolded, current)});
    }
    for (const Group& group : std::as_const(outline.groups))
        outline.navigationOrder.append(group.rows);
    return outline;
}

QSet<QString> SidebarOutline::foldedGroups(const QString& collapsedGroups) {
    const QStringList pieces = collapsedGroups.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(pieces.begin(), pieces.end());
}

// From "automation,desk", toggling "desk" gives "automation", and toggling it again restores
// "automation,desk".
QString SidebarOutline::toggled(const QString& collapsedGroups, const QString& group) {
    QSet<QString> folded = foldedGroups(collapsedGroups);
    if (!folded.remove(group))
        folded.insert(group);
    QStringList sorted(folded.begin(), folded.end());
    // A QSet has no dependable order; sorting makes equal sets give equal text.
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

std::optional<TalvornDestination> SidebarOutline::neighbour(TalvornDestination current, bool down) const {
    const qsizetype position = navigationOrder.indexOf(current);
    if (position < 0)
        return std::nullopt;
    const qsizetype next = down ? position + 1 : position - 1;
    // The ends do not wrap: in a list of four, up from 0 gives -1 and down from 3 gives 4, and
    // both return none.
    if (next < 0 || next >= navigationOrder.size())
        return std::nullopt;
    return navigationOrder[next];
}

} // namespace talvorn
