/*
 * Drives a DuplicateController through scanning, choosing keepers, revealing, copying a path,
 * cancelling and moving extra copies, checking messages, state and the files on disk. The fixture
 * puts the scanned root, the Trash's data home and any outside folder side by side under one
 * temporary directory, so a scan of the root sees neither of the others. Scans, moves and reveals
 * finish later than the call that starts them, so each test waits for the end before reading the
 * result. Most tests scan first, then change files on disk, so that the snapshot and the folder
 * disagree.
 */
#include "tests/files/duplicates/DuplicateTestSupport.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "platform/files/TrashFreedesktop.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::ScriptedFileOps;
using testing::TestFolderAccess;
using testing::writeFile;

// A missing file and an empty one both give an empty array, so comparing with non-empty bytes also
// proves that the file is still there.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The controller over real folders, the real scanner and the real Trash in a data home of its own.
class DuplicateControllerTest : public ::testing::Test {
protected:
    // The base is made canonical because tests compare whole paths built from it with the paths
    // the controller hands out. The controller has to be enabled here: a disabled one ignores
    // scan().
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_base = QDir(m_dir.path()).canonicalPath();
        m_root = m_base + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(m_root));
        m_controller.setEnabled(true);
    }
    void put(const QString& relative, const QByteArray& contents) { writeFile(m_root + QLatin1Char('/') + relative, contents); }
    // Passes a path and no saved reference. A failed ASSERT only leaves this helper, not the
    // calling test.
    void scanAndWait(const QString& folder) {
        m_controller.scan(folder, std::nullopt);
        ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
    }
    // The plan maps a group id to the relative path of the copy to keep; the other files of that
    // group are the ones to move. The wait is for the completion callback, so it must run even
    // when nothing is moved.
    void moveAndWait(const QHash<QString, QString>& plan) {
        bool done = false;
        m_controller.moveExtraCopiesToTrash(plan, [&] { done = true; });
        ASSERT_TRUE(testing::waitUntil([&] { return done; }, 30'000));
    }
    // Lists bare file names, without the folders they came from. The list is also empty when the
    // Trash folder has not been created.
    QStringList trashed() const {
        return QDir(m_base + QStringLiteral("/data/Trash/files")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Declaration order matters from here on. The Trash and the controller are built from members
    // above them, and since destruction runs in reverse, the controller goes before the Trash,
    // file operations and lists it refers to.
    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/duplicate-controller-XXXXXX")};
    QString m_base;
    QString m_root;
    std::shared_ptr<TestFolderAccess> m_access = std::make_shared<TestFolderAccess>();
    ScriptedFileOps m_ops;
    // Works out the canonical path again because member initializers run before SetUp, when m_base
    // is still empty.
    platform::TrashFreedesktop m_trash{QDir(QDir(m_dir.path()).canonicalPath()).filePath(QStringLiteral("data"))};
    QStringList m_copied;
    QStringList m_revealed;
    DuplicateController m_controller{DuplicateController::Dependencies{
        std::make_shared<DuplicateScanner>(testing::scannerDependencies(m_access, m_ops)), m_access, &m_trash,
        [this](const QString& path) { m_revealed.append(path); },
        [this](const QString& text) {
            m_copied.append(text);
            return true;
        }}};
};

TEST_F(DuplicateControllerTest, AScanPublishesItsResultAndKeepChoicesCopiesAndFailuresSayWhatHappened) {
    put("a.txt", "same");
    put("b/a.txt", "same");
    int stateChanges = 0;
    m_controller.onStateChanged = [&] { ++stateChanges; };
    scanAndWait(m_root);
    ASSERT_TRUE(m_controller.snapshot().has_value());
    // Only a lower bound, so the test does not depend on how many changes are announced along the
    // way.
    EXPECT_GE(stateChanges, 2);
    EXPECT_EQ(m_controller.message(), QStringLiteral("Scan finished. Choose a copy to keep in each duplicate group."));
    EXPECT_EQ(m_controller.runtimeState(), ModuleRuntimeState::ready);
    ASSERT_EQ(m_controller.snapshot()->groups.size(), 1);
    const DuplicateGroup group = m_controller.snapshot()->groups[0];
    // One copy to let go is counted in the singular in the question that asks to move it.
    EXPECT_EQ(m_controller.moveConfirmationTitle(), QStringLiteral("Move 1 copy to the Trash?"));

    // Files in the group are in path order: index 0 is a.txt and index 1 is b/a.txt. The choice is
    // stored under the relative path, while the message shows only the file name.
    m_controller.keep(group.files[1], group);
    EXPECT_EQ(m_controller.keepers().value(group.id()), QStringLiteral("b/a.txt"));
    EXPECT_EQ(m_controller.message(), QStringLiteral("Marked a.txt as the copy to keep. Files remain unchanged."));
    m_controller.copyPath(group.files[1], group);
    // The clipboard text is the absolute path, the root joined with the relative one.
    EXPECT_EQ(m_copied, QStringList{m_root + QStringLiteral("/b/a.txt")});

    m_controller.reveal(group.files[0], group);
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isRevealing(); }, 30'000));
    EXPECT_EQ(m_revealed, QStringList{m_root + QStringLiteral("/a.txt")});
    EXPECT_EQ(m_controller.message(), QStringLiteral("Asked the file manager to reveal the verified file."));
    // A copy edited since the scan is not revealed.
    put("a.txt", "SAME");
    // "SAME" is as long as "same", so the size alone cannot give the edit away.
    m_controller.reveal(group.files[0], group);
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isRevealing(); }, 30'000));
    EXPECT_EQ(m_controller.message(), QStringLiteral("Could not reveal the file. ") + errorDescription(DuplicateError::changed));
    EXPECT_EQ(m_revealed.size(), 1);

    // A rescan of the same folder empties the keep choices; a group of the old result is not current.
    put("a.txt", "same");
    scanAndWait(m_root);
    EXPECT_TRUE(m_controller.keepers().isEmpty());
    // The bytes are "same" again, so the new group has the same size and checksum and therefore
    // the same id. Refusing the old group has to rest on more than its id.
    m_controller.keep(group.files[0], group);
    EXPECT_TRUE(m_controller.keepers().isEmpty());

    // Neither folder nor reference: refused with the local-folder text, and the result stays.
    m_controller.scan(std::nullopt, std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return !m_controller.isScanning(); }, 30'000));
    EXPECT_EQ(m_controller.message(), QStringLiteral("Scan failed. ") + errorDescription(DuplicateError::localFolderRequired) +
                                          QStringLiteral(" The last result is unchanged."));
    EXPECT_TRUE(m_controller.failed());
    EXPECT_EQ(m_controller.runtimeState(), ModuleRuntimeState::failed);
    EXPECT_TRUE(m_controller.snapshot().has_value());

    // Disabling drops the result, unlike a failed scan, which keeps it, and a later scan request
    // does not start.
    m_controller.setEnabled(false);
    EXPECT_FALSE(m_controller.snapshot().has_value());
    EXPECT_EQ(m_controller.runtimeState(), ModuleRuntimeState::disabled);
    m_controller.scan(m_root, std::nullopt);
    EXPECT_FALSE(m_controller.isScanning());
}

TEST_F(DuplicateControllerTest, ACancelledScanPublishesNothingLateAndKeepsTheLastResult) {
    put("a", "x");
    put("b", "x");
    scanAndWait(m_root);
    const auto before = m_controller.snapshot();
    // Passes the saved reference instead of a path. The count of 1 checked next comes from the
    // first scan, which had to make a reference from its path.
    m_controller.scan(std::nullopt, m_controller.selectedFolder());
    EXPECT_EQ(m_access->made, 1); // a reference is scanned as it is
    m_controller.cancelScan();
    EXPECT_EQ(m_controller.message(), QStringLiteral("Scan cancelled. The last result and keep selections are unchanged."));
    const DuplicateProgress progress = m_controller.progress();
    // The condition is never true, so the whole wait runs out, giving a late result or progress
    // report time to show up before the comparisons.
    testing::waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_controller.snapshot(), before);
    EXPECT_EQ(m_controller.progress(), progress);
    EXPECT_FALSE(m_controller.isScanning());
}

