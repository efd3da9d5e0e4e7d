/*
 * Drives the selection bar's controller from raw mouse and key events to the visible panel, with
 * fakes in place of the platform. A drag or double click starts a short delay, then a read of the
 * selection on the global thread pool, and the answer comes back to the test's thread, where the
 * panel is shown. For this reason tests wait with waitUntil() or settle(), and where nothing
 * should happen they wait past the delay before checking. Actions, pauses and the on/off switch
 * are called on the controller directly, and the placement and mount-table rules are tested as
 * static functions without a bar.
 */
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"

#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeFileManager.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSelectionReader.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using platform::InputEvent;
using Kind = platform::InputEvent::Kind;

constexpr quint32 editorWindow = 0x400001;
// The second window, owned by an application that the default exclusions name.
constexpr quint32 otherWindow = 0x500001;
constexpr qint64 editorProcess = 4242;

// The time is in seconds; the reader is given the press in milliseconds, so 10.0 arrives there as
// 10000.
InputEvent at(Kind kind, double time) {
    return platform::FakeGlobalInput::event(kind, time);
}

// The controller with its fakes, an allowed editor window in front and " hello " selected in it.
// The other fakes are handed over by reference or address, so they must outlive the controller;
// the reader is shared.
struct Bar {
    platform::FakeDefaults defaults;
    platform::FakeGlobalInput input;
    std::shared_ptr<platform::FakeSelectionReader> reader = std::make_shared<platform::FakeSelectionReader>();
    platform::FakeWindowSystem windows;
    platform::FakeApplicationIdentity identity;
    platform::FakePasteboard pasteboard;
    platform::FakeFileManager files;
    // Records the addresses the controller asks to open, so that no real application is started.
    QList<QUrl> opened;
    // The controller's clock reads this through a lambda, so a test may assign another time later.
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<SelectionBarController> controller;

    // `stored` goes into the defaults before the controller is built. With `enabled` false no
    // change() is made, so a test can check that the given bytes are left alone.
    explicit Bar(bool enabled = true, QByteArray stored = {}) {
        if (!stored.isEmpty())
            (void)defaults.setValue(QString::fromLatin1(SelectionPreferences::key), stored);
        platform::WindowDescription editor;
        editor.id = editorWindow;
        editor.pid = editorProcess;
        editor.ownerName = QStringLiteral("Text Editor");
        editor.applicationId = QStringLiteral("org.gnome.TextEditor");
        windows.addWindow(editor);
        // A copy of the editor's description in which the ids differ but the owner name does not,
        // so exclusion has to go by the application id.
        platform::WindowDescription other = editor;
        other.id = otherWindow;
        other.pid = editorProcess + 1;
        other.applicationId = QStringLiteral("org.keepassxc.KeePassXC");
        windows.addWindow(other);
        windows.setActiveWindow(editorWindow);
        // The spaces around the word let tests tell the raw text from the trimmed one, and the
        // rectangle is what the expected panel position is worked out from.
        reader->setSelection(platform::SelectedText{QStringLiteral(" hello "), QRect(300, 300, 80, 20), editorProcess, std::nullopt});
        controller = std::make_unique<SelectionBarController>(SelectionBarController::Dependencies{
            defaults, &input, reader, &windows, &identity, &pasteboard, &files,
            [this](const QUrl& url) {
                opened.append(url);
                return true;
            },
            [](const QString&) { return false; }, [this] { return now; }});
        if (enabled)
            controller->change([](SelectionPreferences& p) { p.enabled = true; });
        controller->refreshMonitoring();
    }
    // A gesture's read runs on the global pool with `identity`; a test that ends or fails before its
    // settle leaves that read running after the controller went.
    ~Bar() {
        // The controller goes first, and the pooled work is awaited before the members are
        // destroyed, because a running read still uses `identity`.
        controller.reset();
        testing::waitForPooledWork();
    }

