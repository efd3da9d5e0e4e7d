#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

QList<StatisticsArchivePoint> points(int count) {
    QList<StatisticsArchivePoint> list;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        StatisticsArchivePoint point;
        point.id = QUuid::createUuid();
        point.start = start.addSecs(qint64(i) * 300);
        point.metrics.insert(QStringLiteral("CPU"), {double(i % 100), 0, 100, 150, 300});
        list.append(point);
    }
    return list;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StatisticsArchiveStoreTest : public ::testing::Test {
protected:
    QString folder = testing::temporaryFolder();
    QString file = folder + QLatin1Char('/') + StatisticsArchiveFile::fileName;
    QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    StatisticsArchiveStore store;

    void writeRaw(const QByteArray& bytes) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
};

TEST_F(StatisticsArchiveStoreTest, SavedPointsOpenAgainAndOnlyTheOwnFileIsTouched) {
    const QString battery = folder + QStringLiteral("/TALVORN-Battery-v1.json");
    {
        QFile out(battery);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"version\":1,\"points\":[]}");
    }
    ASSERT_OK(store.openFolderNow(bookmark));
    const auto saved = points(20);
    ASSERT_OK(store.saveNow(saved));
    ASSERT_OK(store.saveNow(points(3)));
    ASSERT_OK(store.save(saved).result());
    StatisticsArchiveStore reader;
    const auto opened = reader.openFolderNow(bookmark);
    ASSERT_OK(opened);
    EXPECT_EQ(*opened, saved);
    EXPECT_EQ(contents(battery), QByteArray("{\"version\":1,\"points\":[]}"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

TEST_F(StatisticsArchiveStoreTest, InvalidPointsAreRefusedBeforeTheFileIsTouched) {
    ASSERT_OK(store.openFolderNow(bookmark));
    ASSERT_OK(store.saveNow(points(2)));
    const QByteArray before = contents(file);
    QList<StatisticsArchivePoint> bad = points(2);
    bad[1].metrics[QStringLiteral("CPU")].coveredSeconds = 300.5;
    const auto saved = store.save(bad).result();
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFile);
    EXPECT_EQ(contents(file), before);
}

// Each outside change is refused with its error and the file on disk is left exactly as it is.
TEST_F(StatisticsArchiveStoreTest, OutsideChangesAreRefusedAndLeftUntouched) {
    ASSERT_OK(store.openFolderNow(bookmark));
    ASSERT_OK(store.saveNow(points(2)));

    // Touched: only the modification time moves.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    const QByteArray touched = contents(file);
    auto saved = store.saveNow(points(5));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFile);
    EXPECT_EQ(contents(file), touched);

    // A FIFO or a link in the file's place never hangs an open and is never replaced.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    StatisticsArchiveStore other;
    auto opened = other.openFolderNow(bookmark);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, StatisticsArchiveError::Kind::invalidFile);
    saved = store.saveNow(points(5));
    ASSERT_FALSE(saved.has_value());
    QFileInfo fifo(file);
    EXPECT_FALSE(fifo.isFile());
    QFile::remove(file);
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(file).constData()), 0);
    opened = other.openFolderNow(bookmark);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, StatisticsArchiveError::Kind::unavailable);
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    QFile::remove(file);

    // 16 MiB + 1 bytes.
    writeRaw(QByteArray(LocalHistoryStore::byteLimit + 1, ' '));
    opened = other.openFolderNow(bookmark);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, StatisticsArchiveError::Kind::invalidFile);
    EXPECT_EQ(QFileInfo(file).size(), LocalHistoryStore::byteLimit + 1);
}

// The folder is written only through the descriptor held from the open, and only while its path still
// names it: a folder moved away is not written into, nor is the folder now under its old name.
TEST_F(StatisticsArchiveStoreTest, AReplacedFolderIsNeitherWrittenIntoNorFollowed) {
    const QString parent = testing::temporaryFolder();
    const QString chosen = parent + QStringLiteral("/History");
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QByteArray reference = *LocalHistoryStore::makeBookmark(chosen);
    ASSERT_OK(store.openFolderNow(reference));
    ASSERT_OK(store.saveNow(points(2)));
    const QByteArray before = contents(chosen + QLatin1Char('/') + StatisticsArchiveFile::fileName);
    ASSERT_TRUE(QDir().rename(chosen, parent + QStringLiteral("/Moved")));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const auto saved = store.saveNow(points(4));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFolder);
    EXPECT_FALSE(QFile::exists(chosen + QLatin1Char('/') + StatisticsArchiveFile::fileName));
    EXPECT_EQ(contents(parent + QStringLiteral("/Moved/") + StatisticsArchiveFile::fileName), before);
}

TEST_F(StatisticsArchiveStoreTest, AFileMadeByOthersAfterOpeningIsNeverOverwritten) {
    ASSERT_OK(store.openFolderNow(bookmark));
    writeRaw("{\"version\":1,\"points\":[]}");
    const auto saved = store.saveNow(points(1));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StatisticsArchiveError::Kind::invalidFile);
    EXPECT_EQ(contents(file), QByteArray("{\"version\":1,\"points\":[]}"));
}

} // namespace
} // namespace talvorn
