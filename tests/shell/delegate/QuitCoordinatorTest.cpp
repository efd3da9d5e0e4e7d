/*
 * Drives a QuitCoordinator with fake tools and checks its replies, its signals and the order in
 * which it calls the tools' hooks. The fakes write "hook:slot" entries to one shared log, so the
 * order across tools can be compared as a single list. A held quit is answered with later and
 * settled by terminateReplied; a deferred one is answered with cancel and, once prepared, asked
 * for again through terminationRequested. The routine goes on in the event loop, so a test has to
 * run that loop before it reads the outcome. A cancel can also be a refusal, and then no routine
 * is running.
 */
#include "TALVORN/shell/delegate/QuitCoordinator.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace talvorn {
namespace {

using Reply = QuitCoordinator::Reply;
using S = QuitSlot;

// The enumerator's value is the index into the table, so the names must stand in the order of
// QuitSlot: value 3 gives "ocr". A slot added in the middle of the enum needs its name at the same
// place here, or the later entries are mislabelled.
QString nameOf(QuitSlot slot) {
    static const char* const names[] = {"archive",     "batteryHistory", "rename",     "ocr",
                                        "taskMonitor", "audioDevices",   "profiles",   "pdf",
                                        "videos",      "screenshots",    "clipboard",  "camera",
                                        "capture",     "appVolume",      "videoQuick", "screenRecording",
                                        "uninstaller", "fileRules",      "dimming",    "images",
                                        "archives",    "shelf",          "notes",      "keepAwake",
                                        "peerChanges"};
    return QString::fromLatin1(names[static_cast<int>(slot)]);
}

// Turns one of the coordinator's own order lists into expected log entries: "stop" with clipboard
// and camera gives "stop:clipboard", "stop:camera". Such a comparison proves that a phase follows
// its list, not that the list itself is right.
QStringList prefixed(const QString& hook, std::span<const QuitSlot> places) {
    QStringList names;
    for (QuitSlot slot : places)
        names.append(hook + QLatin1Char(':') + nameOf(slot));
    return names;
}

// Fake tools in their places, each recording every hook the coordinator calls.
class QuitCoordinatorTest : public ::testing::Test {
protected:
    // The review runs only when a routine reaches it, long after the members declared below have
    // been built. It reads proceedInReview at that moment, so a test can change the answer between
    // two quits.
    QuitCoordinator coordinator{[this](const std::vector<QuitFinding>& findings) {
        log.append(QStringLiteral("review"));
        reviews.push_back(findings);
        return proceedInReview;
    }};
    QStringList log;
    std::vector<std::vector<QuitFinding>> reviews;
    bool proceedInReview = true;
    // Keeps the fake tools' owners alive, since a component holds only a plain pointer. Erasing an
    // entry destroys the owner, which is how a test makes a tool vanish.
    std::map<QuitSlot, std::unique_ptr<QObject>> owners;

    // A tool with every hook, nothing pending, every save succeeding.
    QuitComponent fake(QuitSlot slot) {
        // A second fake for the same slot destroys the first one's owner, so the component
        // registered earlier counts as vanished until the new row is set in its place.
        owners[slot] = std::make_unique<QObject>();
        const QString name = nameOf(slot);
        QuitComponent row;
        row.owner = owners[slot].get();
        row.stopNow = [this, name] {
            log.append(QStringLiteral("stop:") + name);
        };
        row.hasPendingWork = [] {
            return false;
        };
        row.needsRunningApplication = [] {
            return false;
        };
        // Reports back within the call, so the routine never waits for this tool. Tests that need
        // a wait put in a hook that keeps or drops the callback.
        row.finishForQuit = [this, name](QuitComponent::Done done) {
            log.append(QStringLiteral("finish:") + name);
            done();
        };
        row.restoreAfterCancelledQuit = [this, name] {
            log.append(QStringLiteral("restore:") + name);
        };
        // saveHistory, saveRecords, endForQuit, allowsQuit and findings stay unset here; a test
        // adds the ones it is about.
        return row;
    }