    // Sends a press and a release 0.2 s later. The events made here hold just a kind and a time,
    // so the pointer has to be set before each of them.
    void gesture(QPointF down, QPointF up, double time = 10.0) {
        input.setPointer(down);
        input.send(at(Kind::leftMouseDown, time));
        input.setPointer(up);
        input.send(at(Kind::leftMouseUp, time + 0.2));
    }
    // Two of these 0.2 s apart make a double click; 4 s apart they stay single.
    void click(QPointF point, double time) {
        input.setPointer(point);
        input.send(at(Kind::leftMouseDown, time));
        input.send(at(Kind::leftMouseUp, time + 0.05));
    }
    bool shown() const { return controller->snapshot().has_value(); }
    // The read of a gesture ends within its wait and its limit; settle once it has.
    bool settle() {
        // isReading() is already true during the delay before the read, so this covers both
        // stages.
        return testing::waitUntil([this] { return !controller->isReading(); }, 3000);
    }
};

TEST(SelectionBarControllerTest, ADragMustPassSixPixelsAndAClickMustBeDouble) {
    struct Case {
        const char* name;
        std::function<void(Bar&)> act;
        int reads;
    };
    // The straight-line distance must be more than 6 px: 6 is not enough, 7 is, and 4 across with
    // 5 down is the square root of 41, about 6.4.
    const QList<Case> cases{
        {"drag of 6 px", [](Bar& b) { b.gesture({100, 100}, {106, 100}); }, 0},
        {"drag of 7 px", [](Bar& b) { b.gesture({100, 100}, {107, 100}); }, 1},
        {"diagonal drag of 6.4 px", [](Bar& b) { b.gesture({100, 100}, {104, 105}); }, 1},
        {"single click", [](Bar& b) { b.click({100, 100}, 10.0); }, 0},
        {"double click", [](Bar& b) {
             b.click({100, 100}, 10.0);
             b.click({100, 100}, 10.2);
         }, 1},
        {"two clicks far apart in time", [](Bar& b) {
             b.click({100, 100}, 10.0);
             b.click({100, 100}, 14.0);
         }, 0},
    };
    for (const Case& c : cases) {
        Bar bar;
        c.act(bar);
        ASSERT_TRUE(bar.settle()) << c.name;
        // Gives a read that should not have started the time to show up in the count. Without this
        // wait the cases that expect 0 would pass too early.
        QTest::qWait(SelectionBarController::readDelayMilliseconds + 50);
        ASSERT_TRUE(bar.settle()) << c.name;
        EXPECT_EQ(bar.reader->reads(), c.reads) << c.name;
        EXPECT_EQ(bar.shown(), c.reads > 0) << c.name;
    }
}

