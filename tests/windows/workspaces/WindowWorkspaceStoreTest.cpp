/*
 * Drives the workspace store through saving, replacing, removing, recovering from an unreadable
 * record and suggesting workspaces, then captures windows from a fake window system. The store
 * tests share one defaults object through the fixture, so a second store made over it sees what
 * the first one wrote, and the raw bytes under the storage key can be planted or compared
 * directly. The capture tests need no store: candidates and display identities are read from the
 * fake windows and passed on to makeWorkspace or captureChoices.
 */
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace talvorn {
namespace {

const QString key = QString(WindowWorkspaceStore::storageKey);
// Compared word for word, so new wording in the store has to be carried over here.
const QString unreadable = QStringLiteral("Saved workspaces could not be read. The original data has been kept.");

// Valid as long as the name is: the one window has nonzero numbers, an application and the full
// display as its region. Each call creates new ids, so two calls with one name give two
// workspaces; a repeated id takes a copy.
WindowWorkspace workspaceNamed(const QString& name) {
    return WindowWorkspace{QUuid::createUuid(),
                           name,
                           false,
                           std::nullopt,
                           std::nullopt,
                           {WorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.example.Editor"),
                                            QStringLiteral("Editor"), QStringLiteral("Notes"), 7, 70, std::nullopt,
                                            QStringLiteral("display-1"), NormalizedWindowRegion{0, 0, 1, 1}}}};
}

// Mirrors the stored form closely enough for byte comparison: QJsonObject keeps its keys sorted
// and the output is compact, so equal content gives equal bytes. A version other than 1 yields a
// record the store refuses.
QByteArray archive(const QList<WindowWorkspace>& workspaces, int version = 1) {
    QJsonArray list;
    for (const WindowWorkspace& workspace : workspaces)
        list.append(workspace.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("workspaces"), list}})
        .toJson(QJsonDocument::Compact);
}

// GoogleTest builds a new fixture for each test, so no record or display list carries over from
// one test to the next.
class WindowWorkspaceStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<WindowWorkspaceStore> makeStore() {
        // The callback captures the fixture and reads its display list when called, so a store
        // must not outlive the test that made it.
        return std::make_unique<WindowWorkspaceStore>(defaults, [this] { return displays; }, 0);
    }

    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    // Assign this before calling displaysChanged, because the store gets at it only through the
    // callback.
    QList<WorkspaceDisplay> displays;
};

// Entries are identified by id, not by name: b is stored, renamed and saved again, and the list
// still holds two workspaces.
TEST_F(WindowWorkspaceStoreTest, SavesReplacesInPlaceAndReadsBack) {
    auto store = makeStore();
    const WindowWorkspace a = workspaceNamed(QStringLiteral("A"));
    // Blanks around a name are no reason to refuse it while something else is left between them.
    WindowWorkspace b = workspaceNamed(QStringLiteral(" B "));
    ASSERT_TRUE(store->save(a));
    ASSERT_TRUE(store->save(b));
    b.name = QStringLiteral("Renamed");
    // Both ids are already stored, so these saves replace and add nothing.
    ASSERT_TRUE(store->save(a));
    ASSERT_TRUE(store->save(b));
    EXPECT_EQ(store->workspaces(), (QList<WindowWorkspace>{a, b}));

    // This store has only the shared defaults to go by, so equality here covers the whole way
    // through JSON and back.
    auto reread = makeStore();
    EXPECT_EQ(reread->workspaces(), (QList<WindowWorkspace>{a, b}));
    reread->remove(a.id);
    EXPECT_EQ(reread->workspaces(), QList<WindowWorkspace>{b});
    EXPECT_FALSE(reread->message());
}