    void fillEverySlot() {
        for (int i = 0; i < quitSlotCount; ++i)
            coordinator.setComponent(static_cast<QuitSlot>(i), fake(static_cast<QuitSlot>(i)));
    }

    // A tool in `slot` with pending work; deferred when it needs the application running.
    void pendingIn(QuitSlot slot, bool needsRunningApplication = false) {
        QuitComponent row = fake(slot);
        row.hasPendingWork = [] {
            return true;
        };
        // The flag is captured by value because the hook is called after this method has returned.
        row.needsRunningApplication = [needsRunningApplication] {
            return needsRunningApplication;
        };
        coordinator.setComponent(slot, row);
    }

    // Gives the event loop several passes, since a step handled in one pass may post the next. It
    // does not wait for time to pass, so it suits only routines whose hooks report at once or are
    // meant to stay stuck.
    static void runRoutine() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The pattern is anchored and includes the colon, so "stop" finds "stop:camera" but nothing
    // that merely contains the word, and the bare "review" entry matches no hook.
    QStringList entries(const QString& hook) const {
        return log.filter(QRegularExpression(QLatin1Char('^') + hook + QLatin1Char(':')));
    }
};

TEST_F(QuitCoordinatorTest, NothingPendingEndsAtOnceAfterTheImmediateStopsInOrder) {
    fillEverySlot();
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::now);
    runRoutine();
    // Comparing the whole log also shows that no finish hook ran and that running the event loop
    // afterwards added nothing.
    EXPECT_EQ(log, prefixed(QStringLiteral("stop"), QuitCoordinator::immediateStopOrder()));
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_TRUE(reviews.empty());
}

TEST_F(QuitCoordinatorTest, EmptyAndVanishedPlacesAreSkippedInEveryPhase) {
    coordinator.setComponent(S::clipboard, fake(S::clipboard));
    pendingIn(S::archive);
    coordinator.setComponent(S::fileRules, fake(S::fileRules));
    // The tool is registered first and destroyed afterwards, so its place is filled but its owner
    // is gone; the places never set are the empty ones.
    owners.erase(S::fileRules);
    QSignalSpy replies(&coordinator, &QuitCoordinator::terminateReplied);

    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::later);
    runRoutine();
    // The archive is alive and has both hooks, yet neither is logged: it stands in neither the
    // stop order nor the routine order. Its pending work serves only to hold the quit.
    EXPECT_EQ(log, (QStringList{"stop:clipboard", "finish:clipboard", "review"}));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(replies.at(0).at(0).toBool());
}

TEST_F(QuitCoordinatorTest, AHeldRoutineFinishesSavesReviewsAndOnlyThenEndsTrackedWork) {
    fillEverySlot();
    pendingIn(S::archive);
    for (QuitSlot slot : QuitCoordinator::historyOrder()) {
        QuitComponent row = fake(slot);
        // This row replaces the one pendingIn registered, so the archive's pending work has to be
        // set again. Without it nothing would be pending and the quit would end at once instead of
        // being held.
        if (slot == S::archive)
            row.hasPendingWork = [] {
                return true;
            };
        row.saveHistory = [this, slot](QuitComponent::Saved saved) {
            log.append(QStringLiteral("save:") + nameOf(slot));
            saved(true);
        };
        coordinator.setComponent(slot, row);
    }
    QuitComponent monitor = fake(S::taskMonitor);
    monitor.saveRecords = [this] {
        log.append(QStringLiteral("records:taskMonitor"));
        return true;
    };
    // Ending tracked work cannot be undone by a cancel, so this entry must come after the review
    // in the log.
    monitor.endForQuit = [this](QuitComponent::Done done) {
        log.append(QStringLiteral("end:taskMonitor"));
        done();
    };
    coordinator.setComponent(S::taskMonitor, monitor);
    QSignalSpy replies(&coordinator, &QuitCoordinator::terminateReplied);

    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::later);
    EXPECT_TRUE(coordinator.isRunning());
    EXPECT_FALSE(coordinator.defersTerminationRequest());
    // The immediate stops were logged inside the request itself. Dropping them leaves only what
    // the routine does from the event loop.
    log.clear();
    runRoutine();

    QStringList expected = prefixed(QStringLiteral("finish"), QuitCoordinator::routineOrder());
    expected << prefixed(QStringLiteral("save"), QuitCoordinator::historyOrder());
    expected << "records:taskMonitor"
             << "review"
             << "end:taskMonitor";
    EXPECT_EQ(log, expected);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(replies.at(0).at(0).toBool());
    EXPECT_FALSE(coordinator.isRunning());
    ASSERT_EQ(reviews.size(), 1u);
    // The review is held even when there is nothing to report.
    EXPECT_TRUE(reviews[0].empty());
}

