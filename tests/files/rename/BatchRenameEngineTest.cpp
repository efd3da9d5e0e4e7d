// The batch rename engine on real folders: a preview in numbering order with its clashes, a batch
// applied with its record, refused while the record is open, and undone from the record.

#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using Code = RenameError::Code;

class BatchRenameEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing::temporaryFolder();
        folder = root + "/Photos";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"IMG10.jpg", "img2.jpg", "Img1.jpg"})
            put(folder + "/" + name, name);
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QStringList names() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QStringList paths(const QStringList& names) const {
        QStringList all;
        for (const QString& name : names)
            all.append(folder + "/" + name);
        return all;
    }

    QString root;
    QString folder;
};

TEST_F(BatchRenameEngineTest, APreviewIsNumberedInNameOrderAppliedWithItsRecordAndUndone) {
    BatchRenameEngine engine(RenameRecordStore(root + "/state/LastRename.json"), std::make_unique<SystemRenameFiles>());
    RenameOptions options;
    options.numbering = RenameNumbering::prefix;
    const auto preview = engine.preview(paths({"IMG10.jpg", "img2.jpg", "Img1.jpg"}), options);
    ASSERT_OK(preview);
    ASSERT_EQ(preview->entries.size(), 3);
    EXPECT_EQ(preview->entries[0].proposedName, "001-Img1.jpg");
    EXPECT_EQ(preview->entries[1].proposedName, "002-img2.jpg");
    EXPECT_EQ(preview->entries[2].proposedName, "003-IMG10.jpg");
    EXPECT_EQ(preview->changeCount(), 3);

    const auto applied = engine.apply(*preview);
    ASSERT_OK(applied);
    EXPECT_EQ(applied->message, "Renamed 3 files. File contents were not modified.");
    EXPECT_EQ(names(), (QStringList{"001-Img1.jpg", "002-img2.jpg", "003-IMG10.jpg"}));
    const auto stored = engine.loadRecord();
    ASSERT_OK(stored);
    ASSERT_TRUE(*stored);
    EXPECT_EQ(**stored, *applied) << "the record on disk is the one returned";

    // While the record has renamed files a new batch waits.
    options.numbering = RenameNumbering::suffix;
    const auto next = engine.preview(paths(names()), options);
    ASSERT_OK(next);
    EXPECT_EQ(engine.apply(*next), std::unexpected(RenameError::make(Code::invalidReceipt)));

    // The user edits one file after the batch: it stays and is to be checked, the rest come back.
    put(folder + "/002-img2.jpg", "edited");
    const auto undone = engine.undo(*applied);
    ASSERT_OK(undone);
    EXPECT_EQ(undone->message, "2 of 3 files have their original names. Review any remaining errors.");
    EXPECT_EQ(undone->items[1].outcome, RenameOutcome::uncertain);
    EXPECT_EQ(undone->items[1].message, RenameError::messageOf(Code::changed));
    EXPECT_EQ(names(), (QStringList{"002-img2.jpg", "IMG10.jpg", "Img1.jpg"}));

    // A record that is not the one on disk touches nothing; a cleared record lets a new batch run.
    RenameReceipt other = *applied;
    other.id = QUuid::createUuid();
    EXPECT_EQ(engine.undo(other), std::unexpected(RenameError::make(Code::invalidReceipt)));
    const QString exported = root + "/TALVORN-Rename-Record.json";
    put(exported, "older export");
    ASSERT_OK(engine.exportRecord(exported));
    QFile copy(exported);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), *engine.store().readData()) << "the record's exact bytes, replacing the old export";
    ASSERT_OK(engine.clearRecord());
    EXPECT_TRUE(QFile::exists(engine.store().recoveryPath()));
    const auto fresh = engine.preview(paths({"IMG10.jpg"}), options);
    ASSERT_OK(fresh);
    EXPECT_OK(engine.apply(*fresh));
    EXPECT_TRUE(QFile::exists(folder + "/IMG10-001.jpg"));
}

