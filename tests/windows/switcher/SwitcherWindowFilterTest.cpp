/*
 * Checks the functions that turn a list of windows into what the switcher shows: filtering and
 * ordering, search, and index stepping. They take plain values and need no controller, so the
 * tests build windows by hand and compare the resulting titles in order. A filter call gets the
 * windows, the preferences, a context of frontmost process, target display and display list, and a
 * flag for the current-application shortcut. Most expectations depend on the recency and stacking
 * numbers given to make().
 */
#include "TALVORN/windows/switcher/SwitcherWindowFilter.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

// A recency of 0 stands for a window that was never focused, and a lower stacking number is nearer
// the front. The bounds lie on the first of twoDisplays, so a test about screens has to move the
// windows it wants elsewhere.
SwitcherWindow make(qint32 pid, const QString& app, const QString& title, quint64 recency, qint64 stacking) {
    SwitcherWindow w;
    w.id = QUuid::createUuid();
    w.processID = pid;
    w.appName = app;
    w.bundleID = QStringLiteral("org.example.") + app;
    w.title = title;
    w.recency = recency;
    w.stackingOrder = stacking;
    w.bounds = QRectF(100, 100, 400, 300);
    w.isOnScreen = true;
    return w;
}

QStringList titles(const QList<SwitcherWindow>& windows) {
    QStringList list;
    // displayTitle() gives the application name for a window without a title, which is why
    // "viewer" and "Editor" turn up among the expected titles.
    for (const SwitcherWindow& w : windows)
        list.append(w.displayTitle());
    return list;
}

// Applies the change to default options, so a test states just the option it is about and the rest
// of the preferences stay at their defaults.
SwitcherPreferences withOptions(const std::function<void(SwitcherOptions&)>& change) {
    SwitcherPreferences preferences;
    SwitcherOptions options;
    change(options);
    preferences.advanced = options;
    return preferences;
}

// Side by side: display 1 covers x from 0 to 1000 and display 2 from 1000 to 2000.
const QList<DisplayGeometry> twoDisplays{{1, QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 770)},
                                         {2, QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 800)}};

class SwitcherWindowFilterTest : public ::testing::Test {
protected:
    // Listed in neither recency nor stacking order, so a filter that left the input order alone
    // would fail. GoogleTest builds a new fixture for each test, so tests may change these entries
    // freely.
    QList<SwitcherWindow> windows{
        make(1, QStringLiteral("Editor"), QStringLiteral("notes.txt"), 50, 2),
        make(1, QStringLiteral("Editor"), QStringLiteral("todo.txt"), 0, 0),
        make(2, QStringLiteral("Browser"), QStringLiteral("News"), 90, 1),
        make(3, QStringLiteral("Terminal"), QStringLiteral("bash"), 0, 3),
    };
};

TEST_F(SwitcherWindowFilterTest, OrdersByRecencyThenStacking) {
    EXPECT_EQ(titles(filterSwitcherWindows(windows, {}, {}, false)),
              (QStringList{"News", "notes.txt", "todo.txt", "bash"}));
    const auto byStacking =
        withOptions([](SwitcherOptions& o) { o.order = SwitcherOrder::stacking; });
    // By stacking alone the order is 0, 1, 2, 3, and News loses the lead its recency of 90 gave
    // it.
    EXPECT_EQ(titles(filterSwitcherWindows(windows, byStacking, {}, false)),
              (QStringList{"todo.txt", "News", "notes.txt", "bash"}));
}

TEST_F(SwitcherWindowFilterTest, AlphabeticalComparesNumbersByValueAndFallsBackToTheAppName) {
    const auto alphabetical = withOptions([](SwitcherOptions& o) { o.order = SwitcherOrder::alphabetical; });
    QList<SwitcherWindow> list{make(5, QStringLiteral("Viewer"), QStringLiteral("Page 10"), 0, 0),
                               make(5, QStringLiteral("Viewer"), QStringLiteral("Page 2"), 0, 1),
                               make(6, QStringLiteral("viewer"), QString(), 0, 2),
                               make(7, QStringLiteral("Archive"), QStringLiteral("zzz"), 0, 3)};
    // "zzz" comes first because its application, Archive, is compared before the title. Within
    // Viewer, 2 sorts before 10, where a plain text comparison would put "Page 10" first; stacking
    // would do so too, so it cannot be what decides here.
    EXPECT_EQ(titles(filterSwitcherWindows(list, alphabetical, {}, false)),
              (QStringList{"zzz", "Page 2", "Page 10", "viewer"}));
}