TEST_F(QuitCoordinatorTest, ThePendingToolDecidesBetweenHeldAndDeferred) {
    struct Case {
        QuitSlot slot;
        bool needsRunningApplication;
        Reply reply;
    };
    std::vector<Case> cases;
    // Each case has a single pending tool, so the reply depends on that tool alone: later where it
    // can finish while the quit is held, cancel where it needs the application running.
    for (QuitSlot slot : QuitCoordinator::pendingOrder())
        cases.push_back({slot, false, Reply::later});
    for (QuitSlot slot : QuitCoordinator::deferralOrder())
        cases.push_back({slot, true, Reply::cancel});
    // Only the places that may need the application running can defer.
    cases.push_back({S::archive, true, Reply::later});
    cases.push_back({S::taskMonitor, true, Reply::later});
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.slot).toStdString() + (c.needsRunningApplication ? " deferring" : ""));
        // A fresh coordinator for each case keeps the other places empty. Its one tool has no stop
        // or finish hook, so the routine also has to pass over hooks that are not set.
        QuitCoordinator fresh{[](const std::vector<QuitFinding>&) {
            return true;
        }};
        auto owner = std::make_unique<QObject>();
        QuitComponent row;
        row.owner = owner.get();
        row.hasPendingWork = [] {
            return true;
        };
        row.needsRunningApplication = [&c] {
            return c.needsRunningApplication;
        };
        fresh.setComponent(c.slot, row);
        EXPECT_EQ(fresh.applicationShouldTerminate(), c.reply);
        // No tool here refuses a quit, so a cancel can only mean that the quit was deferred.
        EXPECT_EQ(fresh.defersTerminationRequest(), c.reply == Reply::cancel);
        runRoutine();
        EXPECT_FALSE(fresh.isRunning());
    }
}

TEST_F(QuitCoordinatorTest, TheRoutineWaitsForEachToolAndARepeatedRequestStartsNoSecondRoutine) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "held");
        log.clear();
        reviews.clear();
        // Holds the callback the coordinator hands to the fake, so the test decides when this tool
        // is finished.
        QuitComponent::Done finishOcr;
        pendingIn(S::clipboard, deferred);
        QuitComponent ocr = fake(S::ocr);
        ocr.finishForQuit = [this, &finishOcr](QuitComponent::Done done) {
            log.append(QStringLiteral("finish:ocr"));
            finishOcr = std::move(done);
        };
        coordinator.setComponent(S::ocr, ocr);
        coordinator.setComponent(S::camera, fake(S::camera));

        const Reply running = deferred ? Reply::cancel : Reply::later;
        EXPECT_EQ(coordinator.applicationShouldTerminate(), running);
        runRoutine();
        // The routine starts with ocr and waits there, so clipboard and camera have been stopped
        // but not yet finished. The stop hook of ocr is not called, as it is not among the
        // immediate stops.
        EXPECT_EQ(log, (QStringList{"stop:clipboard", "stop:camera", "finish:ocr"}));

        // Asked again while it waits: the immediate stops repeat, nothing else starts.
        EXPECT_EQ(coordinator.applicationShouldTerminate(), running);
        runRoutine();
        EXPECT_EQ(entries(QStringLiteral("finish")), QStringList{"finish:ocr"});
        // Two requests, each stopping clipboard and camera.
        EXPECT_EQ(entries(QStringLiteral("stop")).size(), 4);

        ASSERT_TRUE(finishOcr);
        finishOcr();
        finishOcr(); // A tool that reports twice moves the routine on once.
        runRoutine();
        // Had the second report counted, the routine would have moved on twice; each tool still
        // appears once, and in order.
        EXPECT_EQ(entries(QStringLiteral("finish")),
                  (QStringList{"finish:ocr", "finish:clipboard", "finish:camera"}));
        EXPECT_EQ(reviews.size(), 1u);
        EXPECT_FALSE(coordinator.isRunning());
        // A deferred routine that proceeded asks again, and that request ends at once.
        if (deferred) {
            EXPECT_TRUE(coordinator.preparedTermination());
            EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::now);
            // The prepared state serves one request. Once used up, a later quit looks at pending
            // work again.
            EXPECT_FALSE(coordinator.preparedTermination());
        }
    }
}