// Two separate refusals with separate messages: the workspace itself is invalid, or the list is
// full.
TEST_F(WindowWorkspaceStoreTest, RefusesInvalidWorkspacesAndAThirtyThirdOne) {
    auto store = makeStore();
    // Two blanks trim to nothing, which counts as having no name.
    EXPECT_FALSE(store->save(workspaceNamed(QStringLiteral("  "))));
    EXPECT_EQ(store->message(), QStringLiteral("Choose a name and 1–32 supported windows."));
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(store->save(workspaceNamed(QStringLiteral("W%1").arg(i))));
    // The refusal above leaves no message behind once later saves have succeeded.
    EXPECT_FALSE(store->message());
    // Copied before the refused save, to show afterwards that the stored bytes were not rewritten.
    const QByteArray before = *defaults->data(key);
    EXPECT_FALSE(store->save(workspaceNamed(QStringLiteral("One too many"))));
    EXPECT_EQ(store->message(), QStringLiteral("This workspace could not be saved. Keep at most 32 workspaces."));
    EXPECT_EQ(store->workspaces().size(), 32);
    EXPECT_EQ(*defaults->data(key), before);
}

// A record is refused as a whole. The second one below contains a perfectly valid workspace beside
// one with a blank name, and still no workspace is shown.
TEST_F(WindowWorkspaceStoreTest, UnreadableRecordsAreKeptUntouchedUntilANewListIsStarted) {
    WindowWorkspace duplicate = workspaceNamed(QStringLiteral("A"));
    // In order: a version other than 1, one invalid member, the same id twice, and JSON that
    // breaks off.
    const QList<QByteArray> bad{
        archive({workspaceNamed(QStringLiteral("A"))}, 2),
        archive({workspaceNamed(QStringLiteral("A")), workspaceNamed(QStringLiteral(" "))}),
        archive({duplicate, duplicate}),
        QByteArray("{\"version\":1"),
    };
    for (const QByteArray& data : bad) {
        // The record is in place before the store exists, so the store never sees a good list
        // first.
        defaults->setValue(key, data);
        auto store = makeStore();
        EXPECT_TRUE(store->needsRecovery()) << data.constData();
        EXPECT_TRUE(store->workspaces().isEmpty());
        EXPECT_EQ(store->message(), unreadable);
        // Saving now would overwrite data the user may still want back, so it is refused until
        // startNewList.
        EXPECT_FALSE(store->save(workspaceNamed(QStringLiteral("New"))));
        // This id really occurs in the third record, so there removing would have had something to
        // delete.
        store->remove(duplicate.id);
        EXPECT_EQ(*defaults->data(key), data);
    }

    // The loop leaves its last record, the broken-off JSON, in the defaults; that is why the
    // backup is compared with bad.last().
    auto store = makeStore();
    store->startNewList();
    EXPECT_FALSE(store->needsRecovery());
    EXPECT_FALSE(store->message());
    ASSERT_EQ(store->recoveryBackupKeys().size(), 1);
    EXPECT_EQ(*defaults->data(store->recoveryBackupKeys().first()), bad.last());
    EXPECT_TRUE(store->recoveryBackupKeys().first().startsWith(key + QStringLiteral(".recovery.")));
    // The empty list is written at once, not with the next save.
    EXPECT_EQ(*defaults->data(key), archive({}));
    EXPECT_TRUE(store->save(workspaceNamed(QStringLiteral("New"))));
}

// Each round uses a new store, so the earlier backups have to be found again from the defaults.
// Seven are made and five may stay, which drops 0 and 1.
TEST_F(WindowWorkspaceStoreTest, KeepsOnlyTheNewestFiveRecoveryBackups) {
    QStringList all;
    for (int i = 0; i < 7; ++i) {
        // The round before left a readable empty list, so the record must be broken again for
        // there to be something to back up.
        defaults->setValue(key, QByteArray("broken ") + QByteArray::number(i));
        auto store = makeStore();
        store->startNewList();
        all = store->recoveryBackupKeys();
    }
    // Has to stop the test on failure, since the loop below indexes five keys.
    ASSERT_EQ(all.size(), 5);
    // Oldest first: backups 2 to 6 are left.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*defaults->data(all[i]), QByteArray("broken ") + QByteArray::number(i + 2));
}

