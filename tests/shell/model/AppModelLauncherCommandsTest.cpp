/*
 * Drives an app model built on fake platform services through its launcher: the tests run a
 * launcher row or call one of its hooks, then read the outcome from the fakes. A test puts its
 * fakes into `platform` first, then calls makeModel() and settle(), and only then acts, because
 * the model works with the services it was made with. Ownership of a fake moves into `platform`,
 * while the test keeps a raw pointer to steer and inspect it. Where an outcome arrives through the
 * event loop, the test waits for something observable before checking the rest.
 */
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FakeSystemActions.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QFile>
#include <QTimer>
#include <algorithm>

namespace talvorn::testing {
namespace {

// The fake system actions go in from the constructor, so each test on this fixture, the
// table-driven one included, can read what was run. The other fakes go in through the helpers or
// by hand, before makeModel().
class AppModelLauncherCommandsTest : public AppModelTest {
protected:
    AppModelLauncherCommandsTest() {
        auto actions = std::make_unique<platform::FakeSystemActions>();
        // Taken before the move, since the unique_ptr is empty afterwards.
        systemActions = actions.get();
        platform.systemActions = std::move(actions);
    }

    // The fakes the model is made with, kept for the test to drive and read.
    platform::FakeKeySender* fakeKeys(quint32 focused) {
        auto keys = std::make_unique<platform::FakeKeySender>();
        platform::FakeKeySender* kept = keys.get();
        // Focus is set before the model exists, so it never sees another window in front first.
        // The tests aim at window 42: fakeKeys(42) means the target is already in front,
        // fakeKeys(7) that another window is.
        kept->setFocusedWindow(focused);
        platform.keySender = std::move(keys);
        return kept;
    }
    platform::FakePasteboard* fakeBoard() {
        auto board = std::make_unique<platform::FakePasteboard>();
        platform::FakePasteboard* kept = board.get();
        platform.pasteboard = std::move(board);
        return kept;
    }
    platform::FakeNotifications* fakeNotifications() {
        auto notices = std::make_unique<platform::FakeNotifications>();
        platform::FakeNotifications* kept = notices.get();
        platform.notifications = std::move(notices);
        return kept;
    }