TEST_F(DuplicateControllerTest, ExtraCopiesMoveOnlyAfterTheyAndTheirKeeperPassAFreshCheck) {
    put("keep.txt", "copy");
    put("b.txt", "copy");
    put("c.txt", "copy");
    put("solo-keep.txt", "pair");
    put("solo-other.txt", "pair");
    scanAndWait(m_root);
    // Groups come with the most extra bytes first: three copies of 4 bytes leave 8 extra, the pair
    // leaves 4, so index 0 is the group of three.
    ASSERT_EQ(m_controller.snapshot()->groups.size(), 2);
    const QString three = QStringLiteral("4:") + m_controller.snapshot()->groups[0].checksum;
    const QString pair = m_controller.snapshot()->groups[1].id();
    // One copy edited since the scan, and the pair's keeper edited: that whole group stays.
    put("c.txt", "COPY");
    put("solo-keep.txt", "PAIR");
    moveAndWait({{m_controller.snapshot()->groups[0].id(), QStringLiteral("keep.txt")}, {pair, QStringLiteral("solo-keep.txt")}});
    // Only b.txt moves. The 2 that stayed are c.txt, which was edited, and solo-other.txt, which
    // is unchanged but has lost the keeper it was to be a copy of.
    EXPECT_EQ(m_controller.message(),
              QStringLiteral("Moved 1 copy to the Trash; 2 changed since the scan or couldn't be moved, so they stayed."));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/b.txt"));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(contentsOf(m_root + "/solo-other.txt"), QByteArray("pair"));
    EXPECT_EQ(contentsOf(m_root + "/keep.txt"), QByteArray("copy"));
    ASSERT_EQ(m_controller.snapshot()->groups.size(), 2);
    EXPECT_EQ(m_controller.snapshot()->groups[0].files.size(), 2); // the keeper and the edited copy

    // A plan entry naming no file of its group, and an empty plan, move nothing.
    moveAndWait({{pair, QStringLiteral("nowhere.txt")}});
    // A keeper that is not in the group is not counted as changed, so the message has no second
    // half.
    EXPECT_EQ(m_controller.message(), QStringLiteral("Moved 0 copies to the Trash."));
    EXPECT_TRUE(QFileInfo::exists(m_root + "/solo-other.txt"));
}

