#pragma once

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QLatin1StringView>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

struct InterfacePreferences;

// What the sidebar lists, derived afresh from the current page, the favourite and hidden pages, the
// folded groups and the pages that exist: home first, then the favourites, then the six sections. Pure
// value; the sidebar widget only draws it.
struct SidebarOutline {
    static constexpr QLatin1StringView collapsedGroupsKey{"sidebar.collapsedGroups"};
    static constexpr QLatin1StringView defaultCollapsedGroups{"automation,desk"};
    static constexpr QLatin1StringView favoritesGroup{"favorites"};

    struct Group {
        QString id;
        QString title;
        // None for the favourites.
        std::optional<DSCategory> category;
        bool folded = false;
        // The rows shown under the heading: all visible pages while open, only the current page while
        // folded.
        QList<TalvornDestination> rows;

        friend bool operator==(const Group&, const Group&) = default;
    };

    // The headings shown, in order; a group with nothing to list has no heading.
    QList<Group> groups;
    // The order the arrow keys move through: home, then every row under the headings. A favourite shows
    // twice when both its rows are visible.
    QList<TalvornDestination> navigationOrder;

    // `pageExists`: a page that does not exist is never listed, whatever the choices say.
    static SidebarOutline make(TalvornDestination current, const InterfacePreferences& preferences,
                               const QString& collapsedGroups,
                               const std::function<bool(TalvornDestination)>& pageExists);

    // The folded identifiers: the stored text split at commas, empty pieces dropped, nothing trimmed.
    static QSet<QString> foldedGroups(const QString& collapsedGroups);
    // The stored text after a heading click on `group`: folded and unfolded, then sorted and joined. An
    // identifier of a group that no longer exists stays.
    static QString toggled(const QString& collapsedGroups, const QString& group);

    // The page the arrow key leads to from `current`, or none: at either end, and when the current page
    // is not listed (it is hidden).
    std::optional<TalvornDestination> neighbour(TalvornDestination current, bool down) const;
};

} // namespace talvorn
