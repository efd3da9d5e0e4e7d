/*
 * Checks the rename record as a value in memory and as a file kept by its store. The receipt tests
 * build records with item() and receipt(), then break one field at a time, count outcomes, or send
 * the record through encoded() and decode(). The store tests use real files in a temporary folder,
 * with put() planting bytes the store did not write. Steps in the long store test build on each
 * other, from empty folder to lock, save, refusal and clear, so their order matters.
 */
#include "TALVORN/files/rename/RenameRecordStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn::files {
namespace {

using Code = RenameError::Code;

// Both identity slots get the same value and the proposed name differs from the original, so an
// entry is valid as built; a test spoils just the field it is about. Each call draws a fresh id,
// which keeps two items in one receipt distinct.
RenameReceiptItem item(const QString& name, RenameOutcome outcome = RenameOutcome::pending) {
    const RenameIdentity identity{"f3c1-ext4", 42, 1, 2, 10, 3, 4};
    return {RenameEntry{QUuid::createUuid(), "/home/anna/Pictures", "ref", identity, identity, name, name + ".new", {}},
            outcome, std::nullopt};
}

RenameReceipt receipt(QList<RenameReceiptItem> items) {
    RenameReceipt made;
    made.items = std::move(items);
    return made;
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(RenameReceipt, ARecordIsCheckedAndKnowsWhetherFilesAreStillOpen) {
    const RenameReceipt good = receipt({item("a"), item("b")});
    EXPECT_TRUE(good.isValid());
    RenameReceipt twice = good;
    twice.items[1].entry.id = twice.items[0].entry.id;
    RenameReceipt unchanged = good;
    unchanged.items[0].entry.proposedName = unchanged.items[0].entry.originalName;
    RenameReceipt held = good;
    held.items[0].entry.issue = "Held.";
    RenameReceipt later = good;
    later.version = 2;
    QList<RenameReceiptItem> many;
    for (int i = 0; i < 201; ++i)
        many.append(item(QString::number(i)));
    for (const auto& [what, bad] : {std::pair{"two items share an id", twice}, {"an unchanged name", unchanged},
                                    {"an entry with an issue", held}, {"version 2", later},
                                    {"no items", receipt({})}, {"201 items", receipt(many)}})
        EXPECT_FALSE(bad.isValid()) << what;

    EXPECT_TRUE(good.hasOpenItems());
    // Undone and failed are settled outcomes; one uncertain item is enough to keep a record open,
    // as pending does above.
    EXPECT_FALSE(receipt({item("a", RenameOutcome::undone), item("b", RenameOutcome::failed)}).hasOpenItems());
    EXPECT_TRUE(receipt({item("a", RenameOutcome::undone), item("b", RenameOutcome::uncertain)}).hasOpenItems());

    // Absent messages stay absent; an unknown outcome text does not decode.
    const QByteArray json = good.encoded();
    EXPECT_TRUE(json.startsWith("{\"version\":1,\"id\":\"")) << json.constData();
    EXPECT_FALSE(json.contains("\"message\""));
    EXPECT_EQ(RenameReceipt::decode(json), good);
    RenameReceipt told = good;
    told.message = "Renamed 2 files.";
    told.items[1].message = "Held open.";
    EXPECT_EQ(RenameReceipt::decode(told.encoded()), told);
    // Pending is written as "Not Attempted". The replacement runs on a copy, because
    // QByteArray::replace changes its object in place.
    EXPECT_FALSE(RenameReceipt::decode(QByteArray(json).replace("Not Attempted", "Maybe")));
}

// A batch killed part-way has no message of its own: its summary counts what was and was not renamed.
TEST(RenameReceipt, AnInterruptedBatchCountsWhatWasRenamedAndWhatWasNot) {
    QList<RenameReceiptItem> items;
    // Indexes 0 to 47 are renamed, so 119 - 48 = 71 stay pending; index 48, changed below, is the
    // first of those, which turns 71 into 70 plus 1 to check.
    for (int i = 0; i < 119; ++i)
        items.append(item(QString::number(i), i < 48 ? RenameOutcome::renamed : RenameOutcome::pending));
    RenameReceipt killed = receipt(items);
    EXPECT_EQ(killed.summary(), "The rename was interrupted: 48 of 119 files renamed, 71 not renamed.");
    killed.items[48].outcome = RenameOutcome::uncertain;
    EXPECT_EQ(killed.summary(), "The rename was interrupted: 48 of 119 files renamed, 70 not renamed, 1 to check.");
    EXPECT_EQ(receipt({item("a", RenameOutcome::renamed)}).summary(), "Renamed 1 file.");
    // A message of its own replaces the count, even with items still open.
    killed.message = "Cancelled.";
    EXPECT_EQ(killed.summary(), "Cancelled.");
}

// A writer killed between making its temporary and renaming it leaves the temporary; the next
// writer (or the next load) clears it and nothing else.
TEST(RenameRecordStoreTest, ATemporaryLeftByAKilledWriterIsClearedUnderTheLock) {
    const QString folder = testing::temporaryFolder() + "/BatchRename";
    ASSERT_TRUE(QDir().mkpath(folder));
    RenameRecordStore store(folder + "/LastRename.json");
    put(folder + "/LastRename.json.a1B2c3", "");
    put(folder + "/LastRename.json.recovery.Zz9yX8", "");
    // Shares the record's name as its start but not the six-character ending of the two above, so
    // a match on the start alone would delete it.
    put(folder + "/LastRename.json.notes-of-mine", "keep");
    ASSERT_OK(store.lock());
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"LastRename.json.lock", "LastRename.json.notes-of-mine"}));
}