TEST_F(SwitcherWindowFilterTest, MinimizedAtEndBeatsRecency) {
    windows[2].isMinimized = true; // the most recent one
    const auto atEnd = withOptions([](SwitcherOptions& o) { o.minimizedAtEnd = true; });
    EXPECT_EQ(titles(filterSwitcherWindows(windows, atEnd, {}, false)).last(), QStringLiteral("News"));
}

TEST_F(SwitcherWindowFilterTest, OneWindowPerApplicationKeepsTheMostRecentOrFrontmost) {
    const auto one = withOptions([](SwitcherOptions& o) { o.oneWindowPerApplication = true; });
    EXPECT_EQ(titles(filterSwitcherWindows(windows, one, {}, false)), (QStringList{"News", "notes.txt", "bash"}));
    windows[0].recency = 0; // both editor windows never focused: the frontmost one stays
    EXPECT_TRUE(titles(filterSwitcherWindows(windows, one, {}, false)).contains(QStringLiteral("todo.txt")));
}

TEST_F(SwitcherWindowFilterTest, PreferenceAndOptionFiltersDropTheirWindows) {
    // Each window gets a different trait, and each case below switches off one kind. A result of
    // exactly three also shows that the other traits did no harm.
    windows[0].isMinimized = true;
    windows[1].isHidden = true;
    windows[2].isFullScreen = true;
    windows[3].isDialog = true;
    struct Case {
        const char* name;
        SwitcherPreferences preferences;
        QString dropped;
    };
    SwitcherPreferences noMinimized;
    noMinimized.includeMinimized = false;
    SwitcherPreferences noHidden;
    noHidden.includeHidden = false;
    SwitcherPreferences excluded;
    excluded.excludedBundleIDs = {QStringLiteral("org.example.Terminal")};
    const QList<Case> cases{
        {"minimized", noMinimized, "notes.txt"},
        {"hidden", noHidden, "todo.txt"},
        {"excluded", excluded, "bash"},
        {"full screen", withOptions([](SwitcherOptions& o) { o.includeFullScreen = false; }), "News"},
        {"dialogs", withOptions([](SwitcherOptions& o) { o.includeDialogs = false; }), "bash"},
    };
    for (const Case& c : cases) {
        const QStringList kept = titles(filterSwitcherWindows(windows, c.preferences, {}, false));
        EXPECT_EQ(kept.size(), 3) << c.name;
        EXPECT_FALSE(kept.contains(c.dropped)) << c.name;
    }
    windows[3].isOnScreen = false;
    EXPECT_FALSE(titles(filterSwitcherWindows(windows, withOptions([](SwitcherOptions& o) { o.onScreenOnly = true; }),
                                              {}, false))
                     .contains(QStringLiteral("bash")));
}

TEST_F(SwitcherWindowFilterTest, ApplicationScopes) {
    const auto scoped = [](SwitcherAppScope scope) {
        return withOptions([scope](SwitcherOptions& o) { o.appScope = scope; });
    };
    // Process 2 is Browser, which owns a single window, News.
    const SwitcherFilterContext browserFront{2, std::nullopt, {}};
    EXPECT_EQ(titles(filterSwitcherWindows(windows, scoped(SwitcherAppScope::current), browserFront, false)),
              QStringList{"News"});
    EXPECT_EQ(filterSwitcherWindows(windows, scoped(SwitcherAppScope::other), browserFront, false).size(), 3);
    // Without a frontmost application: "current" lists nothing, "other" everything.
    EXPECT_TRUE(filterSwitcherWindows(windows, scoped(SwitcherAppScope::current), {}, false).isEmpty());
    EXPECT_EQ(filterSwitcherWindows(windows, scoped(SwitcherAppScope::other), {}, false).size(), 4);
    // The current-application shortcut narrows whatever the scope.
    EXPECT_EQ(titles(filterSwitcherWindows(windows, scoped(SwitcherAppScope::other), browserFront, true)),
              QStringList{"News"});
    // The flag needs a frontmost application as well: without one the list is empty even under
    // default preferences.
    EXPECT_TRUE(filterSwitcherWindows(windows, {}, {}, true).isEmpty());
}