TEST_F(WindowWorkspaceStoreTest, OffersWorkspacesWhoseDisplaysAreExactlyConnected) {
    auto store = makeStore();
    WindowWorkspace offered = workspaceNamed(QStringLiteral("Two screens"));
    offered.offerOnDisplayReconnect = true;
    offered.displayIdentities = QStringList{QStringLiteral("display-1"), QStringLiteral("display-2")};
    WindowWorkspace silent = offered;
    // With the same id this save would replace the offered workspace. Apart from the id, the two
    // differ only in the offer setting, so that setting alone decides which is suggested.
    silent.id = QUuid::createUuid();
    silent.offerOnDisplayReconnect.reset();
    ASSERT_TRUE(store->save(offered));
    ASSERT_TRUE(store->save(silent));

    // Empty rectangles are enough, because displays are compared by identity.
    auto display = [](quint32 id) {
        return WorkspaceDisplay{QStringLiteral("display-%1").arg(id), DisplayGeometry{id, {}, {}}};
    };
    // In the reverse of the saved order, which must not matter: the identities are compared as a
    // set.
    displays = {display(2), display(1)};
    store->displaysChanged();
    EXPECT_TRUE(store->suggestedIDs().isEmpty()) << "nothing before the changes settle";
    // The suggestion arrives some time after displaysChanged has returned, so it has to be waited
    // for.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return store->suggestedIDs() == QSet<QUuid>{offered.id}; }, 5000)) << "waited 5000 ms for store->suggestedIDs() == QSet<QUuid>{offered.id}";
    store->removeSuggestion(offered.id);
    EXPECT_TRUE(store->suggestedIDs().isEmpty());

    // Both saved displays are present, but the third makes the set a different one.
    displays = {display(1), display(2), display(3)};
    store->displaysChanged();
    // There is no condition to wait for when nothing should happen, so the event loop gets 20 ms
    // in which a wrong suggestion could appear.
    QTest::qWait(20);
    EXPECT_TRUE(store->suggestedIDs().isEmpty());
}

// Windows are dropped at two stages: captureCandidates leaves out the one without an application,
// and makeWorkspace leaves out the one with too little on its display.
TEST(WindowWorkspaceCaptureTest, RecordsOnlyThePartOfAWindowInsideItsDisplay) {
    platform::FakeWindowSystem windows;
    windows.setDisplays({platform::DisplayArea{1, QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)}});
    // Reaches from x = -200 to 200, so 200 of 1000 points across and 400 of 800 down are on the
    // display: the region 0.2 by 0.5 expected below.
    windows.addWindow(platform::WindowDescription{.id = 10, .pid = 100, .title = QStringLiteral("Half off"),
                                                  .ownerName = QStringLiteral("Editor"),
                                                  .applicationId = QStringLiteral("org.example.Editor"),
                                                  .frame = QRect(-200, 0, 400, 400)});
    windows.addWindow(platform::WindowDescription{.id = 11, .pid = 101, .title = QStringLiteral("Unknown"),
                                                  .ownerName = QStringLiteral("Tool"), .applicationId = {}, .frame = QRect(0, 0, 400, 400)});
    // Only x = 980 to 1000 is on the display, 0.02 of its width. It still counts as a candidate
    // and is dropped when the workspace is made.
    windows.addWindow(platform::WindowDescription{.id = 12, .pid = 102, .title = QStringLiteral("Sliver"),
                                                  .ownerName = QStringLiteral("Term"),
                                                  .applicationId = QStringLiteral("org.example.Term"),
                                                  .frame = QRect(980, 0, 400, 400)});
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    // The saved launch date comes from this process state; matching later uses it to recognise the
    // same run.
    windows.setProcess(100, platform::ProcessState{started, false});

    const QList<WorkspaceCandidate> candidates = WindowWorkspaceStore::captureCandidates(windows, 1);
    ASSERT_EQ(candidates.size(), 2) << "a window of no known application is no candidate";
    const QList<WorkspaceDisplay> displays = WindowWorkspaceStore::currentDisplayIdentities(windows);
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays[0].identity, QStringLiteral("display-1"));

    // Window 11 is asked for although it is no candidate, and is passed over without failing the
    // rest. The name is stored trimmed.
    const WindowWorkspace workspace =
        WindowWorkspaceStore::makeWorkspace({10, 11, 12}, QStringLiteral("  Morning \n"), displays, candidates);
    EXPECT_EQ(workspace.name, QStringLiteral("Morning"));
    EXPECT_EQ(workspace.displayIdentities, QStringList{QStringLiteral("display-1")});
    EXPECT_FALSE(workspace.launchMissingApps);
    EXPECT_FALSE(workspace.offerOnDisplayReconnect);
    ASSERT_EQ(workspace.windows.size(), 1) << "the 20-point sliver covers less than 5 % of the display";
    const WorkspaceWindow& saved = workspace.windows[0];
    EXPECT_EQ(saved.region, (NormalizedWindowRegion{0, 0, 0.2, 0.5}));
    EXPECT_EQ(saved.bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(saved.launchDate, started);
    EXPECT_EQ(saved.displayIdentity, QStringLiteral("display-1"));
    EXPECT_TRUE(workspace.isValid());
}

