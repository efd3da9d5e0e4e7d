/*
 * Exercises the application delegate over a faked platform: quitting and relaunching, reporting a
 * failed restart at the next launch, moving the program, routing opened files and coordinating a
 * quit. The fixture's defaults, process launcher and notifications outlive each delegate, so
 * building a second delegate on them plays the next launch. A delegate is usually prepared with
 * its guard, relaunch arguments or handlers first, then sent the launch or termination call. The
 * outcome is read from the recorded spawns, stored values, posted notifications and the quit
 * signal.
 */
#include "TALVORN/shell/delegate/StatisticsTerminationDelegate.h"

#include "TALVORN/shell/entry/RelaunchCommand.h"
#include "TALVORN/shell/entry/scenes/AppMover.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace talvorn {
namespace {

using platform::FakeProcessLauncher;
using testing::SceneTestModel;

const QString counterKey = QStringLiteral("talvorn.unfinishedLaunches.v1");
const QString program = QStringLiteral("/home/someone/TALVORN/TALVORN");

// Agrees to the question it is asked and counts how often that happens. A failure shown by the
// mover fails the running test with the failure's own text.
class AcceptingPrompter final : public AppMover::Prompter {
public:
    // The mover owns the prompter, so the count lives in the fixture, where a test can still read
    // it.
    explicit AcceptingPrompter(int& asked)
        : m_asked(asked) {}
    AppMover::Answer ask(const AppMover::Question&) override {
        ++m_asked;
        return {true, false};
    }
    void showFailure(const QString&, const QString& informativeText) override {
        ADD_FAILURE() << informativeText.toStdString();
    }

private:
    int& m_asked;
};

class DelegateTest : public ::testing::Test {
protected:
    // The process number and executable set here come back in the expected relaunch commands. The
    // counter starts at 1 so that its removal at termination can be seen.
    void SetUp() override {
        platform::RunningApplication current;
        current.pid = 4711;
        current.identifier = platform::talvornApplicationIdentifier();
        current.executable = program;
        app.runningApplications->setCurrent(current);
        app.defaults->setValue(counterKey, qint64(1));
    }

    // Plays the user accepting the move offered at launch; answers where the moved program is.
    QString moveAtLaunch(StatisticsTerminationDelegate& delegate) {
        // Symbolic links are resolved first, so paths built here compare equal to resolved ones.
        // canonicalFilePath() returns an empty string for a missing path, so the temporary folder
        // has to exist already.
        const QString home = QFileInfo(talvorn::testing::temporaryFolder()).canonicalFilePath();
        const QString bundle = home + QStringLiteral("/Downloads/TALVORN");
        QDir().mkpath(bundle);
        // Opening for writing is enough to create the file, empty. The temporary QFile closes it
        // at the end of the statement.
        QFile(bundle + QStringLiteral("/TALVORN.portable")).open(QIODevice::WriteOnly);
        AppMover::Environment environment;
        environment.homeFolder = home;
        environment.runningBundle = bundle;
        environment.programPath = QStringLiteral("TALVORN");
        // The environment only borrows the trash as a raw pointer. The fixture's platform keeps
        // owning it and must outlive the mover.
        environment.trash = app.platform.trash.get();
        environment.runningApplications = app.runningApplications;
        // The mover has to be in place before launching finishes, because the offer is made during
        // that call.
        delegate.setAppMover(
            std::make_unique<AppMover>(environment, std::make_unique<AcceptingPrompter>(asked)));
        delegate.applicationDidFinishLaunching();
        // The path is put together from the home folder and not read back from the delegate, so
        // callers can compare the delegate's own answer with it.
        return home + QStringLiteral("/Applications/TALVORN/TALVORN");
    }

    // Each call gives a fresh delegate on the same stored defaults, which is how the tests play
    // one launch after another.
    std::unique_ptr<StatisticsTerminationDelegate> makeDelegate() {
        auto delegate = std::make_unique<StatisticsTerminationDelegate>(app.platform);
        // Termination removes the launch counter only through this guard. A delegate without one
        // leaves the counter alone.
        delegate->setLaunchGuard(LaunchGuard{app.defaults});
        return delegate;
    }