TEST_F(SwitcherWindowFilterTest, ScreenScopesKeepTheTargetDisplaysWindowsAndNothingWithoutATarget) {
    windows[2].bounds = QRectF(1200, 100, 300, 300);
    windows[3].bounds = QRectF(5000, 5000, 100, 100); // off every screen: nearest is the second display
    for (const SwitcherScreenScope scope : {SwitcherScreenScope::pointer, SwitcherScreenScope::active}) {
        const auto preferences = withOptions([scope](SwitcherOptions& o) { o.screenScope = scope; });
        // News at x 1200 lies on display 2, and both Editor windows are still on display 1.
        // Display 2 is the target, so News and bash remain, in recency order.
        EXPECT_EQ(titles(filterSwitcherWindows(windows, preferences, {std::nullopt, 2, twoDisplays}, false)),
                  (QStringList{"News", "bash"}));
        EXPECT_TRUE(filterSwitcherWindows(windows, preferences, {std::nullopt, std::nullopt, twoDisplays}, false)
                        .isEmpty());
        // A target whose display is not in the list counts as no target.
        EXPECT_TRUE(filterSwitcherWindows(windows, preferences, {std::nullopt, 2, {}}, false).isEmpty());
    }
}

TEST(SwitcherSearchTest, TermsMatchInAnyOrderIgnoringCaseAndAccents) {
    QList<SwitcherWindow> list{make(1, QStringLiteral("Files"), QStringLiteral("Café Menu"), 0, 0),
                               make(2, QStringLiteral("Mail"), QStringLiteral("Inbox"), 0, 1),
                               make(3, QStringLiteral("Editor"), QString(), 0, 2)};
    // The query is split at white space, the double space giving no extra term, and both terms
    // have to match: "menu" and "CAFE" are each found in "Café Menu".
    EXPECT_EQ(titles(searchSwitcherWindows(QStringLiteral("menu  CAFE"), list)), QStringList{"Café Menu"});
    // A blank query has no terms and so keeps the whole list.
    EXPECT_EQ(titles(searchSwitcherWindows(QStringLiteral("   \t"), list)).size(), 3);
    // An empty title searches by the application name; the bundle id counts too.
    EXPECT_EQ(titles(searchSwitcherWindows(QStringLiteral("editor editor"), list)), QStringList{"Editor"});
    EXPECT_EQ(titles(searchSwitcherWindows(QStringLiteral("org.example.mail"), list)), QStringList{"Inbox"});
    // Both terms must match the same window. "inbox" fits the second and "files" the first, so
    // neither is kept.
    EXPECT_TRUE(searchSwitcherWindows(QStringLiteral("inbox files"), list).isEmpty());
    // Only the first 512 characters count.
    EXPECT_EQ(searchSwitcherWindows(QString(512, QLatin1Char(' ')) + QStringLiteral("nothing"), list).size(), 3);
    EXPECT_TRUE(searchSwitcherWindows(QStringLiteral("x"), {}).isEmpty());
}

TEST(SwitcherIndexTest, WrappedAndSteppedIndices) {
    // Takes an index, a step and a count. 4 + 1 wraps to 0 of 5, 0 - 1 wraps to 4, and 2 + 7 = 9
    // leaves 4.
    EXPECT_EQ(switcherWrappedIndex(4, 1, 5), 0);
    EXPECT_EQ(switcherWrappedIndex(0, -1, 5), 4);
    EXPECT_EQ(switcherWrappedIndex(2, 7, 5), 4);
    // An empty list has no index to give. The result is an optional, so this checks for no value;
    // an index of 0 would count as true.
    EXPECT_FALSE(switcherWrappedIndex(0, 1, 0));
    // With nothing selected, a forward step counts from just before the first entry and a backward
    // one from just after the last: 1 gives 0, 3 gives 2, 6 wraps to 0, and -1 gives 4.
    EXPECT_EQ(switcherSteppedIndex(std::nullopt, 1, 5), 0);
    EXPECT_EQ(switcherSteppedIndex(std::nullopt, -1, 5), 4);
    EXPECT_EQ(switcherSteppedIndex(std::nullopt, 3, 5), 2);
    EXPECT_EQ(switcherSteppedIndex(std::nullopt, 6, 5), 0);
    EXPECT_EQ(switcherSteppedIndex(3, 1, 5), 4);
    EXPECT_FALSE(switcherSteppedIndex(std::nullopt, 1, 0));
}

} // namespace
} // namespace talvorn