// The list offered to the user and the result of saving must agree, or a window could be picked
// and then silently be missing from the workspace.
TEST(WindowWorkspaceCaptureTest, OffersExactlyTheWindowsThatSavingRecordsAndSaysWhyOfTheRest) {
    platform::FakeWindowSystem windows;
    windows.setDisplays({platform::DisplayArea{1, QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)}});
    const auto add = [&](quint32 id, const QString& application, QRect frame) {
        windows.addWindow(platform::WindowDescription{.id = id, .pid = qint64(id) * 10, .title = QStringLiteral("W"),
                                                      .ownerName = QStringLiteral("App"),
                                                      .applicationId = application, .frame = frame});
    };
    const QString noEntry = QStringLiteral("no desktop entry: it can't be reopened");
    const QString tooLittle = QStringLiteral("too little of it is on screen: its place can't be saved");
    // No refusal means the window can be picked. Window 13 has 0.2 of the display's width on
    // screen and passes. Window 14 fails both ways, without an application and with only 20 points
    // showing, and is given the missing desktop entry as its reason.
    const struct {
        quint32 id;
        QString application;
        QRect frame;
        std::optional<QString> refusal;
    } rows[] = {
        {10, QStringLiteral("org.example.Editor"), QRect(100, 100, 400, 300), std::nullopt},
        {11, QString(), QRect(0, 0, 400, 400), noEntry},
        {12, QStringLiteral("org.example.Term"), QRect(980, 0, 400, 400), tooLittle},
        {13, QStringLiteral("org.example.Files"), QRect(-200, 0, 400, 400), std::nullopt},
        {14, QString(), QRect(980, 0, 400, 400), noEntry},
    };
    for (const auto& row : rows)
        add(row.id, row.application, row.frame);

    // Holds the windows without an application too, which the candidates lack; captureChoices
    // needs both lists to explain a refusal.
    const QList<WindowSnapshot> listed = WindowSnapshot::visibleWindows(windows, 1);
    const QList<WorkspaceCandidate> candidates = WindowWorkspaceStore::captureCandidates(windows, 1);
    const QList<WorkspaceDisplay> displays = WindowWorkspaceStore::currentDisplayIdentities(windows);
    const QList<WorkspaceCaptureChoice> choices = WindowWorkspaceStore::captureChoices(listed, candidates, displays);
    ASSERT_EQ(choices.size(), listed.size()) << "every window on screen is listed";
    for (const auto& row : rows) {
        // Looked up by number, so the test does not depend on the order of the choices.
        const auto choice = std::find_if(choices.cbegin(), choices.cend(), [&](const WorkspaceCaptureChoice& c) {
            return c.window.windowID == row.id;
        });
        // Stops the test before the end iterator is dereferenced.
        ASSERT_NE(choice, choices.cend()) << row.id;
        EXPECT_EQ(choice->refusal, row.refusal) << row.id;
        // What is offered is what a save of that window alone records.
        const WindowWorkspace alone = WindowWorkspaceStore::makeWorkspace({row.id}, QStringLiteral("One"), displays,
                                                                          candidates);
        EXPECT_EQ(alone.windows.size(), row.refusal ? 0 : 1) << row.id;
    }
}

} // namespace
} // namespace talvorn
