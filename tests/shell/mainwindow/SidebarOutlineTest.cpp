/*
 * Checks how the sidebar's outline is computed from the current page, the interface preferences, a
 * comma-separated string of folded group ids and a predicate that says which pages exist. The
 * result holds groups of rows and one flat navigation order, in which the arrow keys look up their
 * neighbours. Folding, hiding and favourites change both, so the tests vary these inputs and read
 * back the groups, the order or both. No widget is created here.
 */
#include "TALVORN/shell/mainwindow/SidebarOutline.h"

#include "TALVORN/shell/mainwindow/InterfacePreferences.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using D = TalvornDestination;

// Lets each page exist, so that a row absent from an outline is absent because of folding or
// hiding.
bool everyPage(D) {
    return true;
}

QStringList headingIds(const SidebarOutline& outline) {
    QStringList ids;
    for (const SidebarOutline::Group& group : outline.groups)
        ids << group.id;
    return ids;
}

// The pointer leads into the outline passed in. With a temporary from outlineOf() it is valid
// until the end of that full expression, so a result that is read later needs a named outline. A
// null result means the group has no heading at all, which differs from a folded group without
// rows.
const SidebarOutline::Group* group(const SidebarOutline& outline, const QString& id) {
    for (const SidebarOutline::Group& g : outline.groups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

// Without a third argument the built-in folded set applies; tests that need all sections open pass
// QString().
SidebarOutline outlineOf(D current, const InterfacePreferences& preferences,
                         const QString& collapsed = QString(SidebarOutline::defaultCollapsedGroups)) {
    return SidebarOutline::make(current, preferences, collapsed, everyPage);
}

TEST(SidebarOutlineTest, WithNothingStoredAutomationAndDeskAreFolded) {
    const SidebarOutline outline = outlineOf(D::home, {});
    EXPECT_EQ(headingIds(outline), (QStringList{"power", "work", "desk", "mac", "files", "automation"}));
    for (const SidebarOutline::Group& g : outline.groups) {
        const bool folded = g.id == QLatin1String("desk") || g.id == QLatin1String("automation");
        EXPECT_EQ(g.folded, folded) << g.id.toStdString();
        EXPECT_EQ(g.rows.isEmpty(), folded) << g.id.toStdString();
    }
    // Home, then 3 Power, 9 Work, 7 Mac and 4 Files pages make 24. Desk and Automation add
    // nothing, being folded and not holding the current page.
    EXPECT_EQ(outline.navigationOrder.size(), 1 + 3 + 9 + 7 + 4);
    EXPECT_EQ(outline.navigationOrder.front(), D::home);
}

TEST(SidebarOutlineTest, FoldingRewritesTheStoredSetSortedAndKeepsUnknownGroups) {
    // The empty piece between the two commas is dropped instead of becoming a group with an empty
    // id.
    EXPECT_EQ(SidebarOutline::foldedGroups(QStringLiteral("work,,mac")), (QSet<QString>{"work", "mac"}));
    EXPECT_EQ(SidebarOutline::toggled(QStringLiteral("work,,mac"), QStringLiteral("mac")),
              QStringLiteral("work"));
    // The new id is not simply appended: "files" is added to "work" and the result is sorted, so
    // one set of groups has one stored spelling.
    EXPECT_EQ(SidebarOutline::toggled(QStringLiteral("work"), QStringLiteral("files")),
              QStringLiteral("files,work"));
    EXPECT_EQ(SidebarOutline::toggled(QStringLiteral("gone,work"), QStringLiteral("work")),
              QStringLiteral("gone"));
    EXPECT_EQ(SidebarOutline::toggled(QString(), QStringLiteral("power")), QStringLiteral("power"));
    // No trimming: " mac" is not "mac".
    EXPECT_EQ(SidebarOutline::foldedGroups(QStringLiteral("work, mac")), (QSet<QString>{"work", " mac"}));
}

TEST(SidebarOutlineTest, AFoldedGroupKeepsOnlyTheCurrentPage) {
    const SidebarOutline onClipboard = outlineOf(D::clipboard, {}, QStringLiteral("work"));
    // The current page stays visible inside its folded group, so the highlight has a row to sit
    // on.
    EXPECT_EQ(group(onClipboard, "work")->rows, QList<D>{D::clipboard});
    const SidebarOutline elsewhere = outlineOf(D::battery, {}, QStringLiteral("work"));
    EXPECT_TRUE(group(elsewhere, "work")->rows.isEmpty());
    EXPECT_TRUE(group(elsewhere, "work")->folded);
}

TEST(SidebarOutlineTest, FavoritesShowUnlessEmptyOrAllHidden) {
    InterfacePreferences preferences;
    // Favourites that were never set and a list that is set but empty give the same result: no
    // heading.
    EXPECT_EQ(group(outlineOf(D::home, preferences), "favorites"), nullptr);
    preferences.favoriteDestinations = QList<D>{};
    EXPECT_EQ(group(outlineOf(D::home, preferences), "favorites"), nullptr);
    preferences.favoriteDestinations = QList<D>{D::notes};
    preferences.hiddenDestinations = {D::notes};
    const SidebarOutline hidden = outlineOf(D::home, preferences, QString());
    EXPECT_EQ(group(hidden, "favorites"), nullptr);
    // A favourite that is hidden shows in its section neither.
    EXPECT_FALSE(group(hidden, "desk")->rows.contains(D::notes));

    preferences.hiddenDestinations.clear();
    preferences.favoriteDestinations = QList<D>{D::notes, D::battery};
    const SidebarOutline shown = outlineOf(D::home, preferences, QString());
    EXPECT_EQ(headingIds(shown).front(), QStringLiteral("favorites"));
    EXPECT_EQ(group(shown, "favorites")->title, QStringLiteral("Favorites"));
    // Favourites keep their stored order, not the order of the sections: notes comes before
    // battery although Power precedes Desk.
    EXPECT_EQ(group(shown, "favorites")->rows, (QList<D>{D::notes, D::battery}));
}

TEST(SidebarOutlineTest, AFoldedFavoriteGroupStillShowsTheCurrentFavoriteTwice) {
    InterfacePreferences preferences;
    preferences.favoriteDestinations = QList<D>{D::battery, D::notes};
    const SidebarOutline outline = outlineOf(D::battery, preferences, QStringLiteral("favorites"));
    EXPECT_EQ(group(outline, "favorites")->rows, QList<D>{D::battery});
    // The flat order may repeat a page: battery is listed once under Favorites and once in its
    // open Power section.
    EXPECT_EQ(outline.navigationOrder.count(D::battery), 2);
    // Folding its section too leaves the one row under Favorites.
    const SidebarOutline both = outlineOf(D::battery, preferences, QStringLiteral("favorites,power"));
    // Favorites and Power are both folded here, and each keeps battery as the current page, so the
    // count stays 2.
    EXPECT_EQ(both.navigationOrder.count(D::battery), 2);
    const SidebarOutline sectionOnly = outlineOf(D::battery, preferences, QStringLiteral("favorites,power"));
    EXPECT_EQ(group(sectionOnly, "power")->rows, QList<D>{D::battery});
}

TEST(SidebarOutlineTest, ASectionWithEveryPageHiddenOrMissingHasNoHeading) {
    InterfacePreferences preferences;
    preferences.hiddenDestinations = {D::shelf, D::fileTools, D::storage, D::apps};
    EXPECT_EQ(group(outlineOf(D::home, preferences), "files"), nullptr);
    // Pages that do not exist are left out the same way.
    const SidebarOutline onlyBattery =
        SidebarOutline::make(D::home, {}, QString(), [](D page) { return page == D::battery; });
    EXPECT_EQ(headingIds(onlyBattery), QStringList{"power"});
    // The predicate answers false for home as well, yet home still leads the order; it does not
    // depend on the predicate.
    EXPECT_EQ(onlyBattery.navigationOrder, (QList<D>{D::home, D::battery}));
}

TEST(SidebarOutlineTest, ArrowsMoveFromTheFirstOccurrenceWithoutWrapping) {
    InterfacePreferences preferences;
    preferences.favoriteDestinations = QList<D>{D::battery, D::notes};
    const SidebarOutline outline = outlineOf(D::battery, preferences, QString());
    // The second argument is the direction, true for down. At either end the answer is nullopt
    // instead of the page at the other end.
    EXPECT_EQ(outline.neighbour(D::home, false), std::nullopt);
    EXPECT_EQ(outline.neighbour(D::home, true), D::battery);
    // Battery is listed under Favorites first, so down leads to the next favourite.
    EXPECT_EQ(outline.neighbour(D::battery, true), D::notes);
    // After the last favourite comes the first page of the first section.
    EXPECT_EQ(outline.neighbour(D::notes, true), D::keepAwake);
    // With no group folded, the last page of Automation closes the list.
    EXPECT_EQ(outline.neighbour(D::aiUsage, true), std::nullopt);
    EXPECT_EQ(outline.neighbour(D::aiUsage, false), D::tasks);
    // A hidden current page is not listed: the arrows do nothing.
    preferences.hiddenDestinations = {D::text};
    EXPECT_EQ(outlineOf(D::text, preferences, QString()).neighbour(D::text, true), std::nullopt);
}

} // namespace
} // namespace talvorn
