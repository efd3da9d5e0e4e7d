/*
 * Exercises ShelfController over a fake settings store and a file look-up that a test can hold
 * shut. Controllers made in the same test share both, so a second one plays the part of a restart
 * and starts from what the first one saved. Adds look files up on a pooled worker and bring the
 * result back through the event loop, so tests wait until the controller is idle before they read
 * what was added. Saving, pinning, moving and removing take effect before the call returns. The
 * clock stands still at 5,000, and item ages are worked out against that number.
 */
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// References for paths under /files/; a path can be held until the test lets it go.
class FakeShelfFiles final : public ShelfFileAccessing {
public:
    // The call is counted before it can block, so a test that sees `started` reach 1 knows that
    // the worker is in here. `made` counts successes alone and feeds the fourth field: the first
    // reference carries 101, the second 102. A path outside /files/ fails as unavailable after it
    // has been counted in `started`.
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        ++started;
        // The flag is read once per call. Clearing it later does not wake a worker that already
        // waits; that takes a release of the gate as well.
        if (holding)
            gate.acquire();
        if (!path.startsWith(QStringLiteral("/files/")))
            return std::unexpected(ShelfError::unavailable());
        ++made;
        return ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), quint64(100 + made), 1'700'000'000, 0, false};
    }
    // Gives the stored path back with no check and no hold, so a reference built in this file
    // resolves whatever its path is.
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        return reference.lastKnownPath;
    }
    // Set by the test thread and read by the worker, hence atomic; the counters below go the other
    // way, written by the worker while the test polls them.
    std::atomic_bool holding = false;
    std::atomic_int started = 0;
    std::atomic_int made = 0;
    // Starts without permits, so a worker that finds `holding` set blocks until a test releases
    // one.
    QSemaphore gate;
};

