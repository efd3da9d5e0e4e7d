/*
 * Runs the history archive against real files in a temporary folder and checks what it opens, what
 * it refuses and what a save may replace. A test opens the folder through its bookmark and then
 * saves with the same archive object, because a save is judged against what that object found when
 * it opened or last wrote. Changes from outside, such as a swapped file or folder or a writer
 * killed halfway, are made between those calls. The outcome must then be an error of a given kind
 * with the files left alone, or a file that is whole.
 */
#include "TALVORN/power/battery/BatteryHistoryFile.h"
#include "TALVORN/power/battery/BatteryHistoryArchive.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// Builds points five minutes apart that share one segment. `offset` moves both time and
// percentage, and the modulo keeps the percentage within 0 to 100: `points(5, 100)` starts 30000
// seconds after midnight with 100, 0, 1, 2, 3.
QList<BatteryHistoryPoint> points(int count, int offset = 0) {
    QList<BatteryHistoryPoint> list;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QUuid segment = QUuid::createUuid();
    for (int i = 0; i < count; ++i) {
        BatterySnapshot sample;
        sample.capturedAt = start.addSecs((offset + i) * 300);
        sample.percentage = (offset + i) % 101;
        list.append(BatteryHistoryPoint{sample, segment});
    }
    return list;
}

class LocalHistoryStoreTest : public ::testing::Test {
protected:
    // The order of these members matters, as `file` and `bookmark` are built from `folder`. The
    // bookmark is made while the original folder is in place, which the tests that swap folders
    // rely on.
    QString folder = testing::temporaryFolder();
    QString file = folder + QLatin1Char('/') + BatteryHistoryFile::fileName;
    QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    BatteryHistoryArchive store;

    // Writes past the archive, as another program would. A failed `ASSERT_TRUE` here leaves this
    // helper but not the calling test.
    void writeRaw(const QByteArray& bytes) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
};

TEST_F(LocalHistoryStoreTest, AMissingFileOpensEmptyAndIsCreatedAtTheFirstSave) {
    const auto opened = store.openFolder(bookmark).result();
    ASSERT_OK(opened);
    EXPECT_TRUE(opened->isEmpty());
    ASSERT_OK(store.save(points(3)).result());
    // A second archive object does the reading, so the three points must come from disk and not
    // from what the first one remembers.
    BatteryHistoryArchive other;
    const auto reread = other.openFolderNow(bookmark);
    ASSERT_OK(reread);
    EXPECT_EQ(reread->size(), 3);
}

TEST_F(LocalHistoryStoreTest, RefusedFilesAreLeftUntouched) {
    QList<BatteryHistoryPoint> sameTime = points(2);
    sameTime[1].sample.capturedAt = sameTime[0].sample.capturedAt;
    QList<BatteryHistoryPoint> implausible = points(1);
    implausible[0].sample.percentage = 101;
    // Every entry breaks a different rule: an unknown version, too many points, two points at the
    // same time, a percentage above 100, and text that does not parse.
    const QByteArray cases[] = {
        QByteArrayLiteral("{\"version\":2,\"points\":[]}"),
        BatteryHistoryFile{1, points(10001)}.encode(),
        BatteryHistoryFile{1, sameTime}.encode(),
        BatteryHistoryFile{1, implausible}.encode(),
        QByteArrayLiteral("not json"),
    };
    for (const QByteArray& bytes : cases) {
        writeRaw(bytes);
        const auto opened = store.openFolderNow(bookmark);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().kind, StatisticsArchiveError::Kind::invalidFile);
        // Reading the bytes back shows that a refusal neither repairs nor truncates the file.
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), bytes);
    }
}

TEST_F(LocalHistoryStoreTest, AFileReplacedBySomeoneElseIsNeverOverwritten) {
    ASSERT_OK(store.openFolderNow(bookmark));
    ASSERT_OK(store.saveNow(points(2)));
    // These bytes are a valid history file, so the refusal below comes from the file not being the
    // one this archive wrote, not from its content.
    const QByteArray theirs = BatteryHistoryFile{1, points(5, 100)}.encode();
    QFile::remove(file);
    writeRaw(theirs);
    const auto saved = store.saveNow(points(3));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFile);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), theirs);
    // A file created where none was read is not overwritten either.
    BatteryHistoryArchive fresh;
    // Here the archive opens while no file exists. The one that appears before its first save must
    // be treated as somebody else's.
    QFile::remove(file);
    ASSERT_OK(fresh.openFolderNow(bookmark));
    writeRaw(theirs);
    EXPECT_FALSE(fresh.saveNow(points(1)).has_value());
}

