/*
 * Checks the workspace value on its own: its limits, its JSON form, how saved windows are paired
 * with open ones, and for which displays it is offered. The matching tests pass matchWindows the
 * open candidates, the connected displays, the excluded applications and, optionally, the
 * applications the restore has opened, then read placements, counts and problem texts from the
 * result. The builders below share one launch date, so a candidate with the saved window and
 * process numbers is an exact match unless a test changes that.
 */
#include "TALVORN/windows/workspaces/WindowWorkspace.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>

namespace talvorn {
namespace {

// The odd 123 ms make the JSON test notice if fractions of a second get lost.
const QDateTime launched = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);

// Each call creates a new id. The region is the left half of display-1 at full height, which is
// 500 by 800 on the display named first below.
WorkspaceWindow savedWindow(const QString& bundleID, const QString& title, quint32 windowID = 7,
                            qint32 processID = 70) {
    return WorkspaceWindow{QUuid::createUuid(), bundleID, QStringLiteral("App"), title, windowID, processID,
                           launched, QStringLiteral("display-1"), NormalizedWindowRegion{0, 0, 0.5, 1}};
}

WindowWorkspace workspaceOf(QList<WorkspaceWindow> windows) {
    return WindowWorkspace{QUuid::createUuid(), QStringLiteral("Desk"), false, std::nullopt, std::nullopt,
                           std::move(windows)};
}

// With the default date the candidate belongs to the same process run as a saved window with equal
// numbers; another date or none makes it a different run. Its own frame never shows up in the
// expected placements, which are worked out from the saved region.
WorkspaceCandidate candidate(const QString& bundleID, quint32 windowID, qint32 processID, const QString& title,
                             std::optional<QDateTime> launchDate = launched) {
    return WorkspaceCandidate{WindowSnapshot{windowID, QStringLiteral("App"), title, processID, QRectF(5, 5, 50, 50)},
                              bundleID, launchDate};
}

const WorkspaceDisplay first{QStringLiteral("display-1"), DisplayGeometry{1, QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800)}};
// The second rectangle starts 20 points lower than the first and is 580 high, which makes it
// visible in a result which of the two a placement used.
const WorkspaceDisplay second{QStringLiteral("display-2"),
                              DisplayGeometry{2, QRectF(1000, 0, 800, 600), QRectF(1000, 20, 800, 580)}};

// Each case changes one thing in a valid workspace, so a failure points at a single rule.
TEST(WindowWorkspaceTest, ValidityFollowsEveryLimit) {
    struct Case {
        const char* what;
        std::function<void(WindowWorkspace&)> change;
        bool valid;
    };
    // The name's length is counted before trimming: 80 characters and a leading blank make 81 and
    // are refused. A width of 0.04 falls under the smallest share of a display, 5 %.
    const QList<Case> cases{
        {"as made", [](WindowWorkspace&) {}, true},
        {"80 characters", [](WindowWorkspace& w) { w.name = QString(80, QLatin1Char('n')); }, true},
        {"80 plus a leading blank", [](WindowWorkspace& w) { w.name = QLatin1Char(' ') + QString(80, QLatin1Char('n')); },
         false},
        {"only blanks", [](WindowWorkspace& w) { w.name = QStringLiteral(" \n\t"); }, false},
        {"no windows", [](WindowWorkspace& w) { w.windows.clear(); }, false},
        {"32 windows",
         [](WindowWorkspace& w) {
             // savedWindow gives each window its own id, so only the count is tested and not the
             // rule against repeated ids.
             while (w.windows.size() < 32)
                 w.windows.append(savedWindow(QStringLiteral("org.example.Editor"), QStringLiteral("x")));
         },
         true},
        {"33 windows",
         [](WindowWorkspace& w) {
             while (w.windows.size() < 33)
                 w.windows.append(savedWindow(QStringLiteral("org.example.Editor"), QStringLiteral("x")));
         },
         false},
        {"repeated window id", [](WindowWorkspace& w) { w.windows.append(w.windows.first()); }, false},
        {"window number 0", [](WindowWorkspace& w) { w.windows[0].windowID = 0; }, false},
        {"process 0", [](WindowWorkspace& w) { w.windows[0].processID = 0; }, false},
        {"empty bundle id", [](WindowWorkspace& w) { w.windows[0].bundleID.clear(); }, false},
        {"empty title, app name and display",
         [](WindowWorkspace& w) {
             // These may be empty, unlike the bundle id, without which no application could be
             // found for the window.
             w.windows[0].title.clear();
             w.windows[0].appName.clear();
             w.windows[0].displayIdentity.clear();
         },
         true},
        {"region too thin", [](WindowWorkspace& w) { w.windows[0].region.width = 0.04; }, false},
        {"empty display identity in the list",
         [](WindowWorkspace& w) { w.displayIdentities = QStringList{QStringLiteral("display-1"), QString()}; }, false},
        {"repeated display identities",
         [](WindowWorkspace& w) { w.displayIdentities = QStringList{QStringLiteral("a"), QStringLiteral("a")}; }, true},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that changes do not add up.
        WindowWorkspace workspace = workspaceOf({savedWindow(QStringLiteral("org.example.Editor"), QStringLiteral("Notes"))});
        c.change(workspace);
        EXPECT_EQ(workspace.isValid(), c.valid) << c.what;
    }
}

