/*
 * Covers the comma-separated identifier lists that record which guides are shown or hidden, and
 * the settings object that stores them. The free functions are checked on plain strings; the
 * settings tests then run a page through visits and toggles against in-memory defaults.
 */
#include "TALVORN/kit/GuideLists.h"

#include "TALVORN/kit/V3GuideSettings.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

using namespace talvorn;
using talvorn::platform::FakeDefaults;

TEST(GuideListsTest, StoredListsSplitAtCommasAndCompareExactly) {
    EXPECT_EQ(idList("battery,,windows"), QStringList({"battery", "windows"}));
    EXPECT_EQ(idList(""), QStringList());
    EXPECT_TRUE(idListContains("battery,,windows", "windows"));
    // Nothing is trimmed: the second entry here is " windows" with its space, which is a different
    // identifier.
    EXPECT_FALSE(idListContains("battery, windows", "windows"));
    EXPECT_FALSE(idListContains("Battery", "battery"));
}

// An identifier already present returns the text untouched, even if unsorted. Adding a new one
// rebuilds the list in sorted order and drops empty entries.
TEST(GuideListsTest, AddingKeepsAListThatHasTheIdentifier) {
    EXPECT_EQ(idListAdding("windows,battery", "battery"), "windows,battery");
    EXPECT_EQ(idListAdding("windows,battery", "system"), "battery,system,windows");
    EXPECT_EQ(idListAdding("", "home"), "home");
    EXPECT_EQ(idListAdding(",windows,,", "battery"), "battery,windows");
}

// True moves the page from the first list to the second, false moves it back. The source loses
// every duplicate, and a page in neither list is simply added to the target.
TEST(GuideListsTest, TogglingMovesThePageBetweenTheLists) {
    EXPECT_EQ(guideLists("windows", true, "battery,windows", ""), (GuideListsResult{"battery", "windows"}));
    EXPECT_EQ(guideLists("windows", false, "", "windows,windows"), (GuideListsResult{"windows", ""}));
    EXPECT_EQ(guideLists("notes", false, "windows", "battery"),
              (GuideListsResult{"notes,windows", "battery"}));
}

TEST(V3GuideSettingsTest, HiddenThenShownThenSeenDecide) {
    FakeDefaults defaults;
    V3GuideSettings settings(defaults);
    EXPECT_FALSE(settings.isGuideHidden("battery")); // first visit
    settings.markSeen("battery");
    EXPECT_TRUE(settings.isGuideHidden("battery"));
    EXPECT_EQ(defaults.string("talvorn.seenPages"), "battery");

    // Hide then Show on an unseen page leaves it in the shown list only; it stays open once seen.
    settings.toggleGuides("notes");
    EXPECT_TRUE(settings.isGuideHidden("notes"));
    settings.toggleGuides("notes");
    EXPECT_EQ(settings.hiddenGuides(), "");
    EXPECT_EQ(settings.shownGuides(), "notes");
    // Being seen would normally hide the guide, as it did for "battery", but the entry in the
    // shown list wins.
    settings.markSeen("notes");
    EXPECT_FALSE(settings.isGuideHidden("notes"));
}

TEST(V3GuideSettingsTest, AValueOfAnotherKindIsKeptBeforeItIsReplaced) {
    FakeDefaults defaults({{"talvorn.hiddenGuides", QVariantList{1, 2}}});
    V3GuideSettings settings(defaults);
    // A stored value that is not text reads as an empty list. It is only moved to the recovery key
    // when the toggle writes.
    EXPECT_EQ(settings.hiddenGuides(), "");
    settings.toggleGuides("battery");
    EXPECT_EQ(defaults.string("talvorn.hiddenGuides"), "battery");
    ASSERT_TRUE(defaults.value("talvorn.hiddenGuides.recovery"));
    EXPECT_EQ(defaults.value("talvorn.hiddenGuides.recovery")->toList().size(), 2);
}