// Each call makes a new identifier, so two items with the same text still differ. They are dated
// 1,000, which is 4,000 before the fixture's clock, and carry no pinned value.
ShelfItem textItem(const QString& text) {
    return ShelfItem{QUuid::createUuid(), QStringLiteral("Note"), text, 1'000, std::nullopt};
}

class ShelfControllerTest : public ::testing::Test {
protected:
    // A test that failed while a look-up was held leaves its worker in `gate` on the global pool,
    // where it would hold the program's exit for good: let it go and wait for it.
    ~ShelfControllerTest() override {
        // The flag goes down before the permits are handed out, so a look-up that starts in
        // between runs straight through and does not join the queue at the gate.
        files->holding = false;
        // A test holds one look-up at a time, so sixteen permits are more than enough, and spare
        // ones have no effect once the flag is down.
        files->gate.release(16);
        testing::waitForPooledWork();
    }
    // The switch is set after construction, also when `on` is false, so loading the archive has to
    // work before the controller has been told whether it is on. The lambda is the clock that
    // dates new items.
    std::unique_ptr<ShelfController> make(bool on = true) {
        auto shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, files, [] { return 5'000.0; }});
        shelf->setEnabled(on);
        return shelf;
    }
    // A fatal failure in here leaves this helper and not the test that called it, so the checks
    // after a timed-out settle() still run and may fail too.
    static void settle(ShelfController& shelf) {
        ASSERT_TRUE(testing::waitUntil([&] { return !shelf.isBusy(); }, 5'000)) << "the add to finish";
    }
    // No message and an empty message look the same here; a test that needs the difference asks
    // message() itself.
    static QString messageOf(const ShelfController& shelf) { return shelf.message().value_or(QString()); }
    // Takes the first collection whatever its name, so it needs a list that is not empty. After
    // storeArchive() this is the first stored collection and not an Inbox.
    QUuid inbox(const ShelfController& shelf) const { return shelf.collections().first().id; }
    // Has to run before make(), because the tests rely on a new controller starting from what lies
    // under this key. The archive must be one that can be encoded, as the result is dereferenced
    // unchecked.
    void storeArchive(const QList<ShelfCollection>& collections) {
        ASSERT_TRUE(defaults.setValue(ShelfController::archiveKey, *ShelfArchive{1, collections}.encoded(false)).has_value());
    }

    // Outlives the controllers, which are locals of the test bodies; that is what lets a later one
    // find the data of an earlier one.
    platform::FakeDefaults defaults;
    std::shared_ptr<FakeShelfFiles> files = std::make_shared<FakeShelfFiles>();
};

TEST_F(ShelfControllerTest, aFirstStartShowsOneEmptyInboxAndTemporaryItemsDoNotOutliveARestart) {
    auto shelf = make();
    ASSERT_EQ(shelf->collections().size(), 1);
    EXPECT_EQ(shelf->collections().first().name, QStringLiteral("Inbox"));
    EXPECT_FALSE(shelf->needsRecovery());
    EXPECT_FALSE(shelf->message().has_value());
    EXPECT_EQ(shelf->runtimeState(), ModuleRuntimeState::ready);

    // The `true` is the flag for keeping items after a restart. The Inbox of a first start has it
    // off, and that difference decides which of the two items below survives.
    ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Kept"), true, {textItem(QStringLiteral("stays"))}};
    QList<ShelfCollection> both = shelf->collections();
    both.first().items.append(textItem(QStringLiteral("goes")));
    both.append(kept);
    ASSERT_TRUE(shelf->save(both).has_value());
    // Saving does not strip the temporary item from the running controller; the loss shows at the
    // next start.
    EXPECT_EQ(shelf->collections().first().items.size(), 1);

    auto again = make();
    ASSERT_EQ(again->collections().size(), 2);
    EXPECT_TRUE(again->collections().at(0).items.isEmpty());
    // The whole collection is compared, so identifiers, order, dates and the flag have to survive
    // the round trip and not just the text.
    EXPECT_EQ(again->collections().at(1), kept);
}

TEST_F(ShelfControllerTest, unreadableSavedDataIsLeftUntouchedUntilItIsExportedAndReset) {
    // Starts from a proper archive and pads it with spaces to one byte over the limit: n encoded
    // bytes get byteLimit + 1 - n spaces. The content itself stays good, so size is the reason for
    // the refusal.
    QByteArray oversized = *ShelfArchive{1, {ShelfCollection{QUuid::createUuid(), QStringLiteral("W"), true, {}}}}.encoded(false);
    oversized.append(QByteArray(ShelfArchive::byteLimit + 1 - oversized.size(), ' '));
    QJsonArray tooMany;
    // Each entry is well formed and has its own identifier and name, which leaves the number of
    // collections, 21, as the thing that cannot be accepted.
    for (int i = 0; i < 21; ++i)
        tooMany.append(QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {QStringLiteral("name"), QStringLiteral("C%1").arg(i)},
                                   {QStringLiteral("keepsItemsAfterRestart"), true},
                                   {QStringLiteral("items"), QJsonArray()}});
    // The order matters: the last case is still stored when the loop ends, and the reset further
    // down is checked against cases[2].
    const QVariant cases[] = {
        QVariant(QStringLiteral("not data")), QVariant(oversized),
        QVariant(QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("collections"), tooMany}}).toJson())};
    for (const QVariant& stored : cases) {
        ASSERT_TRUE(defaults.setValue(ShelfController::archiveKey, stored).has_value());
        // Made switched off, to show that the data is read and found unreadable before anyone
        // turns the Shelf on.
        auto shelf = make(false);
        EXPECT_TRUE(shelf->needsRecovery());
        EXPECT_EQ(messageOf(*shelf), ShelfError::invalidLibrary().message);
        EXPECT_EQ(shelf->ensureReady().error(), ShelfError::disabled()) << "off comes before unreadable";
        shelf->setEnabled(true);
        EXPECT_EQ(shelf->runtimeState(), ModuleRuntimeState::failed);
        // Adding, saving and asking for a receipt are all refused while recovery is pending. If
        // one of them wrote, the user's bytes would be replaced before they could be exported,
        // which the comparison with `stored` would catch.
        EXPECT_FALSE(shelf->add({QStringLiteral("text")}, inbox(*shelf)).has_value());
        EXPECT_EQ(shelf->save(shelf->collections()).error(), ShelfError::invalidLibrary());
        EXPECT_EQ(shelf->outputDestinationReceipt().error(), ShelfError::invalidLibrary());
        EXPECT_EQ(defaults.value(ShelfController::archiveKey), stored);
        // Before a reset the export comes from the live key; after it, from the copy under the
        // recovery key.
        EXPECT_EQ(shelf->savedDataForRecovery(), defaults.data(ShelfController::archiveKey));
    }

    // The third bad value is still in the store, so this controller starts in recovery as well.
    auto shelf = make();
    ASSERT_TRUE(shelf->resetAfterRecovery().has_value());
    EXPECT_FALSE(shelf->needsRecovery());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Shelf reset. Original files are unchanged."));
    // The reset copies the old value as it was, type included, and then puts a readable archive in
    // its place.
    EXPECT_EQ(defaults.value(ShelfController::recoveryKey), cases[2]);
    EXPECT_EQ(shelf->savedDataForRecovery(), cases[2].toByteArray());
    EXPECT_TRUE(make()->collections().first().items.isEmpty());
    // A second reset keeps the now readable value in place of the first copy.
    const QVariant readable = *defaults.value(ShelfController::archiveKey);
    ASSERT_TRUE(shelf->resetAfterRecovery().has_value());
    EXPECT_EQ(defaults.value(ShelfController::recoveryKey), readable);
}