    // Declared in the fixture, this outlives the delegates, which are local to the test bodies and
    // work on its platform.
    SceneTestModel app;
    int asked = 0;
};

TEST_F(DelegateTest, TerminationRemovesTheCounterAndStartsTheRequestedRelaunch) {
    struct Case {
        const char* name;
        // No value means that no relaunch was requested. An empty list is a request to relaunch
        // without arguments, and the two must not be mixed up.
        std::optional<QStringList> arguments;
    };
    for (const Case& c : {Case{"safe mode", QStringList{QStringLiteral("--safe-mode")}},
                          Case{"normal", QStringList{}}, Case{"none", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The round before removed the counter, so it has to be set again for the removal to prove
        // anything.
        app.defaults->setValue(counterKey, qint64(1));
        auto launcher = std::make_unique<FakeProcessLauncher>();
        // The reference is taken before ownership moves into the platform; moving a unique_ptr
        // leaves the launcher at its address. It holds until the next round puts in another
        // launcher.
        FakeProcessLauncher& spawns = *launcher;
        app.platform.processLauncher = std::move(launcher);

        auto delegate = makeDelegate();
        if (c.arguments)
            delegate->setRelaunchArguments(*c.arguments);
        EXPECT_EQ(delegate->relaunchArguments(), c.arguments);
        // Termination is announced twice on purpose. The comparison below allows a single spawn,
        // so the second call must not start another copy.
        delegate->applicationWillTerminate();
        delegate->applicationWillTerminate();

        EXPECT_FALSE(app.defaults->value(counterKey).has_value());
        if (!c.arguments) {
            EXPECT_TRUE(spawns.spawns().isEmpty());
            continue;
        }
        const RelaunchCommand expected =
            makeRelaunchCommand(program, 4711, *c.arguments, delegate->restartNotePath());
        EXPECT_EQ(spawns.spawns(),
                  (QList<FakeProcessLauncher::Spawn>{{expected.program, expected.arguments}}));
    }
}

TEST_F(DelegateTest, ARestartThatCannotStartIsReportedOnceAtTheNextLaunch) {
    const QString failureKey = StatisticsTerminationDelegate::restartFailureKey;
    struct Case {
        const char* name;
        bool moved;
        QString sentence;
    };
    for (const Case& c :
         {Case{"requested relaunch", false,
               QStringLiteral("TALVORN couldn't start again after quitting. The relaunch couldn't start.")},
          Case{"moved copy", true,
               QStringLiteral(
                   "TALVORN couldn't open its moved copy after quitting. The relaunch couldn't start.")}}) {
        SCOPED_TRACE(c.name);
        app.defaults->setValue(counterKey, qint64(1));
        // The launcher keeps failing until the error is cleared below, so the restart attempted at
        // termination meets it.
        app.processLauncher->failWith(
            platform::PlatformError{QStringLiteral("The relaunch couldn't start.")});
        {
            // This delegate is gone at the end of the block. Whatever the next launch knows about
            // the failure has to come from the stored defaults.
            auto ending = makeDelegate();
            if (c.moved)
                moveAtLaunch(*ending);
            // An empty list still asks for a restart. In the moved case the moved copy takes
            // precedence, which is why that case expects the sentence about the moved copy.
            ending->setRelaunchArguments({});
            ending->applicationWillTerminate();
            // The application ends anyway; only the note stays.
            EXPECT_FALSE(app.defaults->value(counterKey).has_value());
            EXPECT_EQ(app.defaults->string(failureKey), c.sentence);
        }
        app.processLauncher->failWith(std::nullopt);

        auto& notifications = static_cast<platform::FakeNotifications&>(*app.platform.notifications);
        // Both cases post to the same fake, so the check counts from here and not from zero.
        const qsizetype before = notifications.posted().size();
        // Two launches that each finish twice make four chances to report. Only one notification
        // may come of them, so the stored sentence has to be removed once it is reported.
        for (int launch = 0; launch < 2; ++launch) {
            auto next = makeDelegate();
            next->applicationDidFinishLaunching();
            next->applicationDidFinishLaunching();
        }
        ASSERT_EQ(notifications.posted().size(), before + 1);
        EXPECT_EQ(notifications.posted().last().title, QStringLiteral("TALVORN didn't restart"));
        EXPECT_EQ(notifications.posted().last().body, c.sentence);
        EXPECT_FALSE(app.defaults->value(failureKey).has_value());
    }
}

TEST_F(DelegateTest, ARestartThatStartsLeavesNothingToReport) {
    auto delegate = makeDelegate();
    delegate->setRelaunchArguments({});
    delegate->applicationWillTerminate();
    // The empty argument list has to produce a spawn; without this check the missing failure note
    // would prove nothing.
    EXPECT_EQ(app.processLauncher->spawns().size(), 1);
    EXPECT_FALSE(app.defaults->value(StatisticsTerminationDelegate::restartFailureKey).has_value());
}

TEST_F(DelegateTest, AStoredRestartFailureOfAnotherKindIsRemovedWithoutANotification) {
    // A number is stored where a sentence belongs. The entry must still be cleared, or it would
    // stay behind for later launches.
    app.defaults->setValue(StatisticsTerminationDelegate::restartFailureKey, qint64(3));
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(app.defaults->value(StatisticsTerminationDelegate::restartFailureKey).has_value());
    EXPECT_TRUE(static_cast<platform::FakeNotifications&>(*app.platform.notifications).posted().isEmpty());
}

TEST_F(DelegateTest, WhatTheDetachedRestartCouldNotOpenIsReportedOnceAtTheNextLaunch) {
    auto& notifications = static_cast<platform::FakeNotifications&>(*app.platform.notifications);
    struct Case {
        QByteArray note;
        QString sentence; // empty: nothing is reported
    };
    // The known notes end in a line break, which must not keep them from being recognised. The
    // unknown one has to be deleted as well, but without a notification.
    for (const Case& c : {Case{"start\n", QStringLiteral("TALVORN didn't open again after quitting: the new "
                                                         "copy ended right after starting, three times in a "
                                                         "row. If it keeps ending, hold Shift while it opens "
                                                         "to start it in safe mode.")},
                          Case{"waited\n", StatisticsTerminationDelegate::restartNoteSentence(
                                               RelaunchCommand::failureWaited)},
                          Case{"something else", QString()}}) {
        SCOPED_TRACE(c.note.toStdString());
        auto delegate = makeDelegate();
        const QString note = delegate->restartNotePath();
        ASSERT_FALSE(note.isEmpty());
        // The note's folder may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(note).path());
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.note);
        // Closing writes out the buffered bytes, so the delegate finds the whole note on disk.
        file.close();

        const qsizetype before = notifications.posted().size();
        delegate->applicationDidFinishLaunching();
        // A second launch right after the first must add nothing, so the count below may grow by
        // one at most.
        makeDelegate()->applicationDidFinishLaunching();
        EXPECT_FALSE(QFileInfo::exists(note));
        if (c.sentence.isEmpty()) {
            EXPECT_EQ(notifications.posted().size(), before);
            continue;
        }
        ASSERT_EQ(notifications.posted().size(), before + 1);
        EXPECT_EQ(notifications.posted().last().title, StatisticsTerminationDelegate::restartFailureTitle);
        EXPECT_EQ(notifications.posted().last().body, c.sentence);
    }
}

TEST_F(DelegateTest, WithoutALaunchGuardTheCounterStays) {
    // Built directly and not through makeDelegate(), which would set the guard.
    StatisticsTerminationDelegate delegate(app.platform);
    delegate.applicationWillTerminate();
    EXPECT_EQ(app.defaults->integer(counterKey), 1);
    EXPECT_TRUE(app.processLauncher->spawns().isEmpty());
}

TEST_F(DelegateTest, OpenFilesHandsOverTheFirstArchiveOnly) {
    // Each row pairs the files handed over with the one archive expected to open. Letter case does
    // not matter, and numbered parts such as ".r05" and ".7z.001" count as archives. In the last
    // row "file.1234" has too many digits to be a part and "r05" has no dot before it, so nothing
    // opens.
    const QList<QPair<QStringList, QString>> cases = {
        {{QStringLiteral("/f/notes.txt"), QStringLiteral("/f/Backup.part1.rar")},
         QStringLiteral("/f/Backup.part1.rar")},
        {{QStringLiteral("/f/PHOTOS.ZIP"), QStringLiteral("/f/other.zip")}, QStringLiteral("/f/PHOTOS.ZIP")},
        {{QStringLiteral("/f/data.r05")}, QStringLiteral("/f/data.r05")},
        {{QStringLiteral("/f/Film.7z.001")}, QStringLiteral("/f/Film.7z.001")},
        {{QStringLiteral("/f/logs.tar.gz")}, QStringLiteral("/f/logs.tar.gz")},
        {{QStringLiteral("/f/file.1234"), QStringLiteral("/f/notes.txt"), QStringLiteral("/f/r05")},
         QString()},
    };
    auto delegate = makeDelegate();
    delegate->openFiles({QStringLiteral("/f/a.zip")}); // no handler yet: nothing happens
    QStringList opened;
    delegate->setOpenArchive([&opened](const QString& path) { opened.append(path); });
    for (const auto& [files, expected] : cases) {
        // The handler keeps appending to the same list, so each row starts by emptying it.
        opened.clear();
        delegate->openFiles(files);
        EXPECT_EQ(opened, expected.isEmpty() ? QStringList{} : QStringList{expected})
            << files.join(u' ').toStdString();
    }
}

// The review's case: "TALVORN picture.png" did nothing and said nothing, though the help says files
// go to the tool that opens them.
TEST_F(DelegateTest, EachFileGoesToTheToolForItsTypeAndTheRestAreAnswered) {
    using Tool = StatisticsTerminationDelegate::FileTool;
    EXPECT_EQ(StatisticsTerminationDelegate::toolForFile(QStringLiteral("/f/picture.PNG")), Tool::images);
    EXPECT_EQ(StatisticsTerminationDelegate::toolForFile(QStringLiteral("/f/scan.pdf")), Tool::pdf);
    EXPECT_EQ(StatisticsTerminationDelegate::toolForFile(QStringLiteral("/f/a.tar.gz")), Tool::archives);
    EXPECT_EQ(StatisticsTerminationDelegate::toolForFile(QStringLiteral("/f/notes.txt")), std::nullopt);

    auto delegate = makeDelegate();
    QStringList opened;
    const QStringList files{QStringLiteral("/f/picture.png"), QStringLiteral("/f/scan.pdf"), QStringLiteral("/f/a.zip"),
                            QStringLiteral("/f/b.zip"), QStringLiteral("/f/notes.txt")};
    // The return value lists the files that were not opened, in the order they were given.
    EXPECT_EQ(delegate->openFiles(files), files) << "no tool installed: none is opened, all are answered";
    // The PDF tool is left without a handler on purpose. A file of a known type whose tool is
    // missing has to be returned like one of an unknown type.
    for (const Tool tool : {Tool::images, Tool::archives})
        delegate->setOpenFile(tool, [&opened, tool](const QString& path) {
            opened.append(QString::number(int(tool)) + QLatin1Char(':') + path);
        });
    // "b.zip" comes back although archives have a handler, because a single call hands over only
    // the first archive.
    EXPECT_EQ(delegate->openFiles(files),
              (QStringList{QStringLiteral("/f/scan.pdf"), QStringLiteral("/f/b.zip"), QStringLiteral("/f/notes.txt")}));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("%1:/f/picture.png").arg(int(Tool::images)),
                                   QStringLiteral("%1:/f/a.zip").arg(int(Tool::archives))}));
    // The sentence names only the last part of the path, so "/f/notes.txt" appears as "notes.txt".
    EXPECT_EQ(StatisticsTerminationDelegate::cannotOpenSentence(QStringLiteral("/f/notes.txt")),
              QStringLiteral("TALVORN has no tool that opens “notes.txt”: it opens archives, pictures and PDF documents."));
}