TEST_F(LocalHistoryStoreTest, AFifoOrSymlinkNamedLikeTheFileIsRefusedWithoutHanging) {
    // A plain open of a FIFO for reading blocks until a writer turns up, and none does here. The
    // elapsed time shows that the archive does not wait for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    const auto fifo = store.openFolderNow(bookmark);
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_FALSE(fifo.has_value());
    EXPECT_EQ(fifo.error().kind, StatisticsArchiveError::Kind::invalidFile);
    QFile::remove(file);

    const QString target = testing::temporaryFolder() + QStringLiteral("/elsewhere.json");
    // Creates the empty target, so that the link points at an existing file and is refused for
    // being a link, not for leading nowhere.
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(target, file));
    const auto link = store.openFolderNow(bookmark);
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(link.error().kind, StatisticsArchiveError::Kind::unavailable);
}

TEST_F(LocalHistoryStoreTest, AReplacedOrSymlinkedFolderIsStale) {
    const QString moved = folder + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(folder, moved));
    // The new folder has the same path as the old one, so comparing paths could not tell them
    // apart; the bookmark has to identify the folder itself.
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto replaced = store.openFolderNow(bookmark);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().kind, StatisticsArchiveError::Kind::invalidFolder);

    const QString link = testing::temporaryFolder() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(moved, link));
    EXPECT_FALSE(LocalHistoryStore::makeBookmark(link).has_value());
    // One byte over the limit is enough for a refusal.
    EXPECT_FALSE(store.openFolderNow(QByteArray(LocalHistoryStore::bookmarkLimit + 1, '{')).has_value());
}

TEST_F(LocalHistoryStoreTest, AFolderSwappedAfterOpeningRefusesTheSave) {
    ASSERT_OK(store.openFolderNow(bookmark));
    // Unlike the stale bookmark case, the swap comes after a successful open, so the save has to
    // check the folder again.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-gone")));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto saved = store.saveNow(points(1));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFolder);
    // `file` is now a path in the new folder, so this shows that nothing was written into the
    // replacement.
    EXPECT_FALSE(QFile::exists(file));
}

// The writer kills itself at each step of a save over an existing file: what is left under the
// name is always the old file or the new one, whole.
TEST_F(LocalHistoryStoreTest, KillNineDuringASaveLeavesTheOldOrTheNewFile) {
    ASSERT_OK(store.openFolderNow(bookmark));
    const QList<BatteryHistoryPoint> old = points(4);
    ASSERT_OK(store.saveNow(old));
    for (const auto step : {LocalHistoryStore::Step::tempHalfWritten, LocalHistoryStore::Step::tempSynced,
                            LocalHistoryStore::Step::renamed, LocalHistoryStore::Step::folderSynced}) {
        QProcess writer;
        // The arguments are the folder, the step at which the writer kills itself, and the number
        // of points it tries to save.
        writer.start(QStringLiteral(TALVORN_BATTERY_CRASH_WRITER),
                     {folder, LocalHistoryStore::stepName(step), QStringLiteral("2000")});
        ASSERT_TRUE(writer.waitForFinished(20000));
        // Without this check a writer that ran to its end would also leave a whole file, and the
        // step would go untested.
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit) << LocalHistoryStore::stepName(step).toStdString();
        BatteryHistoryArchive reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_OK(left);
        // The old file has 4 points and the new one 2000, so the size alone tells which of them
        // survived.
        const bool isOld = left->size() == 4;
        const bool isNew = left->size() == 2000;
        EXPECT_TRUE(isOld || isNew) << LocalHistoryStore::stepName(step).toStdString();
        // The rename is the turning point: killed at the two steps before it, the writer leaves 4
        // points, and from the rename on it leaves 2000.
        EXPECT_EQ(isNew, step == LocalHistoryStore::Step::renamed || step == LocalHistoryStore::Step::folderSynced);
        // Put the old file back for the next step.
        BatteryHistoryArchive restorer;
        // `store` no longer knows the file under the name and would refuse to replace it. Removing
        // the file and opening with a new archive makes this an ordinary first save.
        QFile::remove(file);
        ASSERT_OK(restorer.openFolderNow(bookmark));
        ASSERT_OK(restorer.saveNow(old));
    }
}

TEST_F(LocalHistoryStoreTest, AFileOver16MiBIsRefused) {
    writeRaw(QByteArray(LocalHistoryStore::byteLimit + 1, ' '));
    const auto opened = store.openFolderNow(bookmark);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, StatisticsArchiveError::Kind::invalidFile);
}

} // namespace
} // namespace talvorn
