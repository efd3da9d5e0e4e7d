/*
 * Tests how WindowSnapshot picks the front window from the window system, cleans titles for
 * display, carries known titles into a newer list and compares two snapshots. The fake window
 * system supplies the stack and the focus for the first; the others work on plain values. A window
 * number alone never identifies a window in the merge, since numbers get reused.
 */
#include "TALVORN/windows/core/WindowSnapshot.h"

#include "platform/testing/FakeWindowSystem.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

WindowSnapshot window(quint32 id, qint32 pid, const QString& owner, const QString& title) {
    return WindowSnapshot{id, owner, title, pid, QRectF(10, 20, 300, 200)};
}

// The left edge follows from the id, so window 3 starts at 30 and each description has a frame of
// its own.
platform::WindowDescription described(quint32 id, qint64 pid, const QString& title) {
    platform::WindowDescription window;
    window.id = id;
    window.pid = pid;
    window.title = title;
    window.ownerName = QStringLiteral("Wish");
    window.frame = QRect(int(id) * 10, 0, 300, 200);
    return window;
}

// The focused window, not the topmost of its application: a window manager may focus a window without
// raising it (icewm does when a pager asks), and then the arrangement must reach the focused one.
TEST(WindowSnapshotTest, FrontmostIsTheFocusedWindowWhereverTheStackHasIt) {
    platform::FakeWindowSystem windows;
    windows.addWindow(described(3, 500, QStringLiteral("Other")));
    windows.addWindow(described(2, 400, QStringLiteral("TkLower")));
    windows.addWindow(described(1, 400, QStringLiteral("TkFixed96"))); // topmost of the same process
    // Window 2 lies below window 1 of the same process, so a choice by stacking order would return
    // 1 and fail the first case. 99 is an id no window has, which must give nullopt just as no
    // focus does.
    const struct {
        std::optional<quint32> active;
        std::optional<quint32> expected;
    } cases[] = {
        {2, 2}, {1, 1}, {3, 3}, {std::nullopt, std::nullopt}, {99, std::nullopt},
    };
    for (const auto& c : cases) {
        windows.setActiveWindow(c.active);
        // 42 stands for our own process. No window belongs to it yet, so it excludes nothing in
        // this table.
        const std::optional<WindowSnapshot> front = WindowSnapshot::frontmostWindow(windows, 42);
        EXPECT_EQ(front ? std::optional(front->windowID) : std::nullopt, c.expected)
            << "active " << c.active.value_or(0);
    }
    // Our own window focused: nothing of another application is the front one.
    windows.addWindow(described(7, 42, QStringLiteral("TALVORN")));
    // The same call now finds a focused window, but its pid is 42, and it must not fall back to
    // one further down.
    windows.setActiveWindow(7);
    EXPECT_FALSE(WindowSnapshot::frontmostWindow(windows, 42));
}

// Titles made of spaces, a newline or a tab count as empty, so they get the fallback text instead
// of showing blank.
TEST(WindowSnapshotTest, DisplayTitleTrimsOrFallsBack) {
    EXPECT_EQ(window(1, 10, "Text", QStringLiteral("  Notes  ")).displayTitle(), QStringLiteral("Notes"));
    EXPECT_EQ(window(1, 10, "Text", QStringLiteral("   ")).displayTitle(), QStringLiteral("Untitled window"));
    EXPECT_EQ(window(1, 10, "Text", QStringLiteral("\n\t")).displayTitle(),
              QStringLiteral("Untitled window"));
    EXPECT_EQ(window(1, 10, "Text", QString()).displayTitle(), QStringLiteral("Untitled window"));
}

TEST(WindowSnapshotTest, MergeTitlesKeepsKnownTitlesOfTheSameWindowOnly) {
    const QList<WindowSnapshot> previous{
        window(1, 10, "Editor", QStringLiteral(" Draft ")),
        window(2, 10, "Editor", QStringLiteral("Reused number")),
        window(3, 30, "Mail", QStringLiteral("Inbox")),
        window(4, 40, "Player", QStringLiteral("   ")),
        window(5, 50, "Browser", QStringLiteral("Old page")),
    };
    const QList<WindowSnapshot> fresh{
        window(5, 50, "Browser", QStringLiteral("New page")), // a fresh title wins
        window(3, 30, "Other", QString()),                    // another owner under that number
        window(1, 10, "Editor", QStringLiteral("  ")),        // same window, title came back empty
        window(2, 20, "Editor", QString()),                   // number reused by another process
        window(4, 40, "Player", QString()),                   // nothing known to carry
        window(6, 60, "New", QString()),                      // not in the previous list
    };

    // An old title is carried over only if number, pid and owner all match and the fresh title is
    // blank. Window 2 fails on the pid and window 3 on the owner.
    const QList<WindowSnapshot> merged = WindowSnapshot::mergeTitles(fresh, previous);
    ASSERT_EQ(merged.size(), fresh.size());
    const QStringList titles{merged[0].title, merged[1].title, merged[2].title,
                             merged[3].title, merged[4].title, merged[5].title};
    // The carried title keeps its spaces, as trimming is left to displayTitle. The blank old title
    // of window 4 is not carried.
    EXPECT_EQ(titles, (QStringList{"New page", "", " Draft ", "", "", ""}));
    // The result follows the order of the fresh list, not of the previous one, and the owner stays
    // the fresh one.
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(merged[i].windowID, fresh[i].windowID);
        EXPECT_EQ(merged[i].ownerName, fresh[i].ownerName);
    }
}

// With a repeated number the first title that isn't blank wins: the empty first entry is passed
// over and the third is ignored.
TEST(WindowSnapshotTest, MergeTitlesCompletesWhenThePreviousListRepeatsANumber) {
    const QList<WindowSnapshot> previous{
        window(7, 70, "Editor", QString()),
        window(7, 70, "Editor", QStringLiteral("Second entry")),
        window(7, 70, "Editor", QStringLiteral("Third entry")),
    };
    const auto merged = WindowSnapshot::mergeTitles({window(7, 70, "Editor", QString())}, previous);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.front().title, QStringLiteral("Second entry"));
}

TEST(WindowSnapshotTest, EqualityComparesBoundsExactly) {
    WindowSnapshot a = window(1, 10, "Editor", "Draft");
    WindowSnapshot b = a;
    EXPECT_EQ(a, b);
    // The widths differ by about 1e-10, which qFuzzyCompare treats as equal at this size. The
    // comparison of snapshots therefore can't rest on a fuzzy one.
    b.bounds.setWidth(300.0000000001);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace talvorn