TEST_F(DelegateTest, KeepsSurfacesAliveUntilItGoes) {
    auto delegate = makeDelegate();
    auto surface = std::make_unique<QObject>();
    // A QPointer turns null when its object is deleted, so it can watch the surface after
    // ownership has moved to the delegate.
    QPointer<QObject> watched = surface.get();
    delegate->keepSurface(std::move(surface));
    EXPECT_TRUE(watched);
    delegate.reset();
    EXPECT_FALSE(watched);
}

TEST_F(DelegateTest, AMoveOfferedAtLaunchOpensTheMovedCopyAtTermination) {
    auto delegate = makeDelegate();
    // The spy has to be connected before the launch, since accepting the move requests the quit
    // during it.
    QSignalSpy quit(delegate.get(), &StatisticsTerminationDelegate::quitRequested);
    const QString moved = moveAtLaunch(*delegate);
    // Finishing the launch a second time must neither repeat the offer nor request another quit.
    // Both counts below stay at 1.
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(delegate->relaunchApplication(), moved);

    // The moved copy wins over a relaunch requested afterwards, and opens without arguments.
    delegate->setRelaunchArguments({QStringLiteral("--safe-mode")});
    delegate->applicationWillTerminate();
    const RelaunchCommand expected = makeRelaunchCommand(moved, 4711, {}, delegate->restartNotePath());
    EXPECT_EQ(app.processLauncher->spawns(),
              (QList<FakeProcessLauncher::Spawn>{{expected.program, expected.arguments}}));
}

