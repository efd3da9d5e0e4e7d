/*
 * Drives an application inventory controller through scanning, opening, revealing and copying,
 * with its slow parts held under the test's control. The fake reader blocks on a semaphore until
 * the test lets it go, and the fake opener keeps its promises open until the test answers, so the
 * states in between can be checked. The controller reports through a message, a runtime state and
 * a snapshot. Results arrive after the call that asked for them, so the tests keep the event loop
 * running while they wait.
 */
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/kit/LocalItemOpening.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPromise>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Without an id the name serves for both: app("Editor") gets the file Editor.desktop and the
// bundle ID org.example.Editor. A given id replaces both.
InstalledApplication app(const QString& name, const QString& id = {}) {
    InstalledApplication made;
    made.url = QUrl::fromLocalFile("/usr/share/applications/" + (id.isEmpty() ? name : id) + ".desktop");
    made.name = name;
    made.version = made.build = "1.0";
    made.bundleID = id.isEmpty() ? "org.example." + name : id;
    made.sourceHint = "Unknown";
    return made;
}

// Answers each scan with the next snapshot once the test lets it go.
class GatedReader final : public AppInventoryReading {
public:
    // This has to run off the test's thread: the test opens the gate only after refresh() has
    // returned.
    std::optional<AppInventorySnapshot> scan(const QStringList&, const std::atomic<bool>& cancelled) override {
        gate.acquire();
        // Read after the gate, so a cancel that came while the scan was blocked still counts.
        if (cancelled.load())
            return std::nullopt;
        return next;
    }
    // Set this before releasing the gate, since the scan copies it as soon as it gets through.
    AppInventorySnapshot next;
    QSemaphore gate;
};

// Holds every open request until the test finishes it.
class HeldOpener final : public LocalItemOpening {
public:
    QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application& application) override {
        asked << application.url;
        // Kept in the list because a QPromise destroyed before it finishes cancels its future,
        // which would look like an answer.
        promises.push_back(std::make_shared<QPromise<Outcome>>());
        promises.back()->start();
        return promises.back()->future();
    }
    QFuture<Outcome> openItem(const QUrl&) override { return {}; }
    // Answers the newest request only, and needs one to exist, since back() on an empty vector is
    // undefined. The result goes in before finish(), as a finished promise takes no more results.
    void finish(Outcome outcome) {
        promises.back()->addResult(outcome);
        promises.back()->finish();
    }
    QList<QUrl> asked;
    std::vector<std::shared_ptr<QPromise<Outcome>>> promises;
};

// qWait runs the event loop between checks, so results queued for this thread can arrive. The
// condition is checked once more after the 30 seconds, so a late success still counts.
bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(10);
    return condition();
}

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reader = std::make_shared<GatedReader>();
        opener = std::make_shared<HeldOpener>();
        AppInventoryController::Dependencies deps;
        deps.reader = reader;
        deps.roots = {"/usr/share/applications"};
        deps.opener = opener;
        // These callbacks read the fixture's members when they are called, so a test can change
        // the clipboard's answer or the existing files after SetUp.
        deps.reveal = [this](const QUrl& url) { revealed << url; };
        deps.copyText = [this](const QString& text) {
            copied = text;
            return clipboardAccepts;
        };
        deps.exists = [this](const QString& path) { return existing.contains(path); };
        controller = std::make_unique<AppInventoryController>(std::move(deps));
        // Set before enabling, so that the change to ready is the first state recorded.
        controller->onStateChanged = [this] { states << controller->runtimeState(); };
        controller->setEnabled(true);
    }
    void TearDown() override {
        // Lets scans that a failed test left at the gate run to their end instead of staying
        // blocked in the reader.
        reader->gate.release(10);
        controller.reset();
    }
    // Runs one scan from start to end. It adds one permit for one scan, so the gate is closed
    // again for the next.
    void scanWith(QList<InstalledApplication> apps, QStringList issues = {}) {
        reader->next = AppInventorySnapshot{apps, QDateTime::currentDateTimeUtc(), issues, false, {}};
        ASSERT_TRUE(controller->refresh());
        reader->gate.release();
        ASSERT_TRUE(waitFor([this] { return !controller->isScanning(); })) << "the scan to end";
    }

    std::shared_ptr<GatedReader> reader;
    std::shared_ptr<HeldOpener> opener;
    std::unique_ptr<AppInventoryController> controller;
    QList<QUrl> revealed;
    QString copied;
    bool clipboardAccepts = true;
    QStringList existing;
    QList<ModuleRuntimeState> states;
};

TEST_F(ControllerFixture, AScanPublishesItsSnapshotAndTheCountOfItsNotes) {
    scanWith({app("A"), app("B"), app("C")}, {"x: metadata unavailable."});
    ASSERT_TRUE(controller->snapshot());
    EXPECT_EQ(controller->snapshot()->apps.size(), 3);
    EXPECT_EQ(controller->message(), "Found 3 applications. 1 folder or file was skipped or couldn't be read.");
    EXPECT_EQ(states.front(), ModuleRuntimeState::ready);
    EXPECT_TRUE(states.contains(ModuleRuntimeState::active));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    // The count in the message stops at 30, so 31 notes read as 30. One note, as above, takes the
    // singular.
    QStringList many;
    for (int i = 0; i < 31; ++i)
        many << QString::number(i);
    AppInventorySnapshot snapshot{{}, {}, many, false, {}};
    EXPECT_EQ(AppInventoryController::scanMessage(snapshot), "Found 0 applications. 30 folders or files were skipped or couldn't be read.");
    // Reaching the limit replaces the whole message, so neither the application count nor the 31
    // notes appear.
    snapshot.isTruncated = true;
    EXPECT_EQ(AppInventoryController::scanMessage(snapshot), "The scan reached its limit. Some applications may be missing.");
}