TEST_F(QuitCoordinatorTest, AToolThatGoesAwayWhileAwaitedLetsTheRoutineGoOn) {
    pendingIn(S::rename);
    QuitComponent ocr = fake(S::ocr);
    // Drops the callback, so the only thing that can move the routine on is the destruction of the
    // owner.
    ocr.finishForQuit = [](QuitComponent::Done) {
    };
    coordinator.setComponent(S::ocr, ocr);
    QuitComponent archive = fake(S::archive);
    archive.saveHistory = [](QuitComponent::Saved) {
    };
    coordinator.setComponent(S::archive, archive);
    QSignalSpy replies(&coordinator, &QuitCoordinator::terminateReplied);

    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::later);
    runRoutine();
    owners.erase(S::ocr);
    runRoutine();
    // The routine has left ocr behind and now waits for the archive's history, which is saved
    // before the review.
    EXPECT_TRUE(reviews.empty());
    owners.erase(S::archive);
    runRoutine();
    ASSERT_EQ(reviews.size(), 1u);
    // A history that went away has nothing left unsaved.
    EXPECT_TRUE(reviews[0].empty());
    EXPECT_EQ(replies.size(), 1);
}

TEST_F(QuitCoordinatorTest, TheReviewHearsOfUnsavedHistoriesRecordsAndEachToolsFindings) {
    pendingIn(S::archives);
    for (QuitSlot slot : QuitCoordinator::historyOrder()) {
        QuitComponent row = fake(slot);
        row.saveHistory = [slot](QuitComponent::Saved saved) {
            // The archive's save succeeds and the others fail. The failures are told as one
            // finding, however many histories they concern.
            saved(slot == S::archive);
        };
        coordinator.setComponent(slot, row);
    }
    QuitComponent monitor = fake(S::taskMonitor);
    monitor.saveRecords = [] {
        return false;
    };
    coordinator.setComponent(S::taskMonitor, monitor);
    // The slot archives is not the slot archive. This fake replaces the one from pendingIn, so its
    // pending work is set again to keep the quit held.
    QuitComponent archives = fake(S::archives);
    archives.hasPendingWork = [] {
        return true;
    };
    archives.findings = [] {
        return std::vector<QuitFinding>{
            {QuitFinding::Concern::partialArchiveOutput, QStringLiteral("/tmp/a.part")}};
    };
    coordinator.setComponent(S::archives, archives);

    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::later);
    runRoutine();
    ASSERT_EQ(reviews.size(), 1u);
    // The order is part of the check: histories first, then task records, then what the tools
    // themselves report.
    EXPECT_EQ(reviews[0],
              (std::vector<QuitFinding>{{QuitFinding::Concern::historiesNotSaved, {}},
                                        {QuitFinding::Concern::taskRecordsNotSaved, {}},
                                        {QuitFinding::Concern::partialArchiveOutput, "/tmp/a.part"}}));
}