TEST_F(DuplicateControllerTest, AParentSwappedForALinkDuringTheCheckMovesNothingAndLeavesTheOutsideAlone) {
    put("keep.txt", "secret");
    put("sub/b.txt", "secret");
    const QString outside = m_base + QStringLiteral("/outside");
    writeFile(outside + "/b.txt", "secret");
    scanAndWait(m_root);
    ASSERT_EQ(m_controller.snapshot()->groups.size(), 1);
    const QString id = m_controller.snapshot()->groups[0].id();
    // Set only after the scan, so the swap happens when the move's check first reads b.txt. The
    // link then leads to an outside file with the same bytes, which a check by path and contents
    // alone would accept.
    m_ops.beforeFirstRead.insert("b.txt", [&] {
        QDir().rename(m_root + "/sub", m_root + "/sub-moved");
        QFile::link(outside, m_root + "/sub");
    });
    moveAndWait({{id, QStringLiteral("keep.txt")}});
    EXPECT_EQ(m_controller.message(),
              QStringLiteral("Moved 0 copies to the Trash; 1 changed since the scan or couldn't be moved, so they stayed."));
    // Both files named b.txt must survive: the outside one behind the link and the scanned one in
    // the renamed folder.
    EXPECT_EQ(contentsOf(outside + "/b.txt"), QByteArray("secret"));
    EXPECT_EQ(contentsOf(m_root + "/sub-moved/b.txt"), QByteArray("secret"));
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(DuplicateControllerTest, AScanAskedForDuringAMoveWaitsAndKeepsItsOwnResult) {
    put("x1", "moving");
    put("x2", "moving");
    const QString other = m_base + QStringLiteral("/other");
    writeFile(other + "/x1", "stays");
    writeFile(other + "/x2", "stays");
    scanAndWait(m_root);
    const QString id = m_controller.snapshot()->groups[0].id();
    bool done = false;
    m_controller.moveExtraCopiesToTrash({{id, QStringLiteral("x1")}}, [&] { done = true; });
    EXPECT_TRUE(m_controller.isMoving());
    // Asked for while the move is still running. Both folders hold files named x1 and x2, so the
    // move's outcome could be mistaken for a change to the new result.
    m_controller.scan(other, std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return done && !m_controller.isMoving() && !m_controller.isScanning(); }, 30'000));
    ASSERT_TRUE(m_controller.snapshot().has_value());
    EXPECT_EQ(m_controller.snapshot()->root.lastKnownPath, other);
    ASSERT_EQ(m_controller.snapshot()->groups.size(), 1);
    // If the removal of x2 were applied to this result, its group would be left with one file and
    // dropped.
    EXPECT_EQ(m_controller.snapshot()->groups[0].files.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(m_root + "/x2"));
}

} // namespace
} // namespace talvorn