    // Not owned here: the object belongs to the pointer moved into `platform`, so this one is good
    // only while that owner lives.
    platform::FakeSystemActions* systemActions = nullptr;
};

TEST_F(AppModelLauncherCommandsTest, TheRadialCommandsAreLauncherRowsThatRunThroughTheModel) {
    auto model = makeModel();
    settle();
    LauncherController& launcher = model->launcher();
    // Shown first, so that the isShown() check after performAction() proves that running a command
    // closes the launcher, not merely that it was never open.
    launcher.show();
    QStringList ids;
    for (const LauncherEntry& entry : launcher.local())
        ids.append(entry.result.id);
    // The launcher itself and the commands this desktop has no way in for are not offered.
    for (const char* listed : {"cmd.screenshotArea", "cmd.leftHalf", "cmd.playPause", "cmd.keepAwake", "cmd.emoji", "cmd.lockScreen", "cmd.newTodo",
                               "cmd.toggleMicrophone", "cmd.nextWallpaper"})
        EXPECT_TRUE(ids.contains(QLatin1String(listed))) << listed;
    for (const char* left : {"cmd.launcher", "cmd.missionControl", "cmd.showDesktop"})
        EXPECT_FALSE(ids.contains(QLatin1String(left))) << left;

    // The projection compares the id of each row. The result points into the launcher's own rows,
    // so a missing row has to stop the test before the iterator is dereferenced.
    const auto lock = std::ranges::find(launcher.local(), QStringLiteral("cmd.lockScreen"), [](const LauncherEntry& e) { return e.result.id; });
    ASSERT_NE(lock, launcher.local().cend());
    EXPECT_EQ(lock->result.subtitle, QStringLiteral("System"));
    launcher.performAction(lock->result, 0);
    EXPECT_FALSE(launcher.isShown());
    ASSERT_TRUE(waitUntil([&] { return !systemActions->runs.isEmpty(); }, 2000)) << "the command never ran";
    // Comparing the whole list also shows that the command ran once and that nothing else ran
    // beside it.
    EXPECT_EQ(systemActions->runs, QList<platform::SystemAction>{platform::SystemAction::lockScreen});
    // The test ends only when indexing is over, so the model and its fakes are not destroyed in
    // the middle of it.
    ASSERT_TRUE(waitUntil([&] { return !launcher.isIndexing(); }, 5000));
}

TEST_F(AppModelLauncherCommandsTest, AnAnswerThatCouldNotBePastedStaysOnTheClipboardAndTheUserIsTold) {
    platform::FakeKeySender* sender = fakeKeys(42);
    // Control stays down through every poll: the paste never goes out.
    sender->setHeldModifiers(platform::KeyModifier::control);
    platform::FakePasteboard* pasteboard = fakeBoard();
    platform::FakeNotifications* notifications = fakeNotifications();
    // Puts other text on the clipboard first, so that finding "1,250.00" at the end shows that the
    // answer replaced it and that the user's copy was not put back after the failed paste.
    pasteboard->copyTextElsewhere(QStringLiteral("the user's copy"), 7);
    auto model = makeModel();
    settle();

    LauncherController& launcher = model->launcher();
    ASSERT_TRUE(launcher.hooks.pasteText);
    // Window 42 is the focused one, so the target is not what holds the paste back: the held
    // Control is.
    launcher.hooks.pasteText(QStringLiteral("1,250.00"), LauncherController::Target{42, 4242});
    // The notice marks the end of the attempt. Checking the clipboard and the sent keys before it
    // could pass while the paste was still being tried.
    ASSERT_TRUE(waitUntil([&] { return !notifications->posted().isEmpty(); }, 5000)) << "a notice of the failed paste";
    EXPECT_EQ(pasteboard->string(), QStringLiteral("1,250.00"));
    EXPECT_TRUE(sender->sent().isEmpty());
    EXPECT_EQ(notifications->posted().first().title, QStringLiteral("Answer Copied, Not Pasted"));
    EXPECT_TRUE(notifications->posted().first().body.contains(QStringLiteral("on the clipboard")))
        << notifications->posted().first().body.toStdString();
}

// A clipboard record chosen in the launcher goes through the picker's delivery: when the window it was
// for never comes back, the record stays copied and the user, in another program, is told.
TEST_F(AppModelLauncherCommandsTest, ARecordThatCouldNotBePastedStaysCopiedAndTheUserIsTold) {
    // Window 7 is in front and nothing moves the focus later, so the target, window 42, stays away
    // for the whole test.
    platform::FakeKeySender* sender = fakeKeys(7);
    platform::FakePasteboard* pasteboard = fakeBoard();
    platform::FakeNotifications* notifications = fakeNotifications();
    platform.windowSystem = std::make_unique<platform::FakeWindowSystem>();
    // The saved set is read when the model is made, so CLIP has to be saved before makeModel() for
    // the clipboard controller to be expected below.
    saveEnabled({QStringLiteral("CLIP")});
    auto model = makeModel();
    settle();
    ClipboardController* clipboard = model->clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return clipboard->isReady(); }, 5'000)) << "the saved clipboard is read";
    // The order matters: the saved clipboard is read, then monitoring starts, and only then is the
    // copy made, so that it falls in the time when history is on.
    clipboard->startMonitoring(false);
    ASSERT_TRUE(waitUntil([&] { return clipboard->isMonitoring(); }, 5'000)) << "history is on";
    pasteboard->copyTextElsewhere(QStringLiteral("a record"), 7);
    // The condition polls the pasteboard itself on each try, so the test does not depend on when
    // the controller would next look.
    ASSERT_TRUE(waitUntil([&] {
        clipboard->pollPasteboard();
        return !clipboard->library().entries.isEmpty();
    }, 5'000)) << "the copy is recorded";
    // Moves the clipboard on from the recorded text. Without this, the last check for "a record"
    // would pass even if the hook had never put the entry back. The test makes no poll between
    // here and reading entries.first().
    pasteboard->copyTextElsewhere(QStringLiteral("a later copy"), 7);

    LauncherController& launcher = model->launcher();
    ASSERT_TRUE(launcher.hooks.pasteClipboardEntry);
    // A process that runs: the picker pastes nothing for one that ended.
    launcher.hooks.pasteClipboardEntry(clipboard->library().entries.first().id,
                                       LauncherController::Target{42, QCoreApplication::applicationPid()});
    // The picker's own message goes into the failure text, so a timeout shows what it reported, if
    // anything.
    ASSERT_TRUE(waitUntil([&] { return !notifications->posted().isEmpty(); }, 5'000))
        << "a notice of the paste not made; the picker says: "
        << model->clipboardPicker().message().value_or(QString()).toStdString();
    EXPECT_EQ(notifications->posted().first().title, QStringLiteral("Copied, Not Pasted"));
    EXPECT_TRUE(notifications->posted().first().body.contains(QStringLiteral("did not come back")))
        << notifications->posted().first().body.toStdString();
    EXPECT_TRUE(sender->sent().isEmpty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("a record"));
    ASSERT_TRUE(waitUntil([&] { return !launcher.isIndexing(); }, 5000));
}

// A command is for the window the launcher opened over: it runs once that window is in front again,
// however late a busy window manager gives it back, and never on another window in its place.
struct ComingBackRow {
    const char* name;
    // Time until window 42 gets the focus, counted from just before the command is given; nullopt
    // means it never does.
    std::optional<std::chrono::milliseconds> comesBackAfter;
    // The expected outcome: true for one run and no notice, false for no run and one notice.
    bool runs;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
    // instead of its raw bytes.
    friend void PrintTo(const ComingBackRow& row, std::ostream* os) { *os << row.name; }
};

// Uses WithParamInterface rather than TestWithParam, because the fixture already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class AppModelLauncherComingBackTest : public AppModelLauncherCommandsTest,
                                       public ::testing::WithParamInterface<ComingBackRow> {};

TEST_P(AppModelLauncherComingBackTest, ACommandRunsOnlyOnceTheWindowItWasForIsBackInFront) {
    const ComingBackRow& row = GetParam();
    platform::FakeKeySender* sender = fakeKeys(7);
    platform::FakeNotifications* notifications = fakeNotifications();
    platform.windowSystem = std::make_unique<platform::FakeWindowSystem>();
    auto model = makeModel();
    settle();
    // Focus starts on window 7 and moves to 42 only when this timer fires. In the row that comes
    // back, the wait below outlasts the timer, since the command may run only after the focus has
    // moved.
    if (row.comesBackAfter)
        QTimer::singleShot(*row.comesBackAfter, [sender] { sender->setFocusedWindow(42); });

    LauncherController& launcher = model->launcher();
    ASSERT_TRUE(launcher.hooks.performCommand);
    launcher.hooks.performCommand(QStringLiteral("lockScreen"), LauncherController::Target{42, 4242});
    // Waits for either outcome, so a wrong one fails at the checks below, where it can be seen,
    // instead of as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !systemActions->runs.isEmpty() || !notifications->posted().isEmpty(); }, 5000))
        << "the command neither ran nor was refused";
    EXPECT_EQ(systemActions->runs.size(), row.runs ? 1 : 0);
    // An ASSERT, because first() is read next and needs a notice to be there.
    ASSERT_EQ(notifications->posted().size(), row.runs ? 0 : 1);
    if (!row.runs) {
        EXPECT_EQ(notifications->posted().first().title, QStringLiteral("Command Not Run"));
    }
    ASSERT_TRUE(waitUntil([&] { return !launcher.isIndexing(); }, 5000));
}

// The 600 ms delay lies well within the 5000 ms wait. Test names may hold only letters, digits and
// underscores, so the rows are called case0 and case1 after their index rather than by their names
// with spaces.
INSTANTIATE_TEST_SUITE_P(Table, AppModelLauncherComingBackTest,
                         ::testing::Values(ComingBackRow{"back after 600 ms", std::chrono::milliseconds(600), true},
                                           ComingBackRow{"never back", std::nullopt, false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(AppModelLauncherCommandsTest, AnItemThatCouldNotBeOpenedSaysWhy) {
    platform.processLauncher = std::make_unique<platform::FakeProcessLauncher>();
    platform::FakeNotifications* notifications = fakeNotifications();
    auto model = makeModel();
    settle();

    // A file gone since the search found it is refused before any handler starts.
    const QString gone = QStringLiteral("/nonexistent/TALVORN/wombatnotes.txt");
    model->launcher().hooks.openUrl(QUrl::fromLocalFile(gone));
    ASSERT_TRUE(waitUntil([&] { return !notifications->posted().isEmpty(); }, 5000)) << "a notice of the failed open";
    EXPECT_EQ(notifications->posted().first().title, QStringLiteral("Could Not Open"));
    // Only the start of the text is fixed: the path, a full stop and a space. The reason that
    // follows is left open.
    EXPECT_TRUE(notifications->posted().first().body.startsWith(QStringLiteral("Could not open ") + gone + QStringLiteral(". ")))
        << notifications->posted().first().body.toStdString();
    // The launcher itself says so too, for a session that shows no notifications.
    EXPECT_TRUE(model->launcher().isShown());
    // Both places must carry the same text, so a change to the wording has to reach the notice and
    // the launcher together.
    EXPECT_EQ(model->launcher().failure(), notifications->posted().first().body);
}

// An application the launcher starts from its entry starts in the folder the entry's Path names;
// with that folder gone it does not start at all, and the launcher says why.
TEST_F(AppModelLauncherCommandsTest, AnApplicationStartsInTheFolderItsEntryNamesAndNotAtAllWithoutIt) {
    auto processes = std::make_unique<platform::FakeProcessLauncher>();
    platform::FakeProcessLauncher* launched = processes.get();
    platform.processLauncher = std::move(processes);
    auto model = makeModel();
    settle();
    const QString folder = temporaryFolder();
    // Writes a minimal desktop entry in which only Path varies and returns its file name. The
    // QFile closes as the lambda returns, so the text is on disk before launchApplication() reads
    // it.
    const auto entry = [&](const QString& name, const QString& path) {
        const QString file = folder + u'/' + name;
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nType=Application\nName=Probe\nExec=/bin/true\nPath=" + path.toUtf8() + "\n");
        return file;
    };

    model->launcher().hooks.launchApplication(entry(QStringLiteral("here.desktop"), folder), {});
    ASSERT_TRUE(waitUntil([&] { return launched->spawns().size() == 1; }, 5000));
    EXPECT_EQ(launched->spawns().first().program, QStringLiteral("/bin/true"));
    EXPECT_EQ(launched->spawns().first().workingDirectory, folder);

    // This folder is never created. The entry file itself lies in the existing folder, so the
    // missing Path is the only thing that can stop the start.
    const QString gone = folder + QStringLiteral("/gone");
    model->launcher().hooks.launchApplication(entry(QStringLiteral("gone.desktop"), gone), {});
    ASSERT_TRUE(waitUntil([&] { return model->launcher().failure().has_value(); }, 5000));
    EXPECT_EQ(model->launcher().failure().value_or(QString()),
              QStringLiteral("The folder “%1” that this application starts in is not there.").arg(gone));
    // The one spawn is the earlier start from here.desktop. Its count is read after the failure
    // has appeared, when the second attempt has been decided.
    EXPECT_EQ(launched->spawns().size(), 1) << "nothing started elsewhere";
}

// An installed application started by its id (a launcher setting's row, the island, the ring, a
// workspace) starts in the folder its entry's Path names too, not in ours.
TEST_F(AppModelLauncherCommandsTest, AnApplicationStartedByItsIdStartsInTheFolderItsEntryNames) {
    auto processes = std::make_unique<platform::FakeProcessLauncher>();
    platform::FakeProcessLauncher* launched = processes.get();
    platform.processLauncher = std::move(processes);
    auto identity = std::make_unique<platform::FakeApplicationIdentity>();
    // The first item of the command is the program and the rest are its arguments, so Probe is
    // expected to spawn with just "--probe". Plain gets a command but no folder, for comparison.
    identity->setLaunchCommand(QStringLiteral("org.example.Probe"), {QStringLiteral("/bin/true"), QStringLiteral("--probe")});
    const QString folder = temporaryFolder();
    identity->setLaunchFolder(QStringLiteral("org.example.Probe"), folder);
    identity->setLaunchCommand(QStringLiteral("org.example.Plain"), {QStringLiteral("/bin/true")});
    platform.applicationIdentity = std::move(identity);
    auto model = makeModel();
    settle();

    model->launcher().hooks.launchDesktopId(QStringLiteral("org.example.Probe"));
    model->launcher().hooks.launchDesktopId(QStringLiteral("org.example.Plain"));
    // Read without waiting: both spawns must have been made by the time launchDesktopId() returns,
    // and in the order of the calls, as the indexes below rely on it.
    ASSERT_EQ(launched->spawns().size(), 2);
    EXPECT_EQ(launched->spawns()[0].arguments, QStringList{QStringLiteral("--probe")});
    EXPECT_EQ(launched->spawns()[0].workingDirectory, folder);
    EXPECT_EQ(launched->spawns()[1].workingDirectory, QString()) << "an entry without Path starts where we do";
}

} // namespace
} // namespace talvorn::testing