TEST_F(QuitCoordinatorTest, ACancelledQuitRestoresEveryToolAndLeavesTrackedWorkRunning) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "held");
        log.clear();
        fillEverySlot();
        pendingIn(S::camera, deferred);
        QuitComponent monitor = fake(S::taskMonitor);
        monitor.endForQuit = [this](QuitComponent::Done done) {
            log.append(QStringLiteral("end:taskMonitor"));
            done();
        };
        coordinator.setComponent(S::taskMonitor, monitor);
        proceedInReview = false;
        QSignalSpy replies(&coordinator, &QuitCoordinator::terminateReplied);
        QSignalSpy again(&coordinator, &QuitCoordinator::terminationRequested);
        QSignalSpy refused(&coordinator, &QuitCoordinator::quitRefused);

        // The reply differs between the two rounds and is checked in other tests; here only what
        // follows the refused review counts.
        coordinator.applicationShouldTerminate();
        runRoutine();
        EXPECT_EQ(entries(QStringLiteral("restore")),
                  prefixed(QStringLiteral("restore"), QuitCoordinator::cancelOrder()));
        // With as many entries as there are slots, the comparison above covers a restore for the
        // tools in general, not just for those that were stopped.
        EXPECT_EQ(QuitCoordinator::cancelOrder().size(), std::size_t(quitSlotCount));
        EXPECT_TRUE(entries(QStringLiteral("end")).isEmpty());
        // Both kinds of quit announce the refusal once. Only the held one still owes an answer, so
        // terminateReplied carries false there and stays silent in the deferred round, which was
        // already answered with cancel.
        EXPECT_EQ(refused.size(), 1);
        EXPECT_EQ(again.size(), 0);
        if (deferred)
            EXPECT_EQ(replies.size(), 0);
        else
            EXPECT_EQ(replies, (QList<QVariantList>{{false}}));
        EXPECT_FALSE(coordinator.isRunning());
        EXPECT_FALSE(coordinator.preparedTermination());

        // The next request starts afresh.
        proceedInReview = true;
        // The camera still has pending work, so the request is held or deferred again, depending
        // on the round.
        EXPECT_NE(coordinator.applicationShouldTerminate(), Reply::now);
        runRoutine();
        // One entry in the whole round: the cancelled quit added none, and the one that proceeded
        // added this.
        EXPECT_EQ(entries(QStringLiteral("end")), QStringList{"end:taskMonitor"});
    }
}

TEST_F(QuitCoordinatorTest, ARefusingToolCancelsTheQuitBeforeAnythingStops) {
    fillEverySlot();
    pendingIn(S::clipboard);
    bool editorOpen = true;
    QuitComponent capture = fake(S::capture);
    // Reads the flag by reference each time it is asked, so the test can close the editor without
    // registering the tool again.
    capture.allowsQuit = [&editorOpen] {
        return !editorOpen;
    };
    coordinator.setComponent(S::capture, capture);
    QSignalSpy refused(&coordinator, &QuitCoordinator::quitRefused);

    // This cancel is a refusal, not a deferral: the clipboard's pending work would have held the
    // quit, but the log stays empty and no routine runs.
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::cancel);
    runRoutine();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(refused.size(), 1);
    EXPECT_FALSE(coordinator.isRunning());

    editorOpen = false;
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::later);
}

TEST_F(QuitCoordinatorTest, ARefusalAfterADeferredRoutineProceededRunsTheCancelPath) {
    fillEverySlot();
    pendingIn(S::clipboard, true);
    bool editorOpen = false;
    QuitComponent capture = fake(S::capture);
    capture.allowsQuit = [&editorOpen] {
        return !editorOpen;
    };
    coordinator.setComponent(S::capture, capture);
    QSignalSpy again(&coordinator, &QuitCoordinator::terminationRequested);

    // The editor is still closed, so this cancel comes from the clipboard, which needs the
    // application running.
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::cancel);
    runRoutine();
    ASSERT_EQ(again.size(), 1);
    ASSERT_TRUE(coordinator.preparedTermination());

    // An editor with unsaved edits opened meanwhile and refuses the request the routine made.
    editorOpen = true;
    log.clear();
    // A prepared quit would otherwise end at once, so this shows that the tools are asked for
    // permission even then.
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::cancel);
    EXPECT_FALSE(coordinator.preparedTermination());
    // The log was cleared just before, so the restores are all that happened: the refused request
    // stopped nothing again.
    EXPECT_EQ(log, prefixed(QStringLiteral("restore"), QuitCoordinator::cancelOrder()));

    // The application runs on normally: the next quit looks at pending work again.
    editorOpen = false;
    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::cancel);
    // Tells this cancel from the one above: here a new deferred routine has begun, there the quit
    // was refused.
    EXPECT_TRUE(coordinator.isRunning());
    runRoutine();
}

