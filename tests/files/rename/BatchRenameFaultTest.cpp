// The batch rename engine over the real file layer with chosen renames made to fail: the n-th rename
// refused outright, or carried out but not confirmed, during a batch and during its undo. The record
// says what the disk shows, the batch stops at the first doubt, and undo brings back what it can and
// can be run again for the rest.

#include "tests/files/rename/SystemRenameFilesRelay.h"
#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

// The real file layer, with the `failAt`-th rename (counting from 1, forward and back alike) failing
// as a full disk would fail it, either before it happens or, with `afterRenaming`, after it did.
class FaultyRenameFiles final : public SystemRenameFilesRelay {
public:
    int failAt = 0;
    bool afterRenaming = false;
    int renames = 0;

    std::expected<void, RenameError> rename(int folder, const QString& volume, const RenameEntry& entry, bool back) override {
        if (++renames != failAt)
            return real.rename(folder, volume, entry, back);
        if (afterRenaming)
            (void)real.rename(folder, volume, entry, back);
        return std::unexpected(RenameError::make(RenameError::Code::system, EIO));
    }
};

class BatchRenameFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing::temporaryFolder();
        folder = root + "/Docs";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        auto layer = std::make_unique<FaultyRenameFiles>();
        files = layer.get();
        engine = std::make_unique<BatchRenameEngine>(RenameRecordStore(root + "/state/LastRename.json"), std::move(layer));
    }
    QStringList names() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    RenamePreview preview() {
        QStringList paths;
        for (const QString& name : names())
            paths.append(folder + "/" + name);
        RenameOptions options;
        options.prefix = "x-";
        auto made = engine->preview(paths, options);
        EXPECT_TRUE(made);
        return made ? *made : RenamePreview{};
    }
    static QList<RenameOutcome> outcomes(const RenameReceipt& record) {
        QList<RenameOutcome> all;
        for (const RenameReceiptItem& item : record.items)
            all.append(item.outcome);
        return all;
    }

    QString root;
    QString folder;
    FaultyRenameFiles* files = nullptr;
    std::unique_ptr<BatchRenameEngine> engine;
};

TEST_F(BatchRenameFaultTest, ARefusedRenameStopsTheBatchAndUndoPutsBackTheRest) {
    using O = RenameOutcome;
    files->failAt = 3;
    const auto applied = engine->apply(preview());
    ASSERT_TRUE(applied);
    EXPECT_EQ(outcomes(*applied), (QList<O>{O::renamed, O::renamed, O::failed, O::pending}));
    EXPECT_EQ(applied->message, "Stopped after a file could not be renamed. Review the results before retrying.");
    ASSERT_TRUE(applied->items[2].message);
    EXPECT_EQ(names(), (QStringList{"c.txt", "d.txt", "x-a.txt", "x-b.txt"}));
    // What the record on disk says is what the engine answered.
    EXPECT_EQ(*engine->loadRecord().value(), *applied);
    EXPECT_TRUE(applied->hasOpenItems());

    const auto undone = engine->undo(*applied);
    ASSERT_TRUE(undone);
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_FALSE(undone->hasOpenItems());
}

TEST_F(BatchRenameFaultTest, ARenameDoneButNotConfirmedIsCheckFilesAndUndoDecidesFromTheDisk) {
    using O = RenameOutcome;
    files->failAt = 2;
    files->afterRenaming = true;
    const auto applied = engine->apply(preview());
    ASSERT_TRUE(applied);
    EXPECT_EQ(outcomes(*applied), (QList<O>{O::renamed, O::uncertain, O::pending, O::pending}));
    EXPECT_EQ(names(), (QStringList{"c.txt", "d.txt", "x-a.txt", "x-b.txt"}));

    // A failed step of the undo is passed over, and the undo run again finishes the job.
    files->renames = 0;
    files->failAt = 1;
    files->afterRenaming = false;
    const auto first = engine->undo(*applied);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->hasOpenItems());
    EXPECT_EQ(names(), (QStringList{"a.txt", "c.txt", "d.txt", "x-b.txt"}));
    const auto second = engine->undo(*first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->hasOpenItems());
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

} // namespace
} // namespace talvorn::files