// An absent optional field is left out of the JSON, which keeps "not set" apart from "set to
// false" when reading back.
TEST(WindowWorkspaceTest, JsonRoundTripsEveryFieldAndLeavesAbsentOnesOut) {
    WindowWorkspace workspace = workspaceOf({savedWindow(QStringLiteral("org.example.Editor"), QStringLiteral("Notes"))});
    // Takes the awkward values along on the round trip: an empty title and no launch date.
    WorkspaceWindow undated = savedWindow(QStringLiteral("org.example.Term"), QString(), 9, 90);
    undated.launchDate.reset();
    workspace.windows.append(undated);
    EXPECT_FALSE(workspace.toJson().contains(QStringLiteral("displayIdentities")));
    EXPECT_FALSE(workspace.toJson().contains(QStringLiteral("offerOnDisplayReconnect")));
    EXPECT_FALSE(undated.toJson().contains(QStringLiteral("launchDate")));
    auto decoded = WindowWorkspace::fromJson(workspace.toJson());
    ASSERT_OK(decoded);
    EXPECT_EQ(*decoded, workspace);

    workspace.displayIdentities = QStringList{QStringLiteral("display-1")};
    // Must come back as false and not as absent; comparing the whole workspace would show the
    // difference.
    workspace.offerOnDisplayReconnect = false;
    decoded = WindowWorkspace::fromJson(workspace.toJson());
    ASSERT_OK(decoded);
    EXPECT_EQ(*decoded, workspace);
    // Dates count seconds from the start of 2001.
    EXPECT_DOUBLE_EQ(workspace.windows[0].toJson().value(QStringLiteral("launchDate")).toDouble(),
                     1'700'000'000.123 - 978'307'200);

    // This field is not optional: a record without it is refused, not filled in with a default.
    QJsonObject missing = workspace.toJson();
    missing.remove(QStringLiteral("launchMissingApps"));
    EXPECT_FALSE(WindowWorkspace::fromJson(missing));
}

// An exact match needs the window number, the process number and the launch date. Only when that
// fails is the title considered, and then only if a single candidate has it.
TEST(WindowWorkspaceTest, MatchingPrefersTheSameProcessRunThenAUniqueTitle) {
    const QString editor = QStringLiteral("org.example.Editor");
    WindowWorkspace workspace = workspaceOf({savedWindow(editor, QStringLiteral("Notes"), 7, 70)});

    // The captured process still runs: its window matches by number although its title changed.
    WorkspaceMatch match =
        workspace.matchWindows({candidate(editor, 7, 70, QStringLiteral("Renamed")), candidate(editor, 8, 70, QStringLiteral("Notes"))},
                               {first}, {});
    ASSERT_EQ(match.placements.size(), 1);
    // Window 8 carries the saved title and still loses to the exact match.
    EXPECT_EQ(match.placements[0].window.windowID, 7u);
    EXPECT_EQ(match.placements[0].workspaceEntryID, workspace.windows[0].id);
    // Half of the display's 1000 points across and all of its 800 down.
    EXPECT_EQ(match.placements[0].frame, QRectF(0, 0, 500, 800));

    // Relaunched: a new process and date, so the unique title decides.
    match = workspace.matchWindows({candidate(editor, 20, 200, QStringLiteral("Notes"), launched.addSecs(60))}, {first}, {});
    ASSERT_EQ(match.placements.size(), 1);
    EXPECT_EQ(match.placements[0].window.windowID, 20u);

    // Two windows with the title: skipped, never guessed.
    match = workspace.matchWindows({candidate(editor, 20, 200, QStringLiteral("Notes"), std::nullopt),
                                    candidate(editor, 21, 200, QStringLiteral("Notes"), std::nullopt)},
                                   {first}, {});
    EXPECT_TRUE(match.placements.isEmpty());
    // Counted as ambiguous and not as unavailable, since suitable windows are open but none can be
    // chosen.
    EXPECT_EQ(match.ambiguous, 1);

    // A saved window without a launch date never matches exactly, and an empty title never by title:
    // it is unavailable, unless the restore opened its application, whose one window is then taken.
    WindowWorkspace untitled = workspaceOf({savedWindow(editor, QString(), 7, 70)});
    // Numbers are reused by the system, so the equal 7 and 70 prove nothing without a date to
    // compare.
    untitled.windows[0].launchDate.reset();
    match = untitled.matchWindows({candidate(editor, 7, 70, QString())}, {first}, {});
    EXPECT_EQ(match.unavailable, 1);
    EXPECT_TRUE(match.placements.isEmpty());
    // The fourth argument names the applications opened by the restore and is what permits taking
    // a window without a matching title.
    match = untitled.matchWindows({candidate(editor, 7, 70, QString())}, {first}, {}, {editor});
    EXPECT_EQ(match.unavailable, 0);
    ASSERT_EQ(match.placements.size(), 1);
    EXPECT_EQ(match.placements[0].window.windowID, 7u);
}

// An application the restore reopened names its window anew (the saved "XT1" comes back as "xterm"):
// its windows left over are taken by order, front to back, as long as that is no guess. A window the
// user already had open is never moved in place of another; whatever is not placed is named with the
// reason.
TEST(WindowWorkspaceTest, AReopenedApplicationsWindowsAreMatchedByOrderOrTheReasonIsSaid) {
    const QString term = QStringLiteral("xterm");
    // Neither title equals "xterm", and the numbers differ from those of the reopened windows, so
    // only the order is left to decide.
    WindowWorkspace workspace = workspaceOf({savedWindow(term, QStringLiteral("XT1"), 7, 70),
                                             savedWindow(term, QStringLiteral("XT2"), 8, 70)});
    const QList<WorkspaceCandidate> reopened{candidate(term, 40, 400, QStringLiteral("xterm"), launched.addSecs(9)),
                                             candidate(term, 41, 401, QStringLiteral("xterm"), launched.addSecs(9))};
    // Two saved windows and two open ones remain, so they pair up in sequence: XT1 with 40, XT2
    // with 41.
    WorkspaceMatch match = workspace.matchWindows(reopened, {first}, {}, {term});
    ASSERT_EQ(match.placements.size(), 2);
    EXPECT_EQ(match.placements[0].window.windowID, 40u);
    EXPECT_EQ(match.placements[0].workspaceEntryID, workspace.windows[0].id);
    EXPECT_EQ(match.placements[1].window.windowID, 41u);
    EXPECT_TRUE(match.problems.isEmpty());

    // A title that still matches is taken first; the other saved window gets what is left.
    match = workspace.matchWindows({candidate(term, 40, 400, QStringLiteral("xterm")),
                                    candidate(term, 41, 401, QStringLiteral("XT1"))},
                                   {first}, {}, {term});
    ASSERT_EQ(match.placements.size(), 2);
    // Going by order alone would have given XT1 window 40; its title claims 41 first, which leaves
    // 40 for XT2.
    EXPECT_EQ(match.placements[0].window.windowID, 41u);
    EXPECT_EQ(match.placements[1].window.windowID, 40u);

    // One window open for two saved: the first is placed, the second named with its reason.
    match = workspace.matchWindows({reopened[0]}, {first}, {}, {term});
    ASSERT_EQ(match.placements.size(), 1);
    // The window placed for XT1 is used up and cannot serve XT2 as well.
    EXPECT_EQ(match.unavailable, 1);
    EXPECT_EQ(match.problems,
              QStringList{QStringLiteral("\u201cXT2\u201d (App) was not placed: App has fewer windows open than were saved.")});

    // More windows left over than saved ones: which is which would be a guess.
    WindowWorkspace one = workspaceOf({savedWindow(term, QStringLiteral("XT1"), 7, 70)});
    // Unlike the case before, no saved window is placed: with one saved and two open, even the
    // first pairing would be arbitrary.
    match = one.matchWindows(reopened, {first}, {}, {term});
    EXPECT_TRUE(match.placements.isEmpty());
    EXPECT_EQ(match.ambiguous, 1);
    ASSERT_EQ(match.problems.size(), 1);
    EXPECT_TRUE(match.problems[0].startsWith(QStringLiteral("\u201cXT1\u201d (App) was not placed: no window of App has its title")))
        << match.problems[0].toStdString();

    // The application was not opened by the restore: the window the user has open under another title
    // stays where it is.
    match = one.matchWindows({candidate(term, 40, 400, QStringLiteral("XT2"))}, {first}, {});
    EXPECT_TRUE(match.placements.isEmpty());
    EXPECT_EQ(match.unavailable, 1);
    EXPECT_EQ(match.problems, QStringList{QStringLiteral("\u201cXT1\u201d (App) was not placed: no open window of App has "
                                                         "its title, and its other windows were already open, so none "
                                                         "is moved in its place.")});

    // Nothing of the application open, and an excluded application.
    match = one.matchWindows({}, {first}, {}, {term});
    // Being named as reopened does not help when no window has appeared, and the reason given says
    // so.
    EXPECT_EQ(match.problems, QStringList{QStringLiteral("\u201cXT1\u201d (App) was not placed: no window of App is open.")});
    // The exclusion comes before the matching: two windows are open, yet the reason names the
    // exclusion and not the titles.
    match = one.matchWindows(reopened, {first}, {term});
    EXPECT_EQ(match.problems, QStringList{QStringLiteral("\u201cXT1\u201d (App) was not placed: its application is "
                                                         "excluded from window management.")});
}

// Covers the three counts a restore reports: ambiguous and unavailable for windows that were not
// placed, fallback for those placed on another display than the saved one.
TEST(WindowWorkspaceTest, MatchingCountsWhatCannotBePlaced) {
    const QString editor = QStringLiteral("org.example.Editor");
    WindowWorkspace workspace = workspaceOf({savedWindow(editor, QStringLiteral("Notes"), 7, 70),
                                             savedWindow(editor, QStringLiteral("Notes"), 8, 70)});
    // Without dates both saved windows depend on their title, which they share.
    workspace.windows[0].launchDate.reset();
    workspace.windows[1].launchDate.reset();
    const QList<WorkspaceCandidate> one{candidate(editor, 30, 300, QStringLiteral("Notes"))};

    // Two saved windows, one open window with their title: the first wins, the second is ambiguous.
    WorkspaceMatch match = workspace.matchWindows(one, {first}, {});
    EXPECT_EQ(match.placements.size(), 1);
    // Window 30 goes to the first saved window and is not handed out twice.
    EXPECT_EQ(match.ambiguous, 1);

    // Three ways to lose both windows: the application is excluded, no display is connected, or no
    // window is open. The first two apply although the title would match.
    EXPECT_EQ(workspace.matchWindows(one, {first}, {editor}).unavailable, 2);
    EXPECT_EQ(workspace.matchWindows(one, {}, {}).unavailable, 2);
    EXPECT_EQ(workspace.matchWindows({}, {first}, {}).unavailable, 2);

    // A display that is not connected: the first display, the same fractions, counted as fallback.
    WindowWorkspace elsewhere = workspaceOf({savedWindow(editor, QStringLiteral("Notes"), 7, 70)});
    // Numbers and date still match exactly, so only the choice of display is put to the test.
    elsewhere.windows[0].displayIdentity = QStringLiteral("display-9");
    elsewhere.windows[0].region = NormalizedWindowRegion{0.5, 0, 0.5, 0.5};
    // Display 2 is passed first on purpose: the fallback goes by position in the list, not by
    // number.
    match = elsewhere.matchWindows({candidate(editor, 7, 70, QStringLiteral("Notes"))}, {second, first}, {});
    ASSERT_EQ(match.placements.size(), 1);
    EXPECT_EQ(match.fallback, 1);
    // Worked out from the second display's lower rectangle: x = 1000 + 0.5 × 800 = 1400, y = 20,
    // width 0.5 × 800 = 400, height 0.5 × 580 = 290.
    EXPECT_EQ(match.placements[0].frame, QRectF(1400, 20, 400, 290));
}

// The needed displays come from the workspace's own list or, when that is absent, from the
// displays its windows were saved on.
TEST(WindowWorkspaceTest, IsOfferedOnlyForExactlyItsDisplays) {
    WindowWorkspace workspace = workspaceOf({savedWindow(QStringLiteral("a"), QStringLiteral("t"))});
    workspace.windows.append(savedWindow(QStringLiteral("a"), QStringLiteral("u")));
    // Together with the first window this makes display-1 and display-2 the needed set, without
    // any list.
    workspace.windows[1].displayIdentity = QStringLiteral("display-2");
    const QSet<QString> both{QStringLiteral("display-1"), QStringLiteral("display-2")};
    // The displays are right, but an offer setting that is absent counts as no.
    EXPECT_FALSE(workspace.matchesDisplays(both));
    workspace.offerOnDisplayReconnect = true;
    EXPECT_TRUE(workspace.matchesDisplays(both));
    // More displays than needed is no match either.
    EXPECT_FALSE(workspace.matchesDisplays(both + QSet<QString>{QStringLiteral("display-3")}));
    // The list takes precedence over the windows: one of them is still on display-2, yet display-1
    // alone now matches.
    workspace.displayIdentities = QStringList{QStringLiteral("display-1")};
    EXPECT_TRUE(workspace.matchesDisplays({QStringLiteral("display-1")}));
}

} // namespace
} // namespace talvorn