// The session ends (SIGTERM at logout) while the question about changes the disk refused is open:
// nobody will answer it, so what waits is kept aside at once and the quit goes on; the answer the
// closing question gives afterwards is not the user's and changes nothing.
TEST_F(QuitCoordinatorTest, ALogoutWhileTheUnsavedQuestionIsOpenKeepsWhatWaitsAsideAndQuits) {
    QStringList unsaved;
    // Empty until the question is asked, so a question that never came is told apart from a wrong
    // reply.
    std::optional<Reply> duringQuestion;
    QuitCoordinator::UnsavedCheck check;
    check.hasWaiting = [] { return true; };
    check.retry = [&unsaved](std::function<void()> done) {
        unsaved.append(QStringLiteral("retry"));
        done();
    };
    check.ask = [&] {
        unsaved.append(QStringLiteral("ask"));
        // Marks that nobody can answer any more. It has to be set before the request below, which
        // is made from inside the open question.
        coordinator.setUnattended(true);
        duringQuestion = coordinator.applicationShouldTerminate();
        // The application's end closes the question's loop, which answers as a closed box does.
        return QuitCoordinator::UnsavedCheck::Choice::keepRunning;
    };
    check.keepAside = [&unsaved] { unsaved.append(QStringLiteral("keepAside")); };
    check.drop = [&unsaved] { unsaved.append(QStringLiteral("drop")); };
    coordinator.setUnsavedCheck(check);
    QSignalSpy refused(&coordinator, &QuitCoordinator::quitRefused);
    QSignalSpy terminate(&coordinator, &QuitCoordinator::terminationRequested);

    EXPECT_EQ(coordinator.applicationShouldTerminate(), Reply::cancel) << "asked before anything stops";
    QCoreApplication::processEvents();
    ASSERT_TRUE(duringQuestion.has_value()) << "the question was never asked";
    // No tool is registered, so once the waiting changes are kept aside nothing else holds the
    // quit.
    EXPECT_EQ(*duringQuestion, Reply::now) << "the logout waited for a question nobody answers";
    // One retry and one question, then the changes are kept. A "drop" entry here would mean that
    // they were lost.
    EXPECT_EQ(unsaved, (QStringList{QStringLiteral("retry"), QStringLiteral("ask"), QStringLiteral("keepAside")}));
    EXPECT_EQ(refused.count(), 0) << "the closing question's answer refused a quit the session asked for";
    EXPECT_FALSE(coordinator.isSettlingUnsaved());
}

