#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The counts a killed recorder announced: the last one it saw saved, and the one it was saving.
struct Announced {
    std::optional<qsizetype> acked;
    std::optional<qsizetype> inflight;
};

Announced announced(const QByteArray& output) {
    Announced result;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        if (words[0] == "acked") {
            result.acked = words[1].toLongLong();
            result.inflight.reset();
        } else if (words[0] == "inflight") {
            result.inflight = words[1].toLongLong();
        }
    }
    return result;
}

// A recorder is killed 500 times, at random moments and at each step of a save. After each kill the
// archive is whole and valid and holds what was last acknowledged or what was in flight, the battery
// history beside it is byte for byte what it was, and the next run opens and saves again.
TEST(StatisticsArchiveCrashTest, KillNineNeverLeavesAPartialArchive) {
    // tmpfs where there is one: the kills should find the writer anywhere in its save, not waiting on a disk.
    QTemporaryDir shm(QStringLiteral("/dev/shm/talvorn-archive-XXXXXX"));
    const QString folder = shm.isValid() ? shm.path() : testing::temporaryFolder();
    const QString battery = folder + QStringLiteral("/TALVORN-Battery-v1.json");
    const QByteArray batteryBytes = "{\"version\":1,\"points\":[]}";
    {
        QFile out(battery);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(batteryBytes);
    }
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    const QStringList steps{LocalHistoryStore::stepName(LocalHistoryStore::Step::tempHalfWritten),
                            LocalHistoryStore::stepName(LocalHistoryStore::Step::tempSynced),
                            LocalHistoryStore::stepName(LocalHistoryStore::Step::renamed),
                            LocalHistoryStore::stepName(LocalHistoryStore::Step::folderSynced)};
    QRandomGenerator random(34);
    std::optional<qsizetype> lastSaved;
    for (int run = 0; run < 500; ++run) {
        const bool atStep = run % 5 == 0;
        const QString step = atStep ? steps[(run / 5) % steps.size()] : QStringLiteral("none");
        QProcess recorder;
        recorder.start(QStringLiteral(TALVORN_STATISTICS_CRASH_RECORDER),
                       {folder, step, QString::number(1 + random.bounded(20))});
        ASSERT_TRUE(recorder.waitForStarted(20000));
        if (!atStep) {
            QThread::usleep(random.bounded(2000, 80000));
            recorder.kill();
        }
        ASSERT_TRUE(recorder.waitForFinished(60000));
        const Announced said = announced(recorder.readAllStandardOutput());
        StatisticsArchiveStore reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_OK(left);
        const qsizetype count = left->size();
        const std::optional<qsizetype> acked = said.acked ? said.acked : lastSaved;
        const bool expected = count == acked.value_or(0) || (said.inflight && count == *said.inflight);
        EXPECT_TRUE(expected) << "run " << run << " step " << step.toStdString() << " left " << count;
        const StatisticsArchiveFile document{1, *left};
        EXPECT_TRUE(document.isValid());
        EXPECT_EQ(contents(battery), batteryBytes) << "run " << run;
        lastSaved = count;
    }
    StatisticsArchiveStore next;
    const auto opened = next.openFolderNow(bookmark);
    ASSERT_OK(opened);
    ASSERT_OK(next.saveNow(*opened));
}

} // namespace
} // namespace talvorn