TEST_F(ShelfControllerTest, addingSavesOnceAndSummarisesWhatCouldNotBeAdded) {
    auto shelf = make();
    // Six values, of which four can go in: two web links, the file and the short text. The text of
    // 70,000 characters and the mailto address are turned down, which gives the 4 and the 2 in the
    // message.
    QList<ShelfIncoming> values{QUrl(QStringLiteral("https://example.org/a")), QUrl(QStringLiteral("http://example.com")),
                                QString(70'000, QLatin1Char('x')), QUrl::fromLocalFile(QStringLiteral("/files/report.pdf")),
                                QUrl(QStringLiteral("mailto:me@example.org")), QString(QStringLiteral("\n\nHello\nthere"))};
    ASSERT_TRUE(shelf->add(values, inbox(*shelf)).has_value());
    // Still busy straight after the call, although most values need no look-up: the items arrive
    // together once the worker is done.
    EXPECT_TRUE(shelf->isBusy());
    EXPECT_EQ(shelf->runtimeState(), ModuleRuntimeState::active);
    settle(*shelf);
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Added 4 items. 2 could not be added. ") + ShelfError::invalidItem().message);
    const QList<ShelfItem>& items = shelf->collections().first().items;
    ASSERT_EQ(items.size(), 4);
    QStringList titles;
    for (const ShelfItem& item : items)
        titles << item.title;
    // A link is titled by its host, a file by the last part of its path, and a text by its first
    // line that is not blank, so "\n\nHello\nthere" becomes "Hello". Refused values leave no gap
    // and the others keep their order.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("example.org"), QStringLiteral("example.com"), QStringLiteral("report.pdf"),
                                   QStringLiteral("Hello")}));
    EXPECT_EQ(items.first().addedAt, 5'000.0);
    EXPECT_TRUE(std::holds_alternative<ShelfFileReference>(items.at(2).payload));
}

TEST_F(ShelfControllerTest, addsOutsideTheLimitsAreRefusedWithoutStarting) {
    auto shelf = make();
    QList<ShelfIncoming> tooMany;
    // One more than the 20 that a single add takes.
    for (int i = 0; i < 21; ++i)
        tooMany.append(QStringLiteral("text %1").arg(i));
    const QString refusal = QStringLiteral("Choose an available collection and add up to 20 items at a time.");
    // No values, too many values, and a collection that does not exist. All three are refused in
    // the call itself with the same sentence, and no worker is started.
    for (const auto& [values, collection] : {std::pair{QList<ShelfIncoming>{}, inbox(*shelf)}, std::pair{tooMany, inbox(*shelf)},
                                             std::pair{QList<ShelfIncoming>{QStringLiteral("x")}, QUuid::createUuid()}}) {
        EXPECT_FALSE(shelf->add(values, collection).has_value());
        EXPECT_FALSE(shelf->isBusy());
        EXPECT_EQ(messageOf(*shelf), refusal);
    }

    // 199 items on the Shelf: two more fail as a whole.
    QList<ShelfCollection> crowded = shelf->collections();
    for (int i = 0; i < 199; ++i)
        crowded.first().items.append(textItem(QStringLiteral("item %1").arg(i)));
    ASSERT_TRUE(shelf->save(crowded).has_value());
    // The call succeeds even though there is no room for both: space is judged when the result
    // comes in, so the refusal shows up in the message and not in the returned value.
    ASSERT_TRUE(shelf->add({QStringLiteral("one"), QStringLiteral("two")}, inbox(*shelf)).has_value());
    settle(*shelf);
    EXPECT_EQ(messageOf(*shelf), ShelfError::full().message);
    EXPECT_EQ(shelf->collections().first().items.size(), 199);
}