// A tool whose work never ends, at each place a quit waits for one, on each way a quit is asked for:
// the quit goes on once the deadline has passed, told as it would be had the tool answered (the
// review hears of a history not known to be saved), and a request repeated meanwhile starts nothing.
TEST_F(QuitCoordinatorTest, AStepThatNeverEndsHoldsNoQuitPastTheDeadline) {
    enum class Stuck { finishing, savingHistory, endingTrackedWork, retryingRefusedChanges };
    struct Case {
        const char* name;
        Stuck stuck;
        bool deferred;
    };
    const Case cases[] = {
        {"finishing, held", Stuck::finishing, false},
        {"finishing, deferred", Stuck::finishing, true},
        {"saving a history", Stuck::savingHistory, false},
        {"ending tracked work", Stuck::endingTrackedWork, false},
        {"trying refused changes again", Stuck::retryingRefusedChanges, false},
    };
    // Short enough to keep the test quick, yet long enough to be measured against the clock below.
    constexpr std::chrono::milliseconds limit{300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitCoordinator quit([this](const std::vector<QuitFinding>& findings) {
            reviews.push_back(findings);
            return true;
        });
        // Set before the first request, so every wait in this round falls under the short limit.
        quit.setWorkLimit(limit);
        reviews.clear();
        owners.clear();
        // Takes the callback and lets it go, so the step is never reported as finished.
        const auto never = [](QuitComponent::Done) {};
        QuitComponent pending = fake(S::clipboard);
        pending.hasPendingWork = [] { return true; };
        pending.needsRunningApplication = [deferred = c.deferred] { return deferred; };
        if (c.stuck == Stuck::finishing)
            pending.finishForQuit = never;
        if (c.stuck == Stuck::endingTrackedWork)
            pending.endForQuit = never;
        quit.setComponent(S::clipboard, pending);
        if (c.stuck == Stuck::savingHistory) {
            QuitComponent archive = fake(S::archive);
            archive.saveHistory = [](QuitComponent::Saved) {};
            quit.setComponent(S::archive, archive);
        }
        bool retried = false;
        if (c.stuck == Stuck::retryingRefusedChanges) {
            QuitCoordinator::UnsavedCheck check;
            // Changes wait until the question has been asked. After that the next request finds
            // none and can go on to the routine.
            check.hasWaiting = [&retried] { return !retried; };
            // Never ends; the question that follows a failed attempt is answered by losing them.
            check.retry = [](std::function<void()>) {};
            check.ask = [&retried] {
                retried = true;
                return QuitCoordinator::UnsavedCheck::Choice::quitAndLose;
            };
            quit.setUnsavedCheck(check);
        }
        QSignalSpy replied(&quit, &QuitCoordinator::terminateReplied);
        QSignalSpy requested(&quit, &QuitCoordinator::terminationRequested);

        QElapsedTimer clock;
        clock.start();
        const Reply first = quit.applicationShouldTerminate();
        EXPECT_NE(first, Reply::now);
        QCoreApplication::processEvents();
        // The first reply is later for a held quit and cancel for a deferred one or for changes
        // still being retried; repeating the request must give the same.
        EXPECT_EQ(quit.applicationShouldTerminate(), first) << "a repeated request changed course";
        if (c.stuck == Stuck::retryingRefusedChanges) {
            // The attempt is given up after the limit, the question is answered with quitAndLose,
            // and the coordinator asks for the quit again. The test then plays the owner by
            // repeating the request.
            ASSERT_TRUE(testing::waitUntil([&] { return requested.size() > 0; }, 10'000))
                << "the quit still waited for an attempt that never ends";
            EXPECT_TRUE(retried) << "the question did not follow the attempt given up";
            // The quit asked again, as its owner does on terminationRequested, now goes through the routine.
            EXPECT_EQ(quit.applicationShouldTerminate(), Reply::later);
        }
        // A deferred routine sends no terminateReplied, so its prepared state is the sign that it
        // has ended.
        const bool ended = testing::waitUntil(
            [&] { return replied.size() > 0 || (c.deferred && quit.preparedTermination()); }, 10'000);
        ASSERT_TRUE(ended) << "the quit still waited for a step that never ends, after " << clock.elapsed() << " ms";
        if (!c.deferred) {
            EXPECT_TRUE(replied.first().first().toBool());
        }
        // The upper bound is the 10 s wait above, this is the lower one: an end before 300 ms
        // would mean that the stuck step was skipped rather than waited for.
        EXPECT_GE(clock.elapsed(), limit.count()) << "the quit did not wait for the step at all";
        ASSERT_EQ(reviews.size(), 1u);
        const bool historyTold = std::ranges::any_of(
            reviews[0], [](const QuitFinding& f) { return f.concern == QuitFinding::Concern::historiesNotSaved; });
        // Only a save that never reported leaves a history in doubt. A tool stuck in finishing or
        // in ending its work adds no such finding.
        EXPECT_EQ(historyTold, c.stuck == Stuck::savingHistory);
        EXPECT_FALSE(quit.isRunning());
    }
}

} // namespace
} // namespace talvorn