TEST(SelectionBarControllerTest, ASelectionShowsTheBarWithItsButtonsAndAKeyHidesIt) {
    Bar bar;
    bar.gesture({300, 310}, {380, 310});
    ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << "waited for the bar";
    EXPECT_EQ(bar.controller->snapshot()->text, QStringLiteral(" hello "));
    EXPECT_EQ(bar.controller->actions(),
              (QList<SelectionAction>{SelectionAction::copy, SelectionAction::define, SelectionAction::search,
                                      SelectionAction::todo, SelectionAction::snippet}));
    ASSERT_TRUE(bar.controller->panel());
    const QRect frame = bar.controller->panel()->geometry();
    // Centred over the selection, its lower edge 8 px above it.
    EXPECT_EQ(frame.y() + frame.height(), 300 - SelectionBarController::gap);
    // The selection starts at 300 and is 80 wide, so its middle is 340; the 1 px allows for the
    // rounding of QRect::center().
    EXPECT_NEAR(frame.center().x(), 340, 1);
    // It never takes the focus from the application the text is in.
    EXPECT_TRUE(bar.controller->panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(bar.controller->panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    // The gesture's press time reaches the reader, so a selection older than it is refused there.
    EXPECT_EQ(bar.reader->lastRequest().pressedAt, 10000u);

    bar.input.send(at(Kind::keyDown, 11.0));
    EXPECT_FALSE(bar.shown());
    EXPECT_FALSE(bar.controller->panel()->isVisible());
}

TEST(SelectionBarControllerTest, AKeyAButtonOrAScrollHidesTheBarButPointerMovesDoNot) {
    for (Kind dismissing : {Kind::keyDown, Kind::scrollWheel, Kind::rightMouseDown, Kind::otherMouseDown}) {
        Bar bar;
        bar.gesture({300, 310}, {380, 310});
        ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << int(dismissing);
        // Sent before the dismissing event, so that the same bar proves both halves: a move is
        // ignored and the next event is not.
        bar.input.send(at(Kind::mouseMoved, 11.0));
        EXPECT_TRUE(bar.shown()) << "a move of the pointer leaves the bar";
        bar.input.send(at(dismissing, 11.1));
        EXPECT_FALSE(bar.shown()) << int(dismissing);
        EXPECT_FALSE(bar.controller->panel()->isVisible()) << int(dismissing);
        // The dismissal watch ends with the bar: a later scroll reaches nobody.
        EXPECT_EQ(bar.input.liveMonitors(), 1) << int(dismissing);
    }
}

TEST(SelectionBarControllerTest, TheScreenLockingHidesTheBarAndDropsAReadOnItsWay) {
    Bar bar;
    bar.gesture({300, 310}, {380, 310});
    ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << "waited for the bar";
    // The lock reaches the controller within this call, so the bar is gone without turning the
    // event loop.
    bar.reader->lock();
    EXPECT_FALSE(bar.shown());
    EXPECT_FALSE(bar.controller->panel()->isVisible());

    // Locked during the wait before the read: nothing is read, nothing shows once it would have.
    bar.reader->setLocked(false);
    bar.gesture({300, 310}, {380, 310}, 20.0);
    ASSERT_TRUE(bar.controller->isReading());
    const int reads = bar.reader->reads();
    // Locked and unlocked again before the delay is over. The lock itself must cancel the read: a
    // check of the state at reading time would find the session open.
    bar.reader->lock();
    bar.reader->setLocked(false);
    EXPECT_FALSE(bar.controller->isReading());
    // Three delays are long enough for a read that was not dropped to have been counted.
    QTest::qWait(SelectionBarController::readDelayMilliseconds * 3);
    EXPECT_EQ(bar.reader->reads(), reads);
    EXPECT_FALSE(bar.shown());
}

TEST(SelectionBarControllerTest, OnlyTheBarItselfHoldsPressesBack) {
    Bar bar;
    // Our main window lying under another application's window does not swallow its selections.
    QWidget underneath;
    // Covers the gesture's points and also (500, 500) below, so the final press lands on our own
    // window and still hides the bar.
    underneath.setGeometry(0, 0, 600, 600);
    underneath.show();
    bar.gesture({100, 100}, {200, 100});
    ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << "waited for the bar over our own window";
    // A press on the bar's own buttons leaves it up.
    const QPoint onBar = bar.controller->panel()->geometry().center();
    bar.input.setPointer(onBar);
    bar.input.send(at(Kind::leftMouseDown, 20.0));
    EXPECT_TRUE(bar.shown());
    bar.input.setPointer({500, 500});
    bar.input.send(at(Kind::leftMouseDown, 21.0));
    EXPECT_FALSE(bar.shown());
}

TEST(SelectionBarControllerTest, NothingIsReadOrShownWhereTheBarMustStayAway) {
    // `reads` tells whether the text is expected to be read at all; in no case may the bar show.
    struct Case {
        const char* name;
        std::function<void(Bar&)> arrange;
        bool reads;
    };
    const QList<Case> cases{
        {"an excluded application in front", [](Bar& b) { b.windows.setActiveWindow(otherWindow); }, false},
        {"our own application in front", [](Bar& b) {
             // A window with this test's own process id stands for the launcher itself.
             platform::WindowDescription own;
             own.id = 0x600001;
             own.pid = QCoreApplication::applicationPid();
             b.windows.addWindow(own);
             b.windows.setActiveWindow(own.id);
         }, false},
        {"paused", [](Bar& b) { b.controller->pause(1800); }, false},
        {"switched off", [](Bar& b) { b.controller->change([](SelectionPreferences& p) { p.enabled = false; }); }, false},
        // The reader is asked, but the lock is checked first and no text is read.
        {"a locked session", [](Bar& b) { b.reader->setLocked(true); }, false},
        {"text of an excluded owner read for an allowed front window", [](Bar& b) {
             // The front window is the allowed editor, but the text belongs to a process
             // identified as an excluded application. That is known only after the read, so the
             // read is counted and its text dropped.
             b.identity.setProcess(editorProcess + 7, QStringLiteral("org.keepassxc.KeePassXC"));
             b.reader->setSelection(platform::SelectedText{QStringLiteral("secret"), std::nullopt, editorProcess + 7, std::nullopt});
         }, true},
        {"focus moved during the wait", [](Bar& b) {
             // Fires inside the delay. The read still takes place, but by the time of its answer
             // an excluded window is in front, so nothing is shown.
             QTimer::singleShot(20, [&b] { b.windows.setActiveWindow(otherWindow); });
         }, true},
    };
    for (const Case& c : cases) {
        Bar bar;
        c.arrange(bar);
        bar.gesture({100, 100}, {200, 100});
        QTest::qWait(SelectionBarController::readDelayMilliseconds + 60);
        ASSERT_TRUE(bar.settle()) << c.name;
        EXPECT_EQ(bar.reader->reads() > 0, c.reads) << c.name;
        EXPECT_FALSE(bar.shown()) << c.name;
    }
}

TEST(SelectionBarControllerTest, ANewerGestureReplacesTheReadWaitingBeforeIt) {
    Bar bar;
    bar.gesture({100, 100}, {200, 100});
    // Shorter than the delay, so the first gesture is still waiting when the second arrives.
    QTest::qWait(40);
    bar.reader->setSelection(platform::SelectedText{QStringLiteral("second"), std::nullopt, editorProcess, std::nullopt});
    bar.gesture({100, 200}, {200, 200}, 11.0);
    ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << "waited for the bar";
    // One read for two gestures: the first was replaced before it reached the reader.
    EXPECT_EQ(bar.reader->reads(), 1);
    EXPECT_EQ(bar.controller->snapshot()->text, QStringLiteral("second"));
}

TEST(SelectionBarControllerTest, AReadStuckInAnApplicationRefusesTheNextUntilItAnswers) {
    Bar bar;
    bar.reader->setHang(true);
    bar.gesture({100, 100}, {200, 100});
    ASSERT_TRUE(testing::waitUntil([&] { return bar.reader->reads() == 1; }, 3000)) << "waited for the first read";
    // The controller stops waiting when its time limit passes, although the read itself still
    // hangs on the pool.
    ASSERT_TRUE(bar.settle());
    EXPECT_FALSE(bar.shown());
    // The first read still hangs: the gate (limit 1) refuses the second without asking.
    bar.gesture({100, 100}, {200, 100}, 12.0);
    // Waits past the delay, so a second read would have been counted if the gate had let it
    // through.
    QTest::qWait(SelectionBarController::readDelayMilliseconds + 60);
    ASSERT_TRUE(bar.settle());
    EXPECT_EQ(bar.reader->reads(), 1);
    bar.reader->setHang(false);
    // Time for the hanging read to return and free the gate; a gesture sent too early would be
    // refused like the one before.
    QTest::qWait(50);
    bar.gesture({100, 100}, {200, 100}, 14.0);
    ASSERT_TRUE(testing::waitUntil([&] { return bar.shown(); }, 3000)) << "waited for the bar after the release";
    // The first and the third gesture; the refused one never reached the reader.
    EXPECT_EQ(bar.reader->reads(), 2);
}

TEST(SelectionBarControllerTest, ActionsUseTheSelectionAndMarkOnlyWhatWasDone) {
    Bar bar;
    // Shows the bar directly, without a gesture or a read. The text has a space and a line break
    // around it to tell apart what the actions pass on.
    bar.controller->show(SelectionSnapshot{QStringLiteral(" hello \n"), std::nullopt}, {200, 200}, false);
    ASSERT_TRUE(bar.shown());

    bar.controller->perform(SelectionAction::copy);
    // Copy keeps the text byte for byte, with the space and the line break, while the to-do hook
    // below gets it trimmed.
    EXPECT_EQ(bar.pasteboard.data(QStringLiteral("text/plain;charset=utf-8")).value_or(QByteArray()),
              QByteArray(" hello \n"));
    EXPECT_EQ(bar.controller->done(), SelectionAction::copy);

    // A hook that refuses leaves no mark; one that accepts gets the trimmed text.
    QString todo;
    bar.controller->addTodo = [&todo](const QString& text) {
        todo = text;
        return false;
    };
    bar.controller->perform(SelectionAction::todo);
    EXPECT_EQ(todo, QStringLiteral("hello"));
    // Still the mark of the copy: the refused action neither sets a mark nor clears the earlier
    // one.
    EXPECT_EQ(bar.controller->done(), SelectionAction::copy);
    bar.controller->saveSnippet = [](const QString&) { return true; };
    bar.controller->perform(SelectionAction::snippet);
    EXPECT_EQ(bar.controller->done(), SelectionAction::snippet);

    // Search with no address still counts as done and opens nothing; look-up opens dict:.
    bar.controller->searchURL = [](const QString&) -> std::optional<QUrl> { return std::nullopt; };
    bar.controller->perform(SelectionAction::search);
    EXPECT_EQ(bar.controller->done(), SelectionAction::search);
    EXPECT_TRUE(bar.opened.isEmpty());
    bar.controller->perform(SelectionAction::define);
    // Stops here if the list is empty, since first() on an empty list is not allowed.
    ASSERT_EQ(bar.opened.size(), 1);
    EXPECT_EQ(bar.opened.first().toString(), QStringLiteral("dict://hello"));
    // Opened actions hide the bar a tenth of a second later.
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.shown(); }, 2000)) << "waited for the bar to hide";
}

