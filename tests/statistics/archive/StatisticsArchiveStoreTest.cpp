#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include "TALVORN/output/HistoryJournal.h"
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string_view>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());

QList<StatisticsArchivePoint> points(int count, int from = 0) {
    QList<StatisticsArchivePoint> list;
    for (int i = from; i < from + count; ++i) {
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

void write(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

quint64 inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// One save of a recording archive: the oldest point goes, a new one comes after the rest.
void roll(QList<StatisticsArchivePoint>& list) {
    const int next = int(start.secsTo(list.last().start) / 300) + 1;
    list.removeFirst();
    list.append(points(1, next));
}

class StatisticsArchiveStoreTest : public ::testing::Test {
protected:
    QString folder = testing::temporaryFolder();
    QString file = folder + QLatin1Char('/') + StatisticsArchiveFile::fileName;
    QString journal = folder + QLatin1Char('/') + StatisticsArchiveFile::journalName;
    QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    StatisticsArchiveStore store;

    void writeRaw(const QByteArray& bytes) const { write(file, bytes); }

    // What a store opening the folder afresh reads.
    std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError> reopened() const {
        StatisticsArchiveStore reader;
        return reader.openFolderNow(bookmark);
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

// A file written before the journal existed opens as it is; the saves of a recording archive after it
// only append small records to the journal and leave the file byte for byte as it was, and the folder
// reopens to exactly what was saved last.
TEST_F(StatisticsArchiveStoreTest, AnOldFileTakesAppendedSavesAndReopensToTheLastSave) {
    QList<StatisticsArchivePoint> saved = points(500);
    const QByteArray old = StatisticsArchiveFile{1, saved}.encode();
    writeRaw(old);
    const auto opened = store.openFolderNow(bookmark);
    ASSERT_OK(opened);
    EXPECT_TRUE(*opened == saved);
    qint64 journalSize = 0;
    for (int i = 0; i < 20; ++i) {
        roll(saved);
        ASSERT_OK(store.saveNow(saved));
        const qint64 grown = QFileInfo(journal).size() - journalSize;
        EXPECT_GT(grown, 0) << "save " << i;
        EXPECT_LT(grown, 1024) << "save " << i << ": one point in and one out is a small record";
        journalSize += grown;
        EXPECT_EQ(contents(file), old) << "save " << i;
    }
    const auto again = reopened();
    ASSERT_OK(again);
    EXPECT_TRUE(*again == saved);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the file and its journal";
}

// A crash while a record is appended leaves the journal's end torn: opening ignores that end and gives
// what was saved before it; the next save writes the file whole, and the folder reopens to it.
TEST_F(StatisticsArchiveStoreTest, ATornJournalEndIsIgnoredAndTheNextSaveWritesTheFileWhole) {
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&, qsizetype lastRecord)> tear;
        bool keepsLastSave;
    };
    const Case cases[] = {
        {"last record cut by one byte", [](const QByteArray& b, qsizetype) { return b.chopped(1); }, false},
        {"last record cut inside its length",
         [](const QByteArray& b, qsizetype last) { return b.left(last + 3); }, false},
        {"last record's checksum wrong",
         [](const QByteArray& b, qsizetype last) {
             QByteArray torn = b;
             torn[last + 5] = char(torn[last + 5] ^ 0x40);
             return torn;
         },
         false},
        {"zeros after the last record", [](const QByteArray& b, qsizetype) { return b + QByteArray(64, '\0'); }, true},
        {"header cut short", [](const QByteArray& b, qsizetype) { return b.left(10); }, false},
    };
    for (const Case& c : cases) {
        QFile::remove(file);
        QFile::remove(journal);
        StatisticsArchiveStore writer;
        ASSERT_OK(writer.openFolderNow(bookmark));
        QList<StatisticsArchivePoint> saved = points(40);
        ASSERT_OK(writer.saveNow(saved));
        QList<StatisticsArchivePoint> beforeLast;
        QList<StatisticsArchivePoint> firstOnly;
        qsizetype lastRecord = 0;
        for (int i = 0; i < 3; ++i) {
            beforeLast = saved;
            if (i == 0)
                firstOnly = saved;
            lastRecord = QFileInfo(journal).size();
            roll(saved);
            ASSERT_OK(writer.saveNow(saved));
        }
        write(journal, c.tear(contents(journal), lastRecord));
        StatisticsArchiveStore reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_OK(left) << c.name;
        const QList<StatisticsArchivePoint> expected =
            c.keepsLastSave ? saved : (std::string_view(c.name) == "header cut short" ? firstOnly : beforeLast);
        EXPECT_TRUE(*left == expected) << c.name << ": " << left->size() << " points reopened";
        QList<StatisticsArchivePoint> next = *left;
        roll(next);
        const quint64 inode = inodeOf(file);
        ASSERT_OK(reader.saveNow(next)) << c.name;
        EXPECT_NE(inodeOf(file), inode) << c.name << ": the file is written whole";
        const auto again = reopened();
        ASSERT_OK(again) << c.name;
        EXPECT_TRUE(*again == next) << c.name;
    }
}

// A journal damaged before its end, or a file under its name that is no journal, is refused rather
// than ignored, and neither it nor the file is touched.
TEST_F(StatisticsArchiveStoreTest, AJournalDamagedBeforeItsEndIsRefusedAndLeftAsItIs) {
    ASSERT_OK(store.openFolderNow(bookmark));
    QList<StatisticsArchivePoint> saved = points(40);
    ASSERT_OK(store.saveNow(saved));
    const qsizetype firstRecord = HistoryJournal::headerSize;
    for (int i = 0; i < 3; ++i) {
        roll(saved);
        ASSERT_OK(store.saveNow(saved));
    }
    QByteArray damaged = contents(journal);
    damaged[firstRecord + 20] = char(damaged[firstRecord + 20] ^ 0x01);
    for (const QByteArray& bytes : {damaged, QByteArray("some notes of the user's\n")}) {
        write(journal, bytes);
        const QByteArray fileBefore = contents(file);
        StatisticsArchiveStore reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_FALSE(left.has_value());
        EXPECT_EQ(left.error().kind, StatisticsArchiveError::Kind::invalidFile);
        EXPECT_EQ(contents(journal), bytes);
        EXPECT_EQ(contents(file), fileBefore);
    }
    // The store that had the folder open refuses to write over the changed journal.
    roll(saved);
    const auto refused = store.saveNow(saved);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, StatisticsArchiveError::Kind::invalidFile);
    EXPECT_EQ(contents(journal), QByteArray("some notes of the user's\n"));
}

// With a small bound the file is written whole every few saves and the journal starts again; every
// save reopens to exactly what was saved. A journal left from before a whole write (a crash between
// writing the file and removing the journal) is ignored, and the next save replaces it.
TEST_F(StatisticsArchiveStoreTest, WritingTheFileWholeKeepsEveryPointAndIgnoresTheJournalBeforeIt) {
    auto writer = std::make_unique<StatisticsArchiveStore>(2048);
    ASSERT_OK(writer->openFolderNow(bookmark));
    QList<StatisticsArchivePoint> saved = points(60);
    ASSERT_OK(writer->saveNow(saved));
    int wholeWrites = 0;
    bool leftOneBehind = false;
    for (int i = 0; i < 60; ++i) {
        const quint64 inode = inodeOf(file);
        const QByteArray journalBefore = contents(journal);
        roll(saved);
        ASSERT_OK(writer->saveNow(saved)) << "save " << i;
        EXPECT_LE(QFileInfo(journal).size(), 2048);
        if (inodeOf(file) != inode) {
            ++wholeWrites;
            EXPECT_FALSE(QFile::exists(journal)) << "save " << i;
            if (!leftOneBehind && !journalBefore.isEmpty()) {
                leftOneBehind = true;
                write(journal, journalBefore);
                writer = std::make_unique<StatisticsArchiveStore>(2048);
                ASSERT_OK(writer->openFolderNow(bookmark));
            }
        }
        const auto again = reopened();
        ASSERT_OK(again) << "save " << i;
        ASSERT_TRUE(*again == saved) << "save " << i << ": " << again->size() << " points reopened";
    }
    EXPECT_GE(wholeWrites, 3);
    EXPECT_TRUE(leftOneBehind);
}

// A record length near 2^32 and a file size past 32 bits: the journal's sums are 64-bit, so a length that
// runs past the bytes is a torn last record (never read past them), and a journal that names a file
// 2^32 bytes larger than this one names another file.
TEST(HistoryJournalTest, LengthsAndSizesNear32BitsStayInsideTheBytes) {
    const qint64 wide = (qint64(1) << 32) + 5;
    const QByteArray first = HistoryJournal::frame("one");
    for (const quint32 length : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFE0u, 0x80000000u}) {
        QByteArray lying = HistoryJournal::frame("two");
        qToLittleEndian<quint32>(length, lying.data());
        const auto read = HistoryJournal::parse(HistoryJournal::header(5, 7) + first + lying, true, 5, 7);
        ASSERT_TRUE(read.has_value()) << length;
        EXPECT_EQ(read->records, QList<QByteArray>{"one"}) << length;
        EXPECT_FALSE(read->appendable) << length;
    }
    const QByteArray naming = HistoryJournal::header(wide, 7) + first;
    const auto other = HistoryJournal::parse(naming, true, 5, 7);
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->records.isEmpty()) << "a file of 2^32 + 5 bytes is not one of 5";
    const auto same = HistoryJournal::parse(naming, true, wide, 7);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->records, QList<QByteArray>{"one"});
    EXPECT_TRUE(same->appendable);
}

} // namespace
} // namespace talvorn
