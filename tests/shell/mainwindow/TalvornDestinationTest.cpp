/*
 * Checks that the tables describing pages, modules and sidebar sections agree with one another.
 * Pages map to names, modules and categories, modules map back to their page, and the sections put
 * the pages in sidebar order. The tests pin some entries by hand and then sweep the whole
 * catalogue, so an entry added to one table but not to the others fails here.
 */
#include "TALVORN/vocabulary/TalvornDestination.h"

#include "TALVORN/shell/mainwindow/DestinationSection.h"

#include <QSet>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using D = TalvornDestination;
using M = TalvornModule;

TEST(TalvornDestinationTest, TheCatalogueHoldsThirtyTwoPagesNamedByTheirCase) {
    // Asserted and not just expected, because front() and back() below need a catalogue that is
    // not empty.
    ASSERT_EQ(allDestinations().size(), 32u);
    EXPECT_EQ(allDestinations().front(), D::home);
    EXPECT_EQ(allDestinations().back(), D::aiUsage);
    for (D page : allDestinations())
        EXPECT_EQ(destinationFromName(destinationName(page)), page);
    EXPECT_EQ(destinationFromName(QStringLiteral("home")), D::home);
    EXPECT_EQ(destinationFromName(QStringLiteral("aiUsage")), D::aiUsage);
    // Titles are not identifiers.
    EXPECT_EQ(destinationFromName(QStringLiteral("Home")), std::nullopt);
    EXPECT_EQ(destinationFromName(QStringLiteral("AI Usage")), std::nullopt);
    EXPECT_TRUE(destinationModules(D::home).empty());
    EXPECT_EQ(destinationSymbol(D::home), QStringLiteral("house"));
    EXPECT_EQ(destinationCategory(D::home), std::nullopt);
}

TEST(TalvornDestinationTest, EveryModuleLeadsToTheOnePageThatHostsIt) {
    // Several modules may share a page, and a shared name proves nothing: the screenshots module
    // leads to the capture page although a screenshots page exists.
    const std::pair<M, D> cases[] = {
        {M::fans, D::system},      {M::switcher, D::windows},  {M::ocr, D::capture},
        {M::screenshots, D::capture},      {M::screenRecording, D::capture},
        {M::favorites, D::shelf},  {M::modelData, D::storage}, {M::uninstaller, D::apps},
        {M::rename, D::fileTools}, {M::battery, D::battery},   {M::tasks, D::tasks},
    };
    for (const auto& [module, page] : cases)
        EXPECT_EQ(destinationForModule(module), page) << moduleCode(module).toStdString();
    int hosted = 0;
    for (D page : allDestinations()) {
        for (M module : destinationModules(page)) {
            ++hosted;
            EXPECT_EQ(destinationForModule(module), page);
        }
    }
    // The sweep alone would still pass if a page lost a module from its list; the total catches
    // that.
    EXPECT_EQ(hosted, 29);
}

TEST(TalvornDestinationTest, TheSixSectionsListEveryPageButHomeOnce) {
    const QList<DestinationSection>& sections = destinationSections();
    // The same list object comes back on each call, so references to it may be kept.
    EXPECT_EQ(&sections, &destinationSections());
    QStringList ids;
    QList<D> pages;
    for (const DestinationSection& section : sections) {
        ids << section.id;
        pages << section.destinations;
        for (D page : section.destinations)
            EXPECT_EQ(destinationCategory(page), std::optional(section.category)) << section.id.toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"power", "work", "desk", "mac", "files", "automation"}));
    EXPECT_EQ(pages.size(), 31);
    // 32 pages less home make 31. The list and the set built from it having equal size means that
    // no page is in two sections.
    EXPECT_EQ(QSet<D>(pages.begin(), pages.end()).size(), 31);
    EXPECT_FALSE(pages.contains(D::home));
    EXPECT_EQ(sections[1].destinations, (QList<D>{D::windows, D::radial, D::launcher, D::clipboard,
                                                  D::cleanPaste, D::text, D::dictation, D::capture,
                                                  D::screenshots}));
    // The third section has the id "desk" but the category work, so a category cannot be derived
    // from a section's id.
    EXPECT_EQ(sections[2].category, DSCategory::work);
    EXPECT_EQ(sections[4].title, QStringLiteral("Files & Apps"));
}

TEST(TalvornDestinationTest, ModulesCarryTheirLabelInsideThePage) {
    EXPECT_EQ(moduleShortTitle(M::windows), QStringLiteral("Arrange"));
    EXPECT_EQ(moduleShortTitle(M::ocr), QStringLiteral("Text from Screen"));
    // Modules without a label of their own are named by their title.
    EXPECT_EQ(moduleShortTitle(M::battery), moduleTitle(M::battery));
    EXPECT_EQ(moduleShortTitle(M::audioDevices), moduleTitle(M::audioDevices));
    // A module with a label of its own reads as page title, separator and label; Clipboard below
    // gets its title alone, without a separator.
    EXPECT_EQ(moduleNavigationTitle(M::archives), QStringLiteral("File Tools › Archive"));
    EXPECT_EQ(moduleNavigationTitle(M::favorites), QStringLiteral("Shelf › Folders"));
    EXPECT_EQ(moduleNavigationTitle(M::clipboard), QStringLiteral("Clipboard"));
}

} // namespace
} // namespace talvorn
