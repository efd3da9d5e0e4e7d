/*
 * Follows clipboard records onto the Shelf: they are turned into items, shown in a review sheet,
 * checked, and added to a collection. The first two tests cover that conversion and the resolving
 * of file references on their own. The fixture's tests press the button, which pauses history, and
 * then confirm, cancel or upset the review it opens. A transfer adds its items only if the records
 * and the Shelf still match what was reviewed, and otherwise adds none of them.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/records/ClipboardShelfButton.h"
#include "TALVORN/clipboard/records/ClipboardShelfItems.h"
#include "TALVORN/clipboard/records/ClipboardShelfReviewView.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSemaphore>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// Files are named by stem and index and numbered from 1. Two calls with the same arguments give
// equal payloads under different record ids, which lets a test compare against a freshly made
// entry.
ClipboardEntry filesEntry(int count, const QString& stem = QStringLiteral("/tmp/file")) {
    ClipboardPayload::Files files;
    for (int i = 0; i < count; ++i)
        files.append(fileReference(stem + QString::number(i) + QStringLiteral(".txt"), quint64(i + 1)));
    const ClipboardPayload payload = ClipboardPayload::files(files);
    return {QUuid::createUuid(), payload.defaultTitle(), payload, fixtureNow, std::nullopt, std::nullopt};
}

// Runs a table of record lists through makeShelfItems(), then looks closely at the titles and
// payloads of a few results.
TEST(ClipboardShelfItemsTest, recordsBecomeItemsOrAreRefusedWithTheirSentence) {
    const ShelfController shelf{ShelfController::Save{}};
    const QString changed = ClipboardError::of(ClipboardError::Kind::changed).message;
    ClipboardEntry longTitle = textEntry(QStringLiteral("body"));
    longTitle.title = QString(150, u't');
    ClipboardEntry blankStart = textEntry(QStringLiteral("body"));
    // Titles are cut to 100 characters. Here the cut leaves nothing but spaces, so the "x" at
    // position 101 can't save the title.
    blankStart.title = QString(100, u' ') + QStringLiteral("x");
    const ClipboardEntry text = textEntry(QStringLiteral("hello"));
    // Eleven records of 20 files each make 220 items, and the first ten make 200, the largest
    // count accepted here. The paths repeat, but the record ids differ, so they don't count as the
    // same record twice.
    QList<ClipboardEntry> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(filesEntry(20));
    // A row with a failure expects that sentence, and its item count is not looked at. A row
    // without one expects that many items: a text or a link gives one, a files record gives one
    // per file, so 1 + 1 + 3 = 5.
    const struct {
        const char* name;
        QList<ClipboardEntry> records;
        std::optional<QString> failure;
        qsizetype items;
    } cases[] = {
        {"none", {}, changed, 0},
        {"the same record twice", {text, text}, changed, 0},
        {"an image", {text, imageEntry(pngBytes(2, 2), 2, 2)}, ClipboardError::of(ClipboardError::Kind::shelfType).message, 0},
        {"two texts and three files", {text, linkEntry(QStringLiteral("https://example.org/a")), filesEntry(3)}, std::nullopt, 5},
        {"200 items", eleven.mid(0, 10), std::nullopt, 200},
        {"220 items", eleven, ShelfError::full().message, 0},
        {"a title blank within its first 100 characters", {blankStart}, ShelfError::invalidItem().message, 0},
        {"a long title", {longTitle}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const auto made = makeShelfItems(shelf, c.records, 1'700'000'000);
        if (c.failure) {
            // Must stop the test here, since error() may not be read while the result holds a
            // value.
            ASSERT_FALSE(made) << c.name;
            EXPECT_EQ(made.error(), *c.failure) << c.name;
        } else {
            // The streamed error() is evaluated only when the assertion fails, which is when there
            // is an error to read.
            ASSERT_TRUE(made) << c.name << ": " << made.error().toStdString();
            EXPECT_EQ(made->size(), c.items) << c.name;
        }
    }
    const auto five = makeShelfItems(shelf, {text, linkEntry(QStringLiteral("https://example.org/a")), filesEntry(3)}, 1);
    QStringList titles;
    for (const ShelfHandOffItem& item : *five)
        titles.append(item.title);
    // Items keep the order of the records. The link's title loses its scheme, and each file is
    // titled by its name without the folder.
    EXPECT_EQ(titles, (QStringList{"hello", "example.org/a", "file0.txt", "file1.txt", "file2.txt"}));
    // Item 3 comes after the text, the link and file0, so it is file1, at index 1 of its own
    // record.
    EXPECT_EQ(std::get<ShelfFileReference>(five->at(3).payload), filesEntry(3).payload.asFiles()->at(1));
    // 150 characters are cut to 100, whereas the title that is blank up to there was refused.
    EXPECT_EQ(makeShelfItems(shelf, {longTitle}, 1)->first().title, QString(100, u't'));
}

// A reference stands for one particular item on disk, not for a path. The test takes one reference
// and then changes the kind, the file and the number in turn, each with its own error.
TEST(ShelfFileAccessTest, referencesResolveOnlyToTheSameItem) {
    const QString path = temporaryFolder() + QStringLiteral("/kept.txt");
    const auto write = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    write();
    ShelfFileAccess access;
    const auto reference = access.makeReference(path);
    ASSERT_OK(reference);
    // Without a birth time the reference can't be valid, so the checks below would have nothing to
    // work with.
    if (!reference->isValid())
        GTEST_SKIP() << "The temporary folder's file system records no birth time.";
    EXPECT_EQ(access.resolve(*reference), path);

    // The file is untouched and just the recorded kind differs, which is enough to count as
    // changed.
    ShelfFileReference folderKind = *reference;
    folderKind.isDirectory = true;
    EXPECT_EQ(access.resolve(folderKind).error(), ShelfError::changed());
    // Nothing at the path means unavailable. Something else at the path, as below, means changed.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(access.resolve(*reference).error(), ShelfError::unavailable());
    // Another file under the same name.
    QFile other(temporaryFolder() + QStringLiteral("/other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The path exists again but leads to another file. A file system may reuse the removed file's
    // inode number, so the number alone might not tell them apart.
    ASSERT_TRUE(QFile::rename(other.fileName(), path));
    EXPECT_EQ(access.resolve(*reference).error(), ShelfError::changed());
    // The path still holds the other file, yet the answer is invalidItem and not changed: a
    // reference without an inode is refused before it is compared with the disk.
    ShelfFileReference broken = *reference;
    broken.inode = 0;
    EXPECT_EQ(access.resolve(broken).error(), ShelfError::invalidItem());
}

// History holds the texts "first" and "second", and the Shelf starts switched off with one empty
// collection, the inbox.
class ClipboardShelfHandOffTest : public ClipboardControllerFixture {
protected:
    void SetUp() override {
        startWatching();
        for (const QString& value : {QStringLiteral("first"), QStringLiteral("second")}) {
            now += 1;
            copyText(value);
            tick();
        }
        inbox = ShelfCollection{QUuid::createUuid(), QStringLiteral("Inbox"), true, {}};
        shelf = std::make_unique<ShelfController>(
            [this](const QList<ShelfCollection>& collections) -> std::expected<void, ShelfError> {
                // Records each list the Shelf asks to save and reports success, so the size of
                // saved is the number of saves.
                saved.append(collections);
                return {};
            },
            QList<ShelfCollection>{inbox});
        // The destination holds a plain pointer to the Shelf, so a test that replaces shelf must
        // set destination.shelf again. The callback reads the member through this and follows by
        // itself.
        destination = ClipboardShelfDestination{shelf.get(), [this] {
                                                    ++enables;
                                                    shelf->setEnabled(true);
                                                },
                                                [this] { ++shown; }};
    }
    QList<QUuid> ids() const {
        QList<QUuid> list;
        for (const ClipboardEntry& entry : controller->library().entries)
            list.append(entry.id);
        return list;
    }
    // As the new host replaces the old one, a button from an earlier call must already be gone, or
    // it would be deleted twice.
    std::unique_ptr<ClipboardShelfButton> button(const QList<QUuid>& chosen) {
        host = std::make_unique<QWidget>();
        host->show();
        auto made = std::make_unique<ClipboardShelfButton>(*controller, destination, chosen, host.get());
        made->show();
        return made;
    }
    // ASSERT_TRUE returns from this helper alone, so after a timeout the test itself goes on and
    // its next checks fail too.
    void settleSheet(ClipboardShelfReviewView& sheet) {
        ASSERT_TRUE(waitUntil([&] { return !sheet.isWorking(); }));
    }

    ShelfCollection inbox;
    std::unique_ptr<ShelfController> shelf;
    QList<QList<ShelfCollection>> saved;
    ClipboardShelfDestination destination;
    int enables = 0;
    int shown = 0;
    std::unique_ptr<QWidget> host;
};

TEST_F(ClipboardShelfHandOffTest, buttonIsOnlyForReadyNonImageRecords) {
    EXPECT_FALSE(button({})->isEnabled());
    // One id, but no such record in the library: the button is off before any press.
    EXPECT_FALSE(button({QUuid::createUuid()})->isEnabled());
    EXPECT_TRUE(button(ids())->isEnabled());
    // Kept alive while history is switched off, to show that an existing button follows the
    // controller's state.
    auto ready = button(ids());
    controller->setEnabled(false);
    EXPECT_FALSE(ready->isEnabled());
}

TEST_F(ClipboardShelfHandOffTest, aShelfWithoutCollectionsSaysSoAndHistoryResumes) {
    // The replaced Shelf has no collections, so there is nowhere to add to. The press ends in an
    // alert and no review is opened.
    shelf = std::make_unique<ShelfController>(ShelfController::Save{});
    destination.shelf = shelf.get();
    auto add = button(ids());
    add->click();
    ASSERT_TRUE(add->alert());
    EXPECT_EQ(add->alert()->windowTitle(), QStringLiteral("Cannot Prepare Shelf Transfer"));
    EXPECT_EQ(add->alert()->text(), QStringLiteral("Create a collection in Shelf before adding this output."));
    EXPECT_FALSE(add->reviewSheet());
    EXPECT_TRUE(controller->isMonitoring()) << "paused by the press, resumed by the failure";
}

TEST_F(ClipboardShelfHandOffTest, enableAndAddSwitchesTheShelfOnAndAddsWhileHistoryIsPaused) {
    auto add = button(ids());
    add->click();
    ClipboardShelfReviewView* sheet = add->reviewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(controller->isMonitoring()) << "the button paused history before the review";
    EXPECT_EQ(sheet->review().itemCount, 2);
    // The inbox is chosen already when the sheet opens, so a user could confirm at once.
    EXPECT_EQ(sheet->collectionID(), inbox.id);
    EXPECT_EQ(sheet->confirmButton().text(), QStringLiteral("Enable and Add"));
    EXPECT_FALSE(sheet->powerLabel().isHidden());
    EXPECT_EQ(sheet->keepsLabel().text(), QStringLiteral("This Shelf collection saves its items across restarts."));
    writeShot(*sheet, QStringLiteral("clipboard-shelf-review"));

    // "Choose a Collection" leaves nothing to confirm.
    sheet->setCollectionID(std::nullopt);
    EXPECT_FALSE(sheet->confirmButton().isEnabled());
    sheet->setCollectionID(inbox.id);
    ASSERT_TRUE(sheet->confirmButton().isEnabled());

    const ClipboardLibrary before = controller->library();
    // The sheet may be deleted after the transfer. From here on the plain pointer must not be used
    // once the wait has ended.
    QPointer<ClipboardShelfReviewView> watched(sheet);
    sheet->confirmButton().click();
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_EQ(enables, 1);
    EXPECT_TRUE(shelf->isEnabled());
    ASSERT_EQ(shelf->collections().first().items.size(), 2);
    // The items follow the order of the records, so the later copy comes second.
    EXPECT_EQ(shelf->collections().first().items.at(1).title, QStringLiteral("second"));
    // Both items were written in one save, so no half-finished transfer was stored.
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(shelf->requestedCollectionID(), inbox.id);
    // The Shelf and the clipboard history each report the transfer in a sentence of their own.
    EXPECT_EQ(*shelf->message(), QStringLiteral("Added 2 reviewed items. Original files and clipboard records were kept."));
    EXPECT_EQ(message(), QStringLiteral("Added 2 items to Shelf. Clipboard records were kept."));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller->library(), before);
    EXPECT_TRUE(controller->isMonitoring()) << "the transfer's end resumes watching";
}

TEST_F(ClipboardShelfHandOffTest, changesWhileTheReviewIsOpenAreCaughtBeforeAnythingIsAdded) {
    shelf->setEnabled(true);
    auto add = button(ids());
    add->click();
    ClipboardShelfReviewView* sheet = add->reviewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->confirmButton().text(), QStringLiteral("Add to Shelf"));

    // Another collection appears on the Shelf meanwhile: the snapshot no longer holds.
    ShelfOutputDestinationReceipt receipt = *shelf->outputDestinationReceipt();
    ASSERT_TRUE(shelf->addReviewed({ShelfItem{QUuid::createUuid(), QStringLiteral("x"), QStringLiteral("x"), 1, {}}},
                                        receipt, inbox.id, {}));
    sheet->confirmButton().click();
    settleSheet(*sheet);
    EXPECT_EQ(message(), ShelfError::destinationChanged().message);
    EXPECT_TRUE(sheet->messageLabel().isVisible());
    // The one item is the direct addition. Neither of the two reviewed records was added.
    EXPECT_EQ(shelf->collections().first().items.size(), 1);
    EXPECT_TRUE(sheet->confirmButton().isEnabled()) << "a Shelf failure leaves the button enabled";

    // A record removed meanwhile: the orange notice, and nothing to confirm.
    wait(controller->removeEntries({ids().first()}, controller->revision()));
    EXPECT_TRUE(sheet->staleLabel().isVisible());
    EXPECT_FALSE(sheet->confirmButton().isEnabled());
    // Called directly, past the disabled button: the transfer checks the records itself and
    // refuses as well.
    sheet->startTransfer();
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::changed).message);
    EXPECT_EQ(shelf->collections().first().items.size(), 1);
}

TEST_F(ClipboardShelfHandOffTest, aFullShelfRefusesAfterTheReferencesWereChecked) {
    shelf->setEnabled(true);
    ShelfCollection crowded = inbox;
    // 199 items plus the two records would make 201, one past the limit of 200. Two items are fine
    // by themselves, so it is the Shelf's own content that leads to the refusal.
    for (int i = 0; i < 199; ++i)
        crowded.items.append(ShelfItem{QUuid::createUuid(), QStringLiteral("item"), QStringLiteral("text"), 1, {}});
    shelf = std::make_unique<ShelfController>(ShelfController::Save{}, QList<ShelfCollection>{crowded});
    shelf->setEnabled(true);
    destination.shelf = shelf.get();
    auto add = button(ids());
    add->click();
    ClipboardShelfReviewView* sheet = add->reviewSheet();
    ASSERT_TRUE(sheet);
    sheet->confirmButton().click();
    settleSheet(*sheet);
    EXPECT_EQ(message(), ShelfError::full().message);
    // Not even the one item that would still fit was added: all go in or none do.
    EXPECT_EQ(shelf->collections().first().items.size(), 199);
}

// Resolves file references only when the test lets it, so a check is surely running.
class GatedFileAccess final : public ShelfFileAccessing {
public:
    QSemaphore entered;
    QSemaphore gate;
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        // Setting the lowest bit keeps the number from being zero, whatever the hash is.
        return fileReference(path, qHash(path) | 1);
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        // Must come before the wait on gate, or the test would never learn that the check is
        // running.
        entered.release();
        gate.acquire();
        return reference.lastKnownPath;
    }
};

TEST_F(ClipboardShelfHandOffTest, cancelWhileCheckingClosesAfterTheJobWithNothingAdded) {
    // Shared with the processor and the scope guard, so the semaphores outlive a check that is
    // still blocked when the test returns. The guard's 16 permits are more than the single file
    // needs.
    auto files = std::make_shared<GatedFileAccess>();
    // A failed assertion below must not leave the check blocked in resolve() on the pool for good.
    const auto opened = qScopeGuard([files] { files->gate.release(16); });
    // Replaces the fixture's controller with one whose processor resolves files through the gate.
    // It keeps the same defaults, store and key.
    controller = std::make_unique<ClipboardController>(ClipboardController::Dependencies{
        defaults, store, std::make_shared<ClipboardProcessor>(files),
        std::make_unique<ClipboardPasteboard>(board, [] { return std::optional<ClipboardForeground>(); },
                                              [](std::optional<qint64>, quint32) { return std::optional<QString>(); }),
        board, false, [this] { return now; },
        [this](bool) { return QtFuture::makeReadyFuture(ClipboardController::KeyResult(*key)); }});
    controller->setEnabled(true);
    wait(controller->task());
    ASSERT_TRUE(controller->isReady());
    const ClipboardPayload payload = ClipboardPayload::files({fileReference(QStringLiteral("/tmp/gated.txt"), 7)});
    // Saving a favorite puts a files record into the library without a copy on the clipboard.
    // Texts alone have no reference to resolve and would never reach the gate.
    wait(controller->saveFavorite(payload, QStringLiteral("gated.txt"), controller->library().collections.first().id));
    shelf->setEnabled(true);
    auto add = button(ids());
    add->click();
    QPointer<ClipboardShelfReviewView> sheet(add->reviewSheet());
    ASSERT_TRUE(sheet);
    sheet->confirmButton().click();
    // Waits up to 5 seconds for the check to enter resolve(). Blocking this thread is fine, as the
    // check runs on the pool.
    ASSERT_TRUE(files->entered.tryAcquire(1, 5000));
    ASSERT_TRUE(sheet->isWorking());
    EXPECT_TRUE(sheet->progressRow().isVisible());
    // Cancelling is a request. The job is still held in resolve(), so the sheet has to stay until
    // it returns.
    sheet->cancelButton().click();
    EXPECT_TRUE(sheet && sheet->isVisible()) << "closes only once the job has ended";
    // One permit for the one file. The check then resolves successfully, so it is the earlier
    // cancel, not a failed file, that keeps the Shelf empty.
    files->gate.release();
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(message(), QStringLiteral("Operation cancelled."));
    EXPECT_TRUE(shelf->collections().first().items.isEmpty());
}

} // namespace
} // namespace talvorn
