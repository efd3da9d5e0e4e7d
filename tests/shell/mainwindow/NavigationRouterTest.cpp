/*
 * Drives a fresh NavigationRouter in each test and checks where it ends up. The router holds a
 * destination, an optional module and an optional section, plus a requested sheet that navigation
 * leaves alone. showDestination and showSection settle all three place fields together and then
 * signal module, section and destination in that order, while setDestination and setModule write
 * one field and leave the others as they were. The last test checks the free functions that map
 * modules to pages and names to destinations.
 */
#include "TALVORN/shell/mainwindow/NavigationRouter.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using D = TalvornDestination;
using M = TalvornModule;
using S = PageSection;

struct Place {
    D destination;
    std::optional<M> module;
    std::optional<S> section;
};

// Compares the whole place, so a field that should have been cleared but kept its old value fails
// too.
void expectAt(const NavigationRouter& router, const Place& place) {
    EXPECT_EQ(router.destination(), place.destination);
    EXPECT_EQ(router.module(), place.module);
    EXPECT_EQ(router.section(), place.section);
}

TEST(NavigationRouterTest, ANewRouterShowsHomeWithNothingElse) {
    NavigationRouter router;
    expectAt(router, {D::home, std::nullopt, std::nullopt});
    EXPECT_EQ(router.requestedSheet(), std::nullopt);
}

TEST(NavigationRouterTest, ShowDestinationPicksModuleAndSection) {
    struct Case {
        D destination;
        std::optional<M> given;
        Place expected;
    };
    const Case cases[] = {
        {D::home, std::nullopt, {D::home, std::nullopt, std::nullopt}},
        {D::system, std::nullopt, {D::system, M::statistics, S::systemOverview}},
        {D::system, M::fans, {D::system, M::fans, S::systemFans}},
        {D::windows, std::nullopt, {D::windows, M::windows, std::nullopt}},
        // The page does not host the module: it is kept, and the section falls back to the first.
        {D::battery, M::awake, {D::battery, M::awake, S::batteryStatus}},
        {D::keepAwake, std::nullopt, {D::keepAwake, M::awake, S::awakeSessions}},
        {D::fileTools, M::archives, {D::fileTools, M::archives, std::nullopt}},
        {D::todo, std::nullopt, {D::todo, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(destinationName(c.destination).toStdString());
        NavigationRouter router;
        router.showSection(S::systemAlerts); // start away from home so every field must change
        // The section is chosen afresh, not carried over: from systemAlerts, showing system
        // without a module must land on systemOverview, although systemAlerts belongs to the same
        // page and module.
        router.showDestination(c.destination, c.given);
        expectAt(router, c.expected);
    }
}

TEST(NavigationRouterTest, ShowSectionGoesToThePageOfItsModule) {
    const std::pair<S, Place> cases[] = {
        {S::systemFans, {D::system, M::fans, S::systemFans}},
        {S::systemAlerts, {D::system, M::statistics, S::systemAlerts}},
        {S::awakeRules, {D::keepAwake, M::awake, S::awakeRules}},
        {S::batteryHistory, {D::battery, M::battery, S::batteryHistory}},
    };
    for (const auto& [section, expected] : cases) {
        SCOPED_TRACE(pageSectionName(section).toStdString());
        NavigationRouter router;
        router.showSection(section);
        expectAt(router, expected);
    }
}

TEST(NavigationRouterTest, OperationsAnnounceModuleSectionPageInOrderEvenWhenUnchanged) {
    NavigationRouter router;
    // Set before the listeners are connected, so this write is not recorded. A "sheet" entry in
    // the list could then come only from the navigation calls below.
    router.setRequestedSheet(QStringLiteral("rename"));
    QStringList announced;
    QObject::connect(&router, &NavigationRouter::moduleChanged, [&] { announced << "module"; });
    QObject::connect(&router, &NavigationRouter::sectionChanged, [&] { announced << "section"; });
    QObject::connect(&router, &NavigationRouter::requestedSheetChanged, [&] { announced << "sheet"; });
    QObject::connect(&router, &NavigationRouter::destinationChanged, [&] {
        announced << "destination";
        // A listener to the page already sees the page's module and section.
        EXPECT_EQ(router.module(), pageSectionModule(*router.section()));
    });

    router.showSection(S::systemFans);
    // Nothing changes here, yet the three signals must fire again, which gives six entries rather
    // than three.
    router.showDestination(D::system, M::fans); // same place again
    EXPECT_EQ(announced,
              (QStringList{"module", "section", "destination", "module", "section", "destination"}));
    EXPECT_EQ(router.requestedSheet(), QStringLiteral("rename"));
}

TEST(NavigationRouterTest, DirectWritesChangeOnlyTheirField) {
    NavigationRouter router;
    router.showSection(S::batteryAlerts);
    int moduleAnnouncements = 0;
    QObject::connect(&router, &NavigationRouter::moduleChanged, [&] { ++moduleAnnouncements; });
    router.setDestination(D::clipboard);
    expectAt(router, {D::clipboard, M::battery, S::batteryAlerts});
    router.setModule(std::nullopt);
    // One announcement after two writes: setDestination added none, even though the battery module
    // stayed behind on the clipboard page.
    EXPECT_EQ(moduleAnnouncements, 1);
    expectAt(router, {D::clipboard, std::nullopt, S::batteryAlerts});
}

TEST(NavigationRouterTest, ModulePagesFollowDeclarationOrderAndNamesRoundTrip) {
    EXPECT_EQ(destinationForModule(M::fans), D::system);
    EXPECT_EQ(destinationForModule(M::switcher), D::windows);
    EXPECT_EQ(destinationForModule(M::archives), D::fileTools);
    // The count includes home and must be updated whenever a destination is added or removed.
    EXPECT_EQ(allDestinations().size(), 32u);
    for (D destination : allDestinations()) {
        EXPECT_EQ(destinationFromName(destinationName(destination)), destination);
        // A page without modules skips this loop and is checked only for its name.
        for (M module : destinationModules(destination)) {
            // Every hosted module's page is the first that hosts it; no module is hosted twice.
            EXPECT_EQ(destinationForModule(module), destination);
        }
    }
    // Lookup is by exact name, not by the title in the page header: "Home" is that title, and it
    // must find nothing, as must a null string.
    EXPECT_EQ(destinationFromName(QStringLiteral("Home")), std::nullopt);
    EXPECT_EQ(destinationFromName(QString()), std::nullopt);
}

} // namespace
} // namespace talvorn