TEST_F(ControllerFixture, ACancelledOrSwitchedOffScanDropsItsLateResult) {
    scanWith({app("A")});
    // Two applications instead of one, so a late result that got through would show in the count.
    reader->next = AppInventorySnapshot{{app("A"), app("B")}, {}, {}, false, {}};
    ASSERT_TRUE(controller->refresh());
    // A second refresh while it runs starts nothing.
    EXPECT_TRUE(controller->refresh());
    controller->cancelScan();
    EXPECT_EQ(controller->message(), "Scan cancelled. The last completed scan is unchanged.");
    reader->gate.release();
    // A fixed wait, because nothing is supposed to happen and there is no condition to wait for.
    QTest::qWait(200);
    EXPECT_EQ(controller->snapshot()->apps.size(), 1);

    ASSERT_TRUE(controller->refresh());
    // Unlike a cancel, switching off also drops the last completed snapshot and the message.
    controller->setEnabled(false);
    reader->gate.release();
    QTest::qWait(200);
    EXPECT_FALSE(controller->snapshot());
    EXPECT_FALSE(controller->message());
    EXPECT_FALSE(controller->isScanning());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    EXPECT_FALSE(controller->refresh());
}

TEST_F(ControllerFixture, OpeningIsCheckedAgainstTheScanAndOneRequestWaitsAtATime) {
    const InstalledApplication editor = app("Editor");
    InstalledApplication broken = app("Broken");
    broken.metadataIssue = InstalledApplication::unreadable();
    scanWith({editor, broken, app("Mail")});

    // Same file and so the same id, but another version: the record has to match the scanned one,
    // not just its id.
    InstalledApplication older = editor;
    older.version = "0.9";
    // Returns the reason for a refusal, or nothing when the application may be opened.
    EXPECT_EQ(controller->applicationForOpening(older),
              "This application is no longer in the current scan. Refresh Apps and choose it again.");
    EXPECT_EQ(controller->applicationForOpening(broken),
              "This application's identity is unavailable. Refresh Apps before opening it.");
    EXPECT_FALSE(controller->applicationForOpening(editor));

    ASSERT_TRUE(controller->openApplication(editor));
    EXPECT_EQ(controller->message(), "Opening Editor\u2026");
    EXPECT_EQ(controller->openingApplicationID(), editor.id());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    // The first request is still unanswered, so a second open is refused and so is a refresh.
    EXPECT_FALSE(controller->openApplication(app("Mail")));
    EXPECT_EQ(controller->message(), "Wait for the desktop to respond to the previous open request.");
    EXPECT_FALSE(controller->refresh());

    // An empty outcome is a success; a failure is passed as std::unexpected, as further down.
    opener->finish({});
    ASSERT_TRUE(waitFor([this] { return !controller->openingApplicationID(); })) << "the open to end";
    EXPECT_EQ(controller->message(), "The desktop opened Editor.");

    ASSERT_TRUE(controller->openApplication(editor));
    opener->finish(std::unexpected(LocalOpenError::itemChanged()));
    ASSERT_TRUE(waitFor([this] { return !controller->openingApplicationID(); })) << "the open to fail";
    EXPECT_EQ(controller->message(), "Could not open Editor. " + LocalOpenError::itemChanged().message);

    // After Stop Waiting, a late answer says nothing.
    ASSERT_TRUE(controller->openApplication(editor));
    // The promise stays open, so the finish() below answers the very request that was given up.
    controller->stopWaiting();
    EXPECT_EQ(controller->message(), "Stopped waiting. The desktop may still complete the requested application launch.");
    opener->finish({});
    QTest::qWait(100);
    EXPECT_EQ(controller->message(), "Stopped waiting. The desktop may still complete the requested application launch.");
}

TEST_F(ControllerFixture, RevealAndCopyReportWhatHappened) {
    const InstalledApplication editor = app("Editor");
    const InstalledApplication mail = app("Mail");
    scanWith({editor, mail});
    // The id is the path of the desktop file. Only Editor's is listed as existing, so Mail is in
    // the scan but gone from disk.
    existing = {editor.id()};
    controller->revealApplication(editor);
    EXPECT_EQ(revealed, QList<QUrl>{editor.url});
    EXPECT_EQ(controller->message(), "Asked File Manager to reveal Editor.");
    controller->revealApplication(mail);
    EXPECT_EQ(controller->message(), "This application is no longer at the scanned location. Refresh Apps and try again.");

    controller->copyDetails({editor, mail});
    EXPECT_EQ(copied, editor.detailsText() + "\n\n" + mail.detailsText());
    EXPECT_EQ(controller->message(), "Application details copied.");
    // The fake stores the text even when it answers false, so the message has to follow the
    // answer.
    clipboardAccepts = false;
    controller->copyDetails({editor});
    EXPECT_EQ(controller->message(), "Could not copy details. Try again.");
    // Emptied first, so that text copied for an empty selection would show.
    copied.clear();
    controller->copyDetails({});
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(editor.detailsText(), "Editor\nVersion: 1.0\nBuild: 1.0\nBundle ID: org.example.Editor\n"
                                    "Source evidence: Unknown\n/usr/share/applications/Editor.desktop");
}

} // namespace
} // namespace talvorn