TEST_F(DelegateTest, AQuitRequestEndsTheApplicationOnlyOnceTheQuitCoordinatorAgrees) {
    struct Case {
        const char* name;
        bool pending;
        bool deferred;
        bool refuses;
        int quits;
    };
    for (const Case& c :
         {Case{"nothing pending", false, false, false, 1}, Case{"held", true, false, false, 1},
          Case{"deferred", true, true, false, 1}, Case{"refused", true, false, true, 0}}) {
        SCOPED_TRACE(c.name);
        auto delegate = makeDelegate();
        // The request is there to be kept or dropped: only the refused case may lose it.
        delegate->setRelaunchArguments({QStringLiteral("--safe-mode")});
        QObject tool;
        QuitComponent row;
        row.owner = &tool;
        // These callbacks hold the loop's case by reference. That works because the delegate that
        // calls them is destroyed within the same round.
        row.allowsQuit = [&c] {
            return !c.refuses;
        };
        row.hasPendingWork = [&c] {
            return c.pending;
        };
        row.needsRunningApplication = [&c] {
            return c.deferred;
        };
        delegate->quitCoordinator().setComponent(QuitSlot::clipboard, row);
        QSignalSpy quits(delegate.get(), &StatisticsTerminationDelegate::quitRequested);

        delegate->requestQuit();
        // A quit may need several turns of the event loop before it is signalled. The refused case
        // gets the same turns, so its count of 0 is not simply read too early.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(quits.size(), c.quits);
        EXPECT_FALSE(delegate->quitCoordinator().isRunning());
        // A refused quit forgets the relaunch; one that goes through keeps it for the way out.
        EXPECT_EQ(delegate->relaunchArguments().has_value(), !c.refuses);
    }
}