TEST(SelectionBarControllerTest, PausesAreStoredAndUntilTomorrowMeansMidnight) {
    Bar bar;
    // One minute before midnight, so a pause of 24 hours and a pause until the next date give
    // different results.
    bar.now = QDateTime(QDate(2026, 12, 28), QTime(23, 59));
    bar.controller->show(SelectionSnapshot{QStringLiteral("hello"), std::nullopt}, {200, 200}, false);
    bar.controller->pauseUntilTomorrow();
    EXPECT_FALSE(bar.shown());
    EXPECT_EQ(bar.controller->preferences().pausedUntil, QDateTime(QDate(2026, 12, 29), QTime(0, 0)));
    // Reads the bytes back from the defaults, to prove the pause was saved and not just held in
    // memory.
    const auto stored = SelectionPreferences::decode(
        bar.defaults.data(QString::fromLatin1(SelectionPreferences::key)).value_or(QByteArray()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pausedUntil, bar.controller->preferences().pausedUntil);
    // No duration means the pause is lifted.
    bar.controller->pause(std::nullopt);
    EXPECT_FALSE(bar.controller->preferences().pausedUntil);
}

TEST(SelectionBarControllerTest, SwitchingOffWhileShownHidesAndStopsWatching) {
    Bar bar;
    EXPECT_TRUE(bar.controller->isWatching());
    bar.controller->show(SelectionSnapshot{QStringLiteral("hello"), std::nullopt}, {200, 200}, false);
    bar.controller->change([](SelectionPreferences& p) { p.enabled = false; });
    EXPECT_FALSE(bar.shown());
    EXPECT_FALSE(bar.controller->isWatching());
    // Both the watch for gestures and the one that dismisses a shown bar have ended.
    EXPECT_EQ(bar.input.liveMonitors(), 0);

    // Stored data that is no object leaves the default record, and the data, alone.
    Bar unreadable(false, "[1, 2]");
    EXPECT_FALSE(unreadable.controller->preferences().enabled);
    EXPECT_EQ(unreadable.defaults.data(QString::fromLatin1(SelectionPreferences::key)), QByteArray("[1, 2]"));
}

TEST(SelectionBarControllerTest, PlacementKeepsTheBarNearTheSelectionAndOnTheScreen) {
    // Two screens side by side. On the first the top 30 px are not available, so `visible` differs
    // from `frames` there.
    const QList<QRect> frames{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)};
    const QList<QRect> visible{QRect(0, 30, 1000, 770), QRect(1000, 0, 1000, 800)};
    const QSize bar(200, 40);
    struct Case {
        const char* name;
        std::optional<QRect> bounds;
        QPoint point;
        QPoint expected;
    };
    // The bar is 200 by 40, the gap 8. Over the selection: x = 400 + 50 - 100 = 350 and y = 300 -
    // 8 - 40 = 252. At the top y would be -8, above the visible 30, so it goes under: 40 + 20 + 8
    // = 68. At the edges x is held 4 px inside the screen: 10 - 100 becomes 4, and 895 becomes
    // 1000 - 200 - 4 = 796. The second screen is chosen by the point.
    const QList<Case> cases{
        {"over the selection", QRect(400, 300, 100, 20), {450, 310}, {350, 252}},
        {"at the top it goes under", QRect(400, 40, 100, 20), {450, 50}, {350, 68}},
        {"no bounds: over the point", std::nullopt, {500, 400}, {400, 352}},
        {"left edge", std::nullopt, {10, 400}, {4, 352}},
        {"right edge", std::nullopt, {995, 400}, {796, 352}},
        {"second screen", std::nullopt, {1500, 400}, {1400, 352}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionBarController::placement(bar, c.bounds, c.point, frames, visible), c.expected) << c.name;
    // No screen at all: placed without clamping.
    EXPECT_EQ(SelectionBarController::placement(bar, std::nullopt, {5, 5}, {}, {}), QPoint(-95, -43));
}

TEST(SelectionBarControllerTest, SelectedPathsOnNetworkOrAutomountedFileSystemsAreNeverLookedAt) {
    // Lines in the form of the kernel's mount table: source, mount point, type, options. A space
    // in a mount point is written there as \040, so it must be decoded before "/media/My Disk" can
    // match.
    const QByteArray mounts = "/dev/sda1 / ext4 rw 0 0\n"
                              "server:/export /mnt/nfs nfs4 rw 0 0\n"
                              "systemd-1 /net autofs rw 0 0\n"
                              "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                              "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n";
    struct Case {
        const char* path;
        bool local;
    };
    // The deepest mount point decides: "/" holds all of these paths, yet /mnt/nfs/file belongs to
    // the nfs4 mount. Whole path components are compared, so /mnt/nfsx is not under /mnt/nfs and
    // falls back to the local root.
    const QList<Case> cases{{"/home/u/notes.md", true},  {"/mnt/nfs/file", false},      {"/mnt/nfsx/file", true},
                            {"/net/host/share", false},  {"/run/user/1000/gvfs/smb", false},
                            {"/media/My Disk/a", true}};
    // The mount table is passed in as text, so neither the machine's own mounts nor the paths
    // themselves have to exist.
    for (const Case& c : cases)
        EXPECT_EQ(SelectionBarController::isLocalPath(QString::fromUtf8(c.path), mounts), c.local) << c.path;
}

} // namespace
} // namespace talvorn