TEST(RenameRecordStoreTest, TheRecordIsSavedWholeLoadedBackClearedToItsRecoveryCopyAndLockedOnce) {
    // The folder is not made here: load() and clear() must succeed without it, and the store has
    // to have made it by the time it is locked.
    const QString folder = testing::temporaryFolder() + "/data/TALVORN/BatchRename";
    RenameRecordStore store(folder + "/LastRename.json");
    const auto none = store.load();
    ASSERT_OK(none);
    EXPECT_FALSE(*none);
    EXPECT_OK(store.clear());
    EXPECT_FALSE(QFile::exists(store.recoveryPath())) << "nothing to clear, nothing made";

    {
        auto held = store.lock();
        ASSERT_OK(held);
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "owner only";
        const auto second = store.lock();
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code, Code::busy) << "at once, never waiting";
    }
    EXPECT_OK(store.lock()) << "free again once the first is closed";

    const RenameReceipt record = receipt({item("a", RenameOutcome::renamed)});
    ASSERT_OK(store.save(record));
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &facts), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(folder).entryList({"LastRename.json.*"}, QDir::Files | QDir::Hidden).contains("LastRename.json.lock"));
    // The two are the record and its lock file, which stays after the lock is released.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
    const auto loaded = store.load();
    ASSERT_OK(loaded);
    EXPECT_EQ(*loaded, record);

    // An invalid record is refused and the stored one left alone.
    EXPECT_EQ(store.save(receipt({})), std::unexpected(RenameError::make(Code::invalidReceipt)));
    EXPECT_EQ(*store.load(), record);

    // Bytes that are not a record cannot be loaded, but can be exported and cleared.
    put(store.path(), "not json");
    EXPECT_EQ(store.load(), std::unexpected(RenameError::make(Code::invalidReceipt)));
    // readData() hands back the bytes undecoded, so a record that load() refuses can still be
    // exported; clear() then keeps the same bytes in the recovery file.
    EXPECT_EQ(store.readData(), QByteArray("not json"));
    ASSERT_OK(store.clear());
    EXPECT_FALSE(QFile::exists(store.path()));
    QFile recovery(store.recoveryPath());
    ASSERT_TRUE(recovery.open(QIODevice::ReadOnly));
    EXPECT_EQ(recovery.readAll(), "not json");

    // 16 MiB is read; one byte more is not.
    put(store.path(), QByteArray(RenameRecordStore::maxBytes, ' '));
    EXPECT_EQ(store.readData()->size(), RenameRecordStore::maxBytes);
    put(store.path(), QByteArray(RenameRecordStore::maxBytes + 1, ' '));
    // Spaces are no record either, so load() would refuse them at a smaller size too; readData()
    // is the call that shows the limit, which includes maxBytes itself.
    EXPECT_EQ(store.readData(), std::unexpected(RenameError::make(Code::invalidReceipt)));
    EXPECT_EQ(store.load(), std::unexpected(RenameError::make(Code::invalidReceipt)));
}

} // namespace
} // namespace talvorn::files