// A run killed between a rename and the record's next write: the record says one file less than
// the disk (or, in an undo, one more). Loaded again, each count is the disk's, and stays so.
TEST_F(BatchRenameEngineTest, ALoadedRecordCountsWhatTheDiskHolds) {
    const QString recordPath = root + "/state/LastRename.json";
    BatchRenameEngine engine(RenameRecordStore(recordPath), std::make_unique<SystemRenameFiles>());
    RenameOptions options;
    options.prefix = "new-";
    const auto preview = engine.preview(paths(names()), options);
    ASSERT_OK(preview);
    const auto applied = engine.apply(*preview);
    ASSERT_OK(applied);
    RenameReceipt behind = *applied;
    behind.items[1].outcome = RenameOutcome::pending;
    behind.items[2].outcome = RenameOutcome::pending;
    behind.message.reset();
    ASSERT_TRUE(RenameRecordStore(recordPath).save(behind));
    // The third file never moved: put it back as a kill before its rename would have left it.
    ASSERT_TRUE(QFile::rename(folder + "/" + behind.items[2].entry.proposedName,
                              folder + "/" + behind.items[2].entry.originalName));
    const auto loaded = BatchRenameEngine(RenameRecordStore(recordPath), std::make_unique<SystemRenameFiles>()).loadRecord();
    ASSERT_OK(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->items[0].outcome, RenameOutcome::renamed);
    EXPECT_EQ((*loaded)->items[1].outcome, RenameOutcome::renamed);
    EXPECT_EQ((*loaded)->items[2].outcome, RenameOutcome::pending);
    const auto stored = RenameRecordStore(recordPath).load();
    ASSERT_OK(stored);
    EXPECT_EQ(**stored, **loaded) << "the resolved record is written back";

    // An undo killed after it put a name back but before it said so.
    ASSERT_TRUE(QFile::rename(folder + "/" + behind.items[0].entry.proposedName,
                              folder + "/" + behind.items[0].entry.originalName));
    const auto again = engine.loadRecord();
    ASSERT_OK(again);
    EXPECT_EQ((*again)->items[0].outcome, RenameOutcome::undone);
    EXPECT_EQ((*again)->items[1].outcome, RenameOutcome::renamed);
}

TEST_F(BatchRenameEngineTest, ClashesAndBadChoicesAreFoundBeforeAnythingIsRenamed) {
    BatchRenameEngine engine(RenameRecordStore(root + "/state/LastRename.json"), std::make_unique<SystemRenameFiles>());
    RenameOptions same;
    put(folder + "/IMG2.jpg", "taken");
    // Two files would end as IMG2.jpg, one of them by keeping its name: both carry the clash.
    RenameOptions clash;
    clash.preserveExtension = false;
    clash.find = "10";
    clash.replacement = "2";
    const auto clashing = engine.preview(paths({"IMG10.jpg", "IMG2.jpg"}), clash);
    ASSERT_OK(clashing);
    ASSERT_EQ(clashing->entries.size(), 2);
    for (const RenameEntry& entry : clashing->entries)
        EXPECT_EQ(entry.issue, BatchRenameEngine::severalFilesMessage()) << entry.originalName.toStdString();
    EXPECT_EQ(engine.apply(*clashing), std::unexpected(RenameError::make(Code::invalidOptions)));

    // A new name that is already taken on disk is that entry's issue.
    RenameOptions taken;
    taken.find = "img2";
    taken.replacement = "IMG2";
    const auto blocked = engine.preview(paths({"img2.jpg"}), taken);
    ASSERT_OK(blocked);
    EXPECT_EQ(blocked->entries[0].issue, RenameError::messageOf(Code::collision));

    EXPECT_EQ(engine.preview({}, same), std::unexpected(RenameError::make(Code::chooseFiles)));
    EXPECT_EQ(engine.preview(paths({"Img1.jpg", "./Img1.jpg"}), same), std::unexpected(RenameError::make(Code::chooseFiles)))
        << "the same file twice";
    QStringList many;
    for (int i = 0; i < 201; ++i)
        many.append(folder + QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(engine.preview(many, same), std::unexpected(RenameError::make(Code::chooseFiles)));
    RenameOptions bad;
    bad.digits = 9;
    EXPECT_EQ(engine.preview(paths({"Img1.jpg"}), bad), std::unexpected(RenameError::make(Code::invalidOptions)));
    EXPECT_EQ(names(), (QStringList{"IMG10.jpg", "IMG2.jpg", "Img1.jpg", "img2.jpg"}))
        << "nothing renamed";
}

} // namespace
} // namespace talvorn::files