TEST_F(DelegateTest, AnUnattendedQuitAsksNobodyAndEndsWithinItsLimit) {
    // Counts what the review would have asked the user.
    struct CountingPrompter final : QuitReview::Prompter {
        explicit CountingPrompter(int& asked) : m_asked(asked) {}
        bool confirmQuit(const QuitReview::Alert&) override {
            ++m_asked;
            // The answer would cancel the quit, so a review that did ask would show up as a
            // missing quit signal as well as in the count.
            return false;
        }
        int& m_asked;
    };
    for (const bool finishes : {true, false}) {
        SCOPED_TRACE(finishes ? "the tool finishes" : "the tool never finishes");
        auto delegate = makeDelegate();
        int prompts = 0;
        delegate->quitReview().setPrompter(std::make_unique<CountingPrompter>(prompts));
        QObject tool;
        QuitComponent row;
        row.owner = &tool;
        row.hasPendingWork = [] { return true; };
        // Reports completion at once or never calls back at all. The second case leaves the time
        // limit as the only way out.
        row.finishForQuit = [finishes](QuitComponent::Done done) {
            if (finishes)
                done();
        };
        // Unfinished archive output is a finding that normally brings up an alert, so the review
        // would have something to ask here.
        row.findings = [] { return std::vector<QuitFinding>{{QuitFinding::Concern::partialArchiveOutput, {}}}; };
        delegate->quitCoordinator().setComponent(QuitSlot::archives, row);
        QSignalSpy quits(delegate.get(), &StatisticsTerminationDelegate::quitRequested);

        delegate->requestUnattendedQuit(std::chrono::milliseconds(100));
        if (finishes) {
            // The signal may already have arrived, and wait() only notices new ones, so the count
            // is looked at first. The 50 ms stay below the 100 ms limit, so a quit forced by the
            // limit cannot pass for a prompt one.
            EXPECT_TRUE(quits.size() == 1 || quits.wait(50)) << "the review is skipped, nothing waits";
            // Waits past the 100 ms limit, so a deadline that was still running would show up as a
            // second quit.
            QTest::qWait(150);
            EXPECT_EQ(quits.size(), 1) << "the deadline goes once the quit came in time";
        } else {
            EXPECT_EQ(quits.size(), 0);
            // The limit is 100 ms; the much longer wait only leaves room for a slow machine and
            // ends as soon as the signal comes.
            EXPECT_TRUE(quits.wait(2000)) << "the limit ends the application anyway";
        }
        EXPECT_EQ(prompts, 0);
    }
}

} // namespace
} // namespace talvorn
