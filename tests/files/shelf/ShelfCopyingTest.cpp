/*
 * Checks what ShelfController does with items already on the Shelf: copying, opening, revealing,
 * moving to the Trash and sending to a tool. A test shelves its items, starts an operation and
 * waits for it to end, since files are resolved on a pooled worker before anything is handed on.
 * The prefix of a path decides whether resolving works or how it fails. The clipboard, the opener,
 * the Trash and the tools are fakes that record what reached them, so a test can also show that
 * nothing did. The last test calls deliver() directly, without a controller.
 */
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/kit/LocalItemOpening.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSemaphore>
#include <atomic>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Files under /files/ resolve, those under /gone/ are on a disk that is not there; a resolve can be
// held until the test lets it go.
class FakeShelfFiles final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        return ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), 7, 1'700'000'000, 0, false};
    }
    // Counts first and then blocks, so a test can wait for the look-up to begin and act while it
    // is under way. After the hold the prefix decides: /gone/ is unavailable, /replaced/ has
    // changed, and other paths come back as they are.
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        ++resolving;
        if (holding)
            gate.acquire();
        if (reference.lastKnownPath.startsWith(QStringLiteral("/gone/")))
            return std::unexpected(ShelfError::unavailable());
        if (reference.lastKnownPath.startsWith(QStringLiteral("/replaced/")))
            return std::unexpected(ShelfError::changed());
        return reference.lastKnownPath;
    }
    std::atomic_bool holding = false;
    std::atomic_int resolving = 0;
    QSemaphore gate;
};

// Answers an open when the test says so.
class FakeOpener final : public LocalItemOpening {
public:
    QFuture<Outcome> openApplication(const ApplicationLaunchValidator::Application&) override { return {}; }
    // Each open gets a new promise, so answer() settles the latest request. It is started at once,
    // which leaves the future running without a result until the test speaks.
    QFuture<Outcome> openItem(const QUrl& url) override {
        opened.append(url);
        promise = std::make_unique<QPromise<Outcome>>();
        promise->start();
        return promise->future();
    }
    // Needs an earlier openItem(), as there is no promise before that. The result goes in before
    // finish(), because a finished future takes no more results.
    void answer(Outcome outcome) {
        promise->addResult(outcome);
        promise->finish();
    }
    QList<QUrl> opened;
    std::unique_ptr<QPromise<Outcome>> promise;
};

