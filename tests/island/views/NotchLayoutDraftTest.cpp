/*
 * Checks the editable draft of the notch's layout: built from saved options, changed by toggles
 * and moves, and turned back into lists of names by saved(). Order and visibility are kept apart,
 * so a hidden tab keeps its place in the list. Drafts compare by value, which lets a test prove
 * that a refused change left the draft untouched.
 */
#include "TALVORN/island/views/NotchLayoutDraft.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Tab = IslandTab;
using K = IslandActivityKind;
using T = NotchDropTile;

NotchLayoutDraft draftOf(const IslandNotchOptions& options = {}) { return NotchLayoutDraft::from(options); }

TEST(NotchLayoutDraftTest, ADraftOfNothingSavedHoldsTheDefaultsAndWritesEveryFieldExplicitly) {
    const NotchLayoutDraft draft = draftOf();
    // Calendar and mirror hold a place in the order although their options are off, which is why
    // showsTab is still false for calendar below.
    EXPECT_EQ(draft.tabs, (QList<Tab>{Tab::now, Tab::shelf, Tab::clipboard, Tab::calendar, Tab::mirror}));
    EXPECT_TRUE(draft.hiddenTabs.empty());
    EXPECT_FALSE(draft.calendar || draft.mirror);
    EXPECT_TRUE(draft.hiddenActivities.empty());
    EXPECT_EQ(draft.calls, std::nullopt);
    EXPECT_EQ(draft.dropTiles, (QList<T>{T::shelf, T::copy, T::fitting}));
    EXPECT_FALSE(draft.showsActivity(K::call)) << "calls never set show none";
    EXPECT_FALSE(draft.showsTab(Tab::calendar));

    const NotchLayoutDraft::Saved saved = draft.saved();
    EXPECT_EQ(saved.tabOrder, (QStringList{"now", "shelf", "clipboard", "calendar", "mirror"}));
    EXPECT_EQ(saved.hiddenTabs, QStringList{});
    EXPECT_EQ(saved.hiddenActivities, QStringList{});
    // Unset calls survive the round trip as unset, distinct from a saved false.
    EXPECT_EQ(saved.calls, std::nullopt);
    EXPECT_EQ(saved.dropTiles, (QStringList{"shelf", "copy", "fitting"}));
}

TEST(NotchLayoutDraftTest, SavedListsAreReadWithTheIslandsRulesAndWrittenWithKnownNamesInFixedOrders) {
    IslandNotchOptions options;
    options.tabOrder = QStringList{"mirror", "teleport", "shelf"};
    options.hiddenTabs = QStringList{"now", "mirror", "shelf"};
    options.hiddenActivities = QStringList{"call", "teleport", "nowPlaying"};
    options.dropTiles = QStringList{"zip", "zip", "teleport", "mail"};
    options.calls = false;
    const NotchLayoutDraft draft = draftOf(options);
    // Unknown names are dropped, the saved tabs come first in their saved order, and the missing
    // ones follow in default order.
    EXPECT_EQ(draft.tabs, (QList<Tab>{Tab::mirror, Tab::shelf, Tab::now, Tab::clipboard, Tab::calendar}));
    EXPECT_EQ(draft.hiddenTabs, (std::set<Tab>{Tab::shelf, Tab::mirror})) << "Now is never hidden";
    EXPECT_EQ(draft.dropTiles, (QList<T>{T::zip, T::mail}));
    const NotchLayoutDraft::Saved saved = draft.saved();
    // Hidden names come out in a fixed order, whatever order they were read in: mirror then shelf
    // becomes shelf then mirror. Drop tiles instead keep the saved order, lose repeats and unknown
    // names, and are not topped up with defaults.
    EXPECT_EQ(saved.hiddenTabs, (QStringList{"shelf", "mirror"}));
    EXPECT_EQ(saved.hiddenActivities, (QStringList{"nowPlaying", "call"}));
    EXPECT_EQ(saved.dropTiles, (QStringList{"zip", "mail"}));
    EXPECT_EQ(saved.calls, false);
}

TEST(NotchLayoutDraftTest, TogglesTurnWhatIsShownOffAndWhatIsNotShownOn) {
    NotchLayoutDraft draft = draftOf();
    draft.toggleTab(Tab::now);
    EXPECT_EQ(draft, draftOf()) << "Now never changes";
    // Today: the option first, then hidden with the option kept, then shown again.
    draft.toggleTab(Tab::calendar);
    EXPECT_TRUE(draft.calendar);
    EXPECT_TRUE(draft.showsTab(Tab::calendar));
    draft.toggleTab(Tab::calendar);
    EXPECT_TRUE(draft.calendar);
    EXPECT_FALSE(draft.showsTab(Tab::calendar));
    draft.toggleTab(Tab::calendar);
    EXPECT_TRUE(draft.showsTab(Tab::calendar));
    draft.toggleTab(Tab::shelf);
    EXPECT_FALSE(draft.showsTab(Tab::shelf));

    // Starting from unset, three toggles give true, false, true. Unlike calendar, whose option
    // stays on while hidden, the calls option and the hidden set change together.
    const std::pair<std::optional<bool>, bool> calls[] = {{true, true}, {false, false}, {true, true}};
    for (const auto& [option, shown] : calls) {
        draft.toggleActivity(K::call);
        EXPECT_EQ(draft.calls, option);
        EXPECT_EQ(draft.showsActivity(K::call), shown);
        EXPECT_EQ(draft.hiddenActivities.contains(K::call), !shown);
    }
    draft.toggleActivity(K::timer);
    EXPECT_FALSE(draft.showsActivity(K::timer));
    draft.toggleActivity(K::timer);
    EXPECT_TRUE(draft.showsActivity(K::timer));
}

TEST(NotchLayoutDraftTest, DropTilesStayBetweenOneAndFiveAndMovesStopAtTheEnds) {
    NotchLayoutDraft draft = draftOf();
    // Three default tiles plus these two reach the limit of five.
    draft.toggleDropTile(T::zip);
    draft.toggleDropTile(T::kdeConnect);
    EXPECT_EQ(draft.dropTiles.size(), 5);
    const NotchLayoutDraft five = draft;
    draft.toggleDropTile(T::mail);
    EXPECT_EQ(draft, five) << "no sixth tile";
    // Removes four of the five, leaving zip, whose own toggle is then refused.
    for (T tile : {T::shelf, T::kdeConnect, T::copy, T::fitting})
        draft.toggleDropTile(tile);
    EXPECT_EQ(draft.dropTiles, QList<T>{T::zip});
    draft.toggleDropTile(T::zip);
    EXPECT_EQ(draft.dropTiles, QList<T>{T::zip}) << "the last tile stays";

    draft = draftOf();
    // Moves that cannot happen leave the draft equal to the default: shelf is already first,
    // fitting already last, and mail is not in the list.
    draft.moveDropTile(T::shelf, -1);
    draft.moveDropTile(T::fitting, +1);
    draft.moveDropTile(T::mail, -1);
    EXPECT_EQ(draft, draftOf());
    draft.moveTab(Tab::now, +1);
    EXPECT_EQ(draft.tabs.mid(0, 2), (QList<Tab>{Tab::shelf, Tab::now}));
    draft.moveDropTile(T::copy, -1);
    EXPECT_EQ(draft.saved().dropTiles, (QStringList{"copy", "shelf", "fitting"}));
}

} // namespace
} // namespace talvorn