TEST_F(ShelfControllerTest, aLateResultAfterCancellingSwitchingOffOrQuittingAddsNothing) {
    // Cancelling, switching off and quitting have to end a running add in the same way, down to
    // the message. The quitting case raises its flag first, so cancelling must still work while
    // the flag is up.
    const std::function<void(ShelfController&)> stops[] = {
        [](ShelfController& shelf) { shelf.cancelOperation(); },
        [](ShelfController& shelf) { shelf.setEnabled(false); },
        [](ShelfController& shelf) {
            shelf.setTerminating(true);
            shelf.cancelOperation();
        },
    };
    for (const auto& stop : stops) {
        auto shelf = make();
        // Raised before the add, or the worker could run through both files before the test gets
        // to stop it. The counter is put back because all passes share one fake.
        files->holding = true;
        files->started = 0;
        // The text comes first and needs no look-up, so a value that was ready before the stop
        // must be dropped along with the files.
        ASSERT_TRUE(shelf->add({QStringLiteral("before"), QUrl::fromLocalFile(QStringLiteral("/files/a.txt")),
                                QUrl::fromLocalFile(QStringLiteral("/files/b.txt"))},
                               inbox(*shelf))
                        .has_value());
        ASSERT_TRUE(testing::waitUntil([&] { return files->started == 1; }, 5'000)) << "the reference to be asked for";
        stop(*shelf);
        EXPECT_FALSE(shelf->isBusy());
        EXPECT_EQ(messageOf(*shelf), QStringLiteral("Operation cancelled. No new items were added or copied."));
        EXPECT_FALSE(shelf->requestedCollectionID().has_value());
        // With the flag down, a look-up of the second file would not hang the test; it would run
        // through and raise `started` to 2, which the check below would show.
        files->holding = false;
        files->gate.release();
        // The worker stops before the second file; give its result time to come back and be dropped.
        QThreadPool::globalInstance()->waitForDone(5'000);
        QCoreApplication::processEvents();
        EXPECT_EQ(files->started, 1);
        EXPECT_TRUE(shelf->collections().first().items.isEmpty());
        EXPECT_EQ(messageOf(*shelf), QStringLiteral("Operation cancelled. No new items were added or copied."));
        // Nothing was written at all, so the next pass again starts from an empty Inbox.
        EXPECT_FALSE(defaults.value(ShelfController::archiveKey).has_value());
    }
}

TEST_F(ShelfControllerTest, operationBookkeepingFollowsTheCurrentGeneration) {
    auto shelf = make();
    // The identifier names this one operation. Cancelling retires it, so the finish that arrives
    // with it afterwards is ignored and the text "late" does not replace the cancel message.
    const QUuid first = shelf->beginOperation();
    shelf->cancelOperation();
    shelf->finishOperation(first, QStringLiteral("late"));
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Operation cancelled. No new items were added or copied."));
    // Cancelling with nothing running leaves the message.
    shelf->cancelOperation();
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Operation cancelled. No new items were added or copied."));
    const QUuid second = shelf->beginOperation();
    // A running operation makes ensureReady() fail with the same error as a Shelf that is off.
    EXPECT_EQ(shelf->ensureReady().error(), ShelfError::disabled());
    shelf->finishOperation(second, QStringLiteral("Done."));
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Done."));
    EXPECT_FALSE(shelf->isBusy());
    EXPECT_TRUE(shelf->ensureReady().has_value());

    const QUuid revision = shelf->revision();
    shelf->setEnabled(true);
    EXPECT_NE(shelf->revision(), revision) << "every switch renews the revision, also to the same value";
}

TEST_F(ShelfControllerTest, unavailableReasonsComeInTheirOrder) {
    // Kept after a restart, or the two items would not survive the trip through the archive into
    // the new controller.
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true,
                         {textItem(QStringLiteral("text")),
                          ShelfItem{QUuid::createUuid(), QStringLiteral("link"), QUrl(QStringLiteral("https://example.org")), 1, {}}}};
    storeArchive({work});
    auto shelf = make(false);
    const QUuid text = work.items.at(0).id;
    const QUuid link = work.items.at(1).id;
    // Several reasons hold at once in this test and the expected text shows which one wins. Here
    // the Shelf is both quitting and off, and quitting comes first.
    shelf->setTerminating(true);
    EXPECT_EQ(shelf->unavailableReason(link, work.id), QStringLiteral("TALVORN is preparing to quit."));
    shelf->setTerminating(false);
    EXPECT_EQ(shelf->unavailableReason(link, work.id), QStringLiteral("Shelf is off."));
    shelf->setEnabled(true);
    EXPECT_EQ(shelf->unavailableReason(text, work.id), QStringLiteral("Copy this text to use it in another app."));
    EXPECT_EQ(shelf->unavailableReason(link, work.id), std::nullopt);
    // The item exists but not in the collection named, so it counts as gone: the lookup goes by
    // the pair and not by the item alone.
    EXPECT_EQ(shelf->unavailableReason(link, QUuid::createUuid()),
              QStringLiteral("This item is no longer in the collection. Choose another item."));
    // The operation is left open on purpose. The link had no reason against it a moment ago, so
    // the wait message comes from the running operation alone.
    shelf->beginOperation();
    EXPECT_EQ(shelf->unavailableReason(link, work.id), QStringLiteral("Wait for the current Shelf operation to finish."));
}

TEST_F(ShelfControllerTest, reviewedItemsGoInAllOrNone) {
    auto shelf = make();
    // One receipt serves every try below. Refused batches change nothing and leave it valid; the
    // first batch that goes in uses it up.
    const auto receipt = shelf->outputDestinationReceipt();
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(shelf->addReviewed({}, *receipt, inbox(*shelf), {}).error(), ShelfError::invalidItem());
    // The second text is blank, and it takes the good first item down with it.
    EXPECT_EQ(shelf->addReviewed({textItem(QStringLiteral("fine")), textItem(QStringLiteral("   "))}, *receipt, inbox(*shelf), {}).error(),
              ShelfError::invalidItem());
    EXPECT_TRUE(shelf->collections().first().items.isEmpty());
    EXPECT_FALSE(defaults.value(ShelfController::archiveKey).has_value());

    ASSERT_TRUE(shelf->addReviewed({textItem(QStringLiteral("one"))}, *receipt, inbox(*shelf), {}).has_value());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Added 1 reviewed item. Original files and clipboard records were kept."));
    EXPECT_EQ(shelf->requestedCollectionID(), inbox(*shelf));
    // The first receipt is stale now.
    EXPECT_EQ(shelf->addReviewed({textItem(QStringLiteral("two"))}, *receipt, inbox(*shelf), {}).error(),
              ShelfError::destinationChanged());
    EXPECT_EQ(shelf->collections().first().items.size(), 1);
}

TEST_F(ShelfControllerTest, handedOffItemsGoInOnlyOnTheShelfsOwnReceipt) {
    // Switched off, and a receipt can be had all the same: it records the state it found so that
    // the hand-off can turn the Shelf on later.
    auto shelf = make(false);
    ShelfHandOff& handOff = *shelf;
    const auto receipt = handOff.handOffReceipt();
    ASSERT_TRUE(receipt.has_value());
    EXPECT_FALSE(receipt->isEnabled);
    ASSERT_EQ(receipt->collections.size(), 1);
    EXPECT_EQ(receipt->collections.first().id, inbox(*shelf));
    EXPECT_EQ(receipt->collections.first().name, shelf->collections().first().name);

    // The refused rows each break one rule and are fine otherwise, so a wrong answer points at
    // that rule. The long title has 101 characters, one past the limit.
    const struct {
        const char* name;
        ShelfHandOffItem item;
        bool accepted;
    } items[] = {
        {"a text", {QStringLiteral("Note"), QStringLiteral("body"), 1}, true},
        {"a web link", {QStringLiteral("Link"), QUrl(QStringLiteral("https://example.org")), 1}, true},
        {"a blank title", {QStringLiteral("  "), QStringLiteral("body"), 1}, false},
        {"a title past 100 characters", {QString(101, u't'), QStringLiteral("body"), 1}, false},
        {"a link that is not a web link", {QStringLiteral("Link"), QUrl(QStringLiteral("file:///etc/passwd")), 1}, false},
    };
    for (const auto& c : items)
        EXPECT_EQ(handOff.acceptsItem(c.item), c.accepted) << c.name;

    // A receipt the Shelf did not make holds nothing it saw: nothing goes in.
    ShelfHandOffReceipt foreign = *receipt;
    // Identifiers, names and the enabled state are left as they were; without the snapshot they
    // are not enough to be let in.
    foreign.snapshot.reset();
    const ShelfHandOffItem note{QStringLiteral("Note"), QStringLiteral("body"), 1'000};
    EXPECT_EQ(handOff.addHandedOff({note}, foreign, inbox(*shelf), {}).error(), ShelfError::destinationChanged());
    EXPECT_TRUE(shelf->collections().first().items.isEmpty());

    int enabled = 0;
    // The callback turns the Shelf on, which renews its revision, and the hand-off must still
    // accept the receipt taken before. The same note is handed over twice, because equal content
    // is no reason to refuse.
    ASSERT_TRUE(handOff.addHandedOff({note, note}, *receipt, inbox(*shelf), [&] {
        ++enabled;
        shelf->setEnabled(true);
    }).has_value());
    EXPECT_EQ(enabled, 1) << "the receipt found the Shelf off";
    const QList<ShelfItem> added = shelf->collections().first().items;
    ASSERT_EQ(added.size(), 2);
    EXPECT_NE(added[0].id, added[1].id) << "each item gets its own identifier";
    EXPECT_EQ(added[0].title, note.title);
    EXPECT_EQ(added[0].payload, note.payload);
    // The date of the item handed over, 1,000, is kept and not replaced by the clock's 5,000.
    EXPECT_EQ(added[0].addedAt, note.addedAt);
}

TEST_F(ShelfControllerTest, removingAndPinningSaveAndKeepOtherItemsErrorLinesAndOrder) {
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true,
                         {textItem(QStringLiteral("a")), textItem(QStringLiteral("b")), textItem(QStringLiteral("c"))}};
    storeArchive({work});
    auto shelf = make();
    // An unknown item is not an error: it is gone already, so the call succeeds with the usual
    // message. An unknown collection is one, even with nothing to remove.
    ASSERT_TRUE(shelf->remove({QUuid::createUuid()}, work.id).has_value());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Items removed from Shelf. Original files are unchanged."));
    ASSERT_TRUE(shelf->remove({work.items.at(1).id}, work.id).has_value());
    ASSERT_EQ(shelf->collections().first().items.size(), 2);
    EXPECT_EQ(shelf->collections().first().items.at(1).id, work.items.at(2).id);
    EXPECT_EQ(shelf->remove({}, QUuid::createUuid()).error(), ShelfError::collectionChanged());

    const QUuid first = work.items.at(0).id;
    ASSERT_TRUE(shelf->togglePinned(first, work.id).has_value());
    // Read through a new controller, so the pin must have been saved and not just set in memory.
    EXPECT_EQ(make()->collections().first().items.first().pinned, true);
    ASSERT_TRUE(shelf->togglePinned(first, work.id).has_value());
    EXPECT_EQ(shelf->collections().first().items.first().pinned, std::nullopt) << "unpinned has no value, not false";
    EXPECT_EQ(shelf->togglePinned(QUuid::createUuid(), work.id).error(), ShelfError::collectionChanged());
    shelf->beginOperation();
    EXPECT_EQ(shelf->togglePinned(first, work.id).error(), ShelfError::disabled());
}

TEST_F(ShelfControllerTest, retentionClearsOlderUnpinnedItemsAtOnceAndOnlyWhileItCan) {
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true, {}};
    // With the clock at 5,000 the items are dated 1,401, 1,400 and -195,000: just inside an hour,
    // exactly an hour old, and far beyond it.
    for (double age : {3'599.0, 3'600.0, 200'000.0}) {
        ShelfItem item = textItem(QStringLiteral("aged %1").arg(age));
        item.addedAt = 5'000.0 - age;
        work.items.append(item);
    }
    work.items.last().pinned = true;
    storeArchive({work});
    // An unknown word in the settings falls back to keeping everything, so a bad value cannot
    // clear items.
    ASSERT_TRUE(defaults.setValue(ShelfController::retentionKey, QStringLiteral("fortnight")).has_value());
    auto shelf = make();
    EXPECT_EQ(shelf->retention(), ShelfRetention::always);
    EXPECT_FALSE(shelf->isPruningScheduled());

    const QUuid revision = shelf->revision();
    // An open operation makes the pass that setRetention() runs at once find the controller busy.
    // The choice itself is stored all the same, as the check of the key further down shows.
    shelf->beginOperation();
    shelf->setRetention(ShelfRetention::hour);
    EXPECT_EQ(shelf->collections().first().items.size(), 3) << "a pass while busy changes nothing";
    EXPECT_EQ(shelf->revision(), revision);
    shelf->cancelOperation();
    shelf->pruneExpired(5'000);
    // The item aged exactly 3,600 goes, the one aged 3,599 stays, and the oldest stays because it
    // is pinned: one cleared, two left.
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("1 older item was cleared from the Shelf. Pinned items and original files stay."));
    ASSERT_EQ(shelf->collections().first().items.size(), 2);
    EXPECT_EQ(shelf->collections().first().items.last().pinned, true);
    EXPECT_EQ(defaults.string(ShelfController::retentionKey), QStringLiteral("hour"));
    EXPECT_TRUE(shelf->isPruningScheduled());

    shelf->setEnabled(false);
    EXPECT_FALSE(shelf->isPruningScheduled());
    shelf->setRetention(ShelfRetention::always);
    shelf->setEnabled(true);
    // Switching on does not start the schedule by itself; it also takes a retention that lets
    // items expire.
    EXPECT_FALSE(shelf->isPruningScheduled());
}

TEST_F(ShelfControllerTest, collectionChangesAreRefusedWhenTheCollectionChangedMeanwhile) {
    auto shelf = make();
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true, {}};
    // No original means a new collection, so the identifier must not be in use yet; the same call
    // a second time is refused.
    ASSERT_TRUE(shelf->saveCollection(work, std::nullopt).has_value());
    EXPECT_EQ(shelf->saveCollection(work, std::nullopt).error(), ShelfError::collectionChanged()) << "same id twice";
    const ShelfItem note = textItem(QStringLiteral("note"));
    ASSERT_TRUE(shelf->addItem(note, work.id).has_value());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Item added to Shelf."));
    // An unknown collection is reported as an invalid item here, while removing and moving report
    // a changed collection.
    EXPECT_EQ(shelf->addItem(textItem(QStringLiteral("x")), QUuid::createUuid()).error(), ShelfError::invalidItem());

    // The editor opened before the item was added: its original no longer matches.
    ShelfCollection renamed = work;
    renamed.name = QStringLiteral("Projects");
    EXPECT_EQ(shelf->saveCollection(renamed, work).error(), ShelfError::collectionChanged());
    // Taken again from the controller and so with the note in it. An edit is accepted if its
    // original equals what is stored now.
    const ShelfCollection current = shelf->collections().at(1);
    renamed = current;
    renamed.name = QStringLiteral("Projects");
    ASSERT_TRUE(shelf->saveCollection(renamed, current).has_value());
    // The original handed in is current this time, so the refusal comes from the name of 61
    // characters.
    renamed.name = QString(61, QLatin1Char('n'));
    EXPECT_EQ(shelf->saveCollection(renamed, shelf->collections().at(1)).error(), ShelfError::invalidLibrary());

    ASSERT_TRUE(shelf->moveItems({note.id}, work.id, inbox(*shelf)).has_value());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Items moved to Inbox."));
    EXPECT_EQ(shelf->collections().first().items, QList<ShelfItem>{note});
    // One identifier is known and one is not. The known item must not move alone, so the Inbox
    // keeps its note.
    EXPECT_EQ(shelf->moveItems({note.id, QUuid::createUuid()}, inbox(*shelf), work.id).error(), ShelfError::collectionChanged());
    EXPECT_EQ(shelf->collections().first().items.size(), 1);

    ASSERT_TRUE(shelf->removeCollection(work.id).has_value());
    EXPECT_EQ(messageOf(*shelf), QStringLiteral("Collection removed. Original files are unchanged."));
    EXPECT_EQ(make()->collections().size(), 1);
}

} // namespace
} // namespace talvorn