// The title comes from the caller, since the messages checked below quote it.
ShelfItem item(const QString& title, ShelfItem::Payload payload) {
    return ShelfItem{QUuid::createUuid(), title, std::move(payload), 1'000, std::nullopt};
}

// Titled with what follows the last slash, so /files/plan.odt becomes "plan.odt". The reference is
// built directly, which lets a test shelve a file that will not resolve.
ShelfItem fileItem(const QString& path) {
    return item(path.section(QLatin1Char('/'), -1), ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), 7,
                                                                       1'700'000'000, 0, false});
}

class ShelfCopyingTest : public ::testing::Test {
protected:
    // A test that failed while a look-up was held leaves its worker in `gate` on the global pool,
    // where it would hold the program's exit for good: let it go and wait for it.
    ~ShelfCopyingTest() override {
        // The controller goes while the look-up may still be held, so that a late result finds
        // nobody to report to. The worker is let go after that and waited for.
        shelf.reset();
        files->holding = false;
        files->gate.release(16);
        testing::waitForPooledWork();
    }
    void SetUp() override {
        ShelfController::Dependencies dependencies{defaults, files, [] { return 5'000.0; }};
        dependencies.opener = opener;
        dependencies.reveal = [this](const QList<QUrl>& urls) { revealed.append(urls); };
        // Accepts every path it is given, so an item that fails to reach the Trash in these tests
        // failed earlier, when its path was resolved.
        dependencies.trash = [this](const QString& path) -> std::expected<void, QString> {
            trashed.append(path);
            return {};
        };
        shelf = std::make_unique<ShelfController>(std::move(dependencies));
        shelf->setEnabled(true);
    }
    // Puts `items` in a kept collection and returns its identifier.
    QUuid shelve(const QList<ShelfItem>& items) {
        // The saved list replaces all collections, the Inbox included, so the new one is the first
        // and only one. Each call makes a new identifier, and one taken from an earlier call no
        // longer finds anything.
        const ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Work"), true, items};
        // Not a fatal assertion, because those cannot be used in a function that returns a value.
        EXPECT_TRUE(shelf->save({kept}).has_value());
        return kept.id;
    }
    void settle() { ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 5'000)) << "the operation to end"; }
    QString message() const { return shelf->message().value_or(QString()); }
    // Reads the plain text format alone; a clipboard without it gives an empty string.
    QString plainText() const { return QString::fromUtf8(board.data(QStringLiteral("UTF8_STRING")).value_or(QByteArray())); }

    platform::FakeDefaults defaults;
    platform::FakePasteboard board;
    std::shared_ptr<FakeShelfFiles> files = std::make_shared<FakeShelfFiles>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    QList<QUrl> revealed;
    QStringList trashed;
    // Declared after the fakes and lists that its callbacks use, so it would also be destroyed
    // before them.
    std::unique_ptr<ShelfController> shelf;
};

TEST_F(ShelfCopyingTest, copiesGoOnTheClipboardInCollectionOrderAsOneItem) {
    const ShelfItem text = item(QStringLiteral("Note"), QStringLiteral("hello"));
    const ShelfItem link = item(QStringLiteral("Site"), QUrl(QStringLiteral("https://example.org/a")));
    const ShelfItem file = fileItem(QStringLiteral("/files/report.pdf"));
    const QUuid work = shelve({text, link, file});

    // Chosen in another order than the collection's.
    ASSERT_TRUE(shelf->copyItems({file.id, text.id, link.id}, work, board).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Copied 3 items in collection order. The receiving app decides which formats it accepts."));
    // The list holds the link and the file, each ended by a carriage return and line feed. The
    // text has no address and is left out.
    EXPECT_EQ(board.data(QStringLiteral("text/uri-list")), QByteArray("https://example.org/a\r\nfile:///files/report.pdf\r\n"));
    // A text among them: file managers get no file list.
    EXPECT_FALSE(board.data(QStringLiteral("x-special/gnome-copied-files")).has_value());
    // In plain text every item has its line: the text itself, the address of the link, and the
    // path of the file without a scheme.
    EXPECT_EQ(plainText(), QStringLiteral("hello\nhttps://example.org/a\n/files/report.pdf"));

    ASSERT_TRUE(shelf->copyItems({file.id}, work, board).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Item copied."));
    // With nothing but files chosen, the format for file managers is offered too: the word "copy",
    // then one address per line, with no line break at the end.
    EXPECT_EQ(board.data(QStringLiteral("x-special/gnome-copied-files")), QByteArray("copy\nfile:///files/report.pdf"));
}

TEST_F(ShelfCopyingTest, aFileThatCannotBeFoundCopiesNothingAndIsMarked) {
    const ShelfItem text = item(QStringLiteral("Note"), QStringLiteral("hello"));
    const ShelfItem gone = fileItem(QStringLiteral("/gone/photo.png"));
    const QUuid work = shelve({text, gone});
    // Something to lose: if the failed copy touched the clipboard, this text would be gone.
    board.copyTextElsewhere(QStringLiteral("before"));

    ASSERT_TRUE(shelf->copyItems({text.id, gone.id}, work, board).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Nothing was copied. ") + ShelfError::unavailable().message);
    // The mark goes to the item that could not be resolved. The text beside it was fine and stays
    // unmarked, although it was not copied either.
    EXPECT_EQ(shelf->itemErrors().value(gone.id), ShelfError::unavailable().message);
    EXPECT_FALSE(shelf->itemErrors().contains(text.id));
    EXPECT_EQ(plainText(), QStringLiteral("before"));

    // Refusals start nothing: an identifier not in the collection, an empty set, an unknown collection.
    EXPECT_FALSE(shelf->copyItems({text.id, QUuid::createUuid()}, work, board).has_value());
    EXPECT_EQ(message(), ShelfError::collectionChanged().message);
    EXPECT_FALSE(shelf->copyItems({}, work, board).has_value());
    EXPECT_FALSE(shelf->copyItems({text.id}, QUuid::createUuid(), board).has_value());

    // A failed write says so and marks nobody.
    board.refuseWrites(true);
    // Resolving succeeds here and the write at the very end fails. No item is to blame for that,
    // so the message speaks of the clipboard.
    ASSERT_TRUE(shelf->copyItems({text.id}, work, board).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Copy could not be completed. The clipboard may have changed. Try again."));
    EXPECT_FALSE(shelf->itemErrors().contains(text.id));
}

TEST_F(ShelfCopyingTest, anOperationCancelledOrSwitchedOffWhileAFileIsLookedUpPublishesNothingLater) {
    const ShelfItem file = fileItem(QStringLiteral("/files/a.txt"));
    const QUuid work = shelve({file});
    board.copyTextElsewhere(QStringLiteral("before"));
    for (const bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "switched off" : "cancelled");
        shelf->setEnabled(true);
        files->holding = true;
        files->resolving = 0;
        // The future is kept because settle() is of no use after a cancel: the controller is idle
        // at once while the worker is still held.
        const auto task = shelf->copyItems({file.id}, work, board);
        ASSERT_TRUE(task.has_value());
        ASSERT_TRUE(testing::waitUntil([&] { return files->resolving == 1; }, 5'000)) << "the look-up to start";
        if (switchOff)
            shelf->setEnabled(false);
        else
            shelf->cancelOperation();
        // Taken right after the stop and compared once the worker has ended, so a late result that
        // published a message would show.
        const std::optional<QString> after = shelf->message();
        files->holding = false;
        files->gate.release();
        ASSERT_TRUE(testing::waitUntil([&] { return task->isFinished(); }, 5'000)) << "the look-up to end";
        // Results come back through the event loop; without this turn the checks could pass merely
        // because the late result had not arrived yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(shelf->message(), after);
        EXPECT_EQ(plainText(), QStringLiteral("before"));
    }
}

TEST_F(ShelfCopyingTest, openingHandsLinksAndFilesToTheDesktopAndStopsWaitingWhenCancelled) {
    const ShelfItem text = item(QStringLiteral("Note"), QStringLiteral("hello"));
    const ShelfItem link = item(QStringLiteral("Site"), QUrl(QStringLiteral("https://example.org/")));
    const ShelfItem file = fileItem(QStringLiteral("/files/plan.odt"));
    const ShelfItem replaced = fileItem(QStringLiteral("/replaced/plan.odt"));
    const QUuid work = shelve({text, link, file, replaced});

    // Refused in the call itself, with the same sentence as the unavailable reason for a text, and
    // the opener is not asked.
    EXPECT_FALSE(shelf->open(text.id, work).has_value());
    EXPECT_EQ(message(), QStringLiteral("Copy this text to use it in another app."));
    EXPECT_TRUE(opener->opened.isEmpty());

    ASSERT_TRUE(shelf->open(link.id, work).has_value());
    // Being busy is not enough to wait for: the opener has a promise to answer only once the
    // request has reached it.
    ASSERT_TRUE(testing::waitUntil([&] { return shelf->isOpening(); }, 5'000)) << "the open request";
    opener->answer({});
    settle();
    EXPECT_EQ(message(), QStringLiteral("The desktop opened Site."));

    ASSERT_TRUE(shelf->open(file.id, work).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return shelf->isOpening(); }, 5'000)) << "the open request";
    EXPECT_EQ(opener->opened.last(), QUrl::fromLocalFile(QStringLiteral("/files/plan.odt")));
    // The file was resolved and the desktop then turned it down. The message names the item, and
    // the reason is also kept as the item's mark.
    opener->answer(std::unexpected(LocalOpenError::noHandler()));
    settle();
    EXPECT_EQ(message(), QStringLiteral("Could not open plan.odt. ") + LocalOpenError::noHandler().message);
    EXPECT_EQ(shelf->itemErrors().value(file.id), LocalOpenError::noHandler().message);

    ASSERT_TRUE(shelf->open(link.id, work).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return shelf->isOpening(); }, 5'000)) << "the open request";
    // The message differs from that of other cancelled operations, as the request has already left
    // and cannot be called back.
    shelf->cancelOperation();
    EXPECT_EQ(message(), QStringLiteral("Stopped waiting. The desktop may still open the requested item."));
    // The late answer is a success, yet it must not replace the message, because the operation it
    // belongs to has ended.
    opener->answer({});
    QCoreApplication::processEvents();
    EXPECT_EQ(message(), QStringLiteral("Stopped waiting. The desktop may still open the requested item."));

    // This one fails while the path is resolved, before the desktop comes in, and reads the same
    // to the user: the same opening words and then the reason.
    ASSERT_TRUE(shelf->open(replaced.id, work).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Could not open plan.odt. ") + ShelfError::changed().message);
}

TEST_F(ShelfCopyingTest, revealingShowsTheFileOfTheItemHandedIn) {
    const ShelfItem link = item(QStringLiteral("Site"), QUrl(QStringLiteral("https://example.org/")));
    // Not on the Shelf any more: revealed all the same.
    const ShelfItem file = fileItem(QStringLiteral("/files/plan.odt"));
    const ShelfItem replaced = fileItem(QStringLiteral("/replaced/plan.odt"));

    // A link has no original file. The refusal is in the returned value and leaves the message
    // alone.
    EXPECT_FALSE(shelf->revealOriginal(link).has_value());
    EXPECT_FALSE(shelf->message().has_value());
    // Takes the item itself and not its identifier, which is why it works for something that was
    // removed from the Shelf.
    ASSERT_TRUE(shelf->revealOriginal(file).has_value());
    settle();
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/plan.odt"))});
    EXPECT_EQ(message(), QStringLiteral("Asked the file manager to reveal the original file."));

    ASSERT_TRUE(shelf->revealOriginal(replaced).has_value());
    settle();
    EXPECT_EQ(message(), ShelfError::changed().message);
    // The mark is stored under the item's identifier, so it can be set for an item that no
    // collection holds.
    EXPECT_EQ(shelf->itemErrors().value(replaced.id), ShelfError::changed().message);
    // Still the one address from before: a file that has changed is not shown.
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(ShelfCopyingTest, theTrashTakesFilesAndLeavesTheShelfWithWhatCouldNotGo) {
    // `staying` is how many items remain on the Shelf after the pass.
    struct Case {
        const char* name;
        QList<ShelfItem> items;
        QString message;
        int staying;
    };
    // Texts have no file to move, so two of them count as 0 files, but they leave the Shelf all
    // the same. With three files and one missing, the two that went are gone and the third stays,
    // so the pass is not all or nothing.
    const QList<Case> cases{
        {"one file", {fileItem(QStringLiteral("/files/a"))}, QStringLiteral("1 file is in the Trash."), 0},
        {"two texts", {item(QStringLiteral("A"), QStringLiteral("a")), item(QStringLiteral("B"), QStringLiteral("b"))},
         QStringLiteral("0 files are in the Trash."), 0},
        {"one of three missing",
         {fileItem(QStringLiteral("/files/a")), fileItem(QStringLiteral("/gone/b")), fileItem(QStringLiteral("/files/c"))},
         QStringLiteral("2 moved to the Trash, 1 couldn't be."), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid work = shelve(c.items);
        QSet<QUuid> chosen;
        for (const ShelfItem& i : c.items)
            chosen.insert(i.id);
        // Waits on the returned future and not on settle(), so the pass has ended before the
        // message is read.
        const auto task = shelf->moveToTrash(chosen, work);
        ASSERT_TRUE(task.has_value());
        ASSERT_TRUE(testing::waitUntil([&] { return task->isFinished(); }, 5'000)) << "the Trash pass";
        EXPECT_EQ(message(), c.message);
        ASSERT_EQ(shelf->collections().first().items.size(), c.staying);
        // What stays is what could not go, and each of those carries a mark with the reason.
        for (const ShelfItem& stays : shelf->collections().first().items)
            EXPECT_EQ(shelf->itemErrors().value(stays.id), QStringLiteral("Couldn't be moved to the Trash."));
    }
    // Gathered over all the cases: one path from the first, none from the texts, two from the
    // last. The missing file is absent because it did not resolve and so was not offered to the
    // Trash.
    EXPECT_EQ(trashed, (QStringList{QStringLiteral("/files/a"), QStringLiteral("/files/a"), QStringLiteral("/files/c")}));

    // Busy: nothing happens, no message changes.
    const QUuid work = shelve({fileItem(QStringLiteral("/files/d"))});
    shelf->beginOperation();
    EXPECT_FALSE(shelf->moveToTrash({shelf->collections().first().items.first().id}, work).has_value());
    EXPECT_FALSE(shelf->message().has_value());
}

// A tool that takes files while switched on and idle; every change of its state renews its revision.
struct FakeTool {
    ShelfFileTool tool = ShelfFileTool::zip;
    // On and able to receive. Tests change these two flags to play a tool that is off or busy.
    ShelfToolState state{true, true, {}, std::nullopt};
    QUuid revision = QUuid::createUuid();
    QList<QList<QUrl>> loaded;
    bool refusesLoading = false;
    // The revision is copied when this is called, while the state is read anew through its
    // callback. After changing the tool a test needs a new receiver for the new revision to be
    // seen. The callbacks point at this object, so it must outlive the operation.
    ShelfToolReceiver receiver() {
        return ShelfToolReceiver{tool, revision, [this] { return state; },
                                 [this] {
                                     state.isEnabled = true;
                                     revision = QUuid::createUuid();
                                 },
                                 [this](const QList<QUrl>& files) -> std::optional<QFuture<void>> {
                                     // No future means that the tool did not take the files, which
                                     // is not the same as a load that began and went wrong.
                                     if (refusesLoading)
                                         return std::nullopt;
                                     loaded.append(files);
                                     // Already finished, so the send can complete without waiting
                                     // for a load.
                                     return QtFuture::makeReadyFuture();
                                 }};
    }
};

TEST_F(ShelfCopyingTest, sendingToAToolHandsItTheResolvedFilesOnlyWhileShelfAndToolAreAsReviewed) {
    const ShelfItem report = fileItem(QStringLiteral("/files/report.pdf"));
    const ShelfItem notes = fileItem(QStringLiteral("/files/notes.txt"));
    const QUuid work = shelve({report, notes});
    FakeTool tool;
    tool.state.isEnabled = false; // off at review: sending switches it on
    // Chosen in the other order than on the Shelf; the tool must get the report first, as the
    // collection has it.
    const auto selection = shelf->toolSelection({notes.id, report.id}, work);
    ASSERT_TRUE(selection.has_value());
    const auto receipt = shelf->handoffItems(*selection, tool.receiver());
    ASSERT_TRUE(receipt.has_value());
    int followedUp = 0;
    // The tool was off at the review and is switched on during the send, which renews its
    // revision. That change is the send's own doing and must not count as the tool having changed.
    ASSERT_TRUE(shelf->sendToTool(*selection, tool.receiver(), *receipt, [&] { ++followedUp; }).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Sent 2 file references to Archives. Check its loading result before continuing. "
                                        "Shelf items stay here."));
    ASSERT_EQ(tool.loaded.size(), 1);
    EXPECT_EQ(tool.loaded.first(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/report.pdf")),
                                                 QUrl::fromLocalFile(QStringLiteral("/files/notes.txt"))}));
    // The follow-up runs once, after a send that worked.
    EXPECT_EQ(followedUp, 1);
    EXPECT_TRUE(tool.state.isEnabled);
    EXPECT_EQ(shelf->collections().first().items.size(), 2) << "the items stay on the Shelf";

    // Refused before anything starts: the Shelf saved since the review, the tool changed or busy.
    struct Case {
        const char* what;
        std::function<void(FakeTool&)> change;
        bool saveShelf;
        QString refusal;
    };
    const Case cases[] = {
        {"shelf saved", [](FakeTool&) {}, true, ShelfError::collectionChanged().message},
        {"tool changed", [](FakeTool& t) { t.revision = QUuid::createUuid(); }, false, ShelfToolHandoffError::targetChanged().message},
        {"tool busy", [](FakeTool& t) { t.state.canReceive = false; }, false, ShelfToolHandoffError::busy(ShelfFileTool::zip).message},
    };
    for (const Case& c : cases) {
        // A new tool and a new collection for each case, so that just the one change made below
        // separates the review from the send.
        FakeTool other;
        const QUuid again = shelve({report, notes});
        const auto chosen = shelf->toolSelection({report.id}, again);
        ASSERT_TRUE(chosen.has_value());
        const auto reviewed = shelf->handoffItems(*chosen, other.receiver());
        ASSERT_TRUE(reviewed.has_value());
        c.change(other);
        // Saving again makes the selection out of date, even though the report itself is still
        // among the items.
        if (c.saveShelf)
            shelve({report});
        // The receiver is built after the change and carries the tool's present revision and
        // state, while `reviewed` still holds the earlier ones; the send compares the two.
        const auto sent = shelf->sendToTool(*chosen, other.receiver(), *reviewed, {});
        ASSERT_FALSE(sent.has_value()) << c.what;
        EXPECT_EQ(sent.error(), c.refusal) << c.what;
        // Refused in the call itself: no operation was started, so there is nothing to settle.
        EXPECT_FALSE(shelf->isBusy()) << c.what;
        EXPECT_TRUE(other.loaded.isEmpty()) << c.what;
    }
}

TEST_F(ShelfCopyingTest, aFileThatCannotBeResolvedOrAToolThatDoesNotLoadSendsNothing) {
    const ShelfItem gone = fileItem(QStringLiteral("/gone/archive.txt"));
    const ShelfItem here = fileItem(QStringLiteral("/files/a.txt"));
    const QUuid work = shelve({here, gone});
    FakeTool tool;
    auto selection = shelf->toolSelection({here.id, gone.id}, work);
    ASSERT_TRUE(selection.has_value());
    // One of the two files resolves, but a partial set is not sent. The missing one gets the mark
    // and the tool is not called.
    ASSERT_TRUE(shelf->sendToTool(*selection, tool.receiver(), *shelf->handoffItems(*selection, tool.receiver()), {}).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Files were not sent. ") + ShelfError::unavailable().message);
    EXPECT_EQ(shelf->itemErrors().value(gone.id), ShelfError::unavailable().message);
    EXPECT_TRUE(tool.loaded.isEmpty());

    // Now the file resolves and the tool is on and idle at the check, but it declines when asked
    // to load. That reads the same as a busy tool.
    tool.refusesLoading = true;
    selection = shelf->toolSelection({here.id}, work);
    ASSERT_TRUE(shelf->sendToTool(*selection, tool.receiver(), *shelf->handoffItems(*selection, tool.receiver()), {}).has_value());
    settle();
    EXPECT_EQ(message(), QStringLiteral("Files were not sent. ") + ShelfToolHandoffError::busy(ShelfFileTool::zip).message);
}

TEST(ShelfDeliverTest, theToolGetsNoneOrTooManyOrNonFileAddressesRefused) {
    FakeTool tool;
    tool.tool = ShelfFileTool::ocr;
    // Built by hand from the tool's present revision and state, so it matches and each refusal
    // below is due to the addresses.
    const ShelfToolReceipt receipt{tool.revision, tool.state};
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/files/scan.png"));
    // No address, one more than this tool takes, and a single address that is not a local file.
    // All three give the same error.
    const QList<QList<QUrl>> refused{{}, {file, file}, {QUrl(QStringLiteral("https://example.org/scan.png"))}};
    for (const QList<QUrl>& files : refused)
        EXPECT_EQ(deliver(tool.receiver(), files, receipt).error(), ShelfToolHandoffError::unsupported(ShelfFileTool::ocr))
            << files.size();
    EXPECT_TRUE(deliver(tool.receiver(), {file}, receipt).has_value());
    // Holds the accepted list alone, so none of the refused ones reached the tool's loader.
    EXPECT_EQ(tool.loaded, (QList<QList<QUrl>>{{file}}));
}

} // namespace
} // namespace talvorn
