#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "tests/statistics/archive/ArchiveDigest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Step = LocalHistoryStore::Step;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a killed recorder announced: the points it last saw saved, and those it was saving.
struct Held {
    qsizetype count = 0;
    QByteArray digest;
    friend bool operator==(const Held&, const Held&) = default;
};
struct Announced {
    std::optional<Held> acked;
    std::optional<Held> inflight;
};

Announced announced(const QByteArray& output) {
    Announced result;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 3)
            continue;
        const Held held{words[1].toLongLong(), words[2]};
        if (words[0] == "acked") {
            result.acked = held;
            result.inflight.reset();
        } else if (words[0] == "inflight") {
            result.inflight = held;
        }
    }
    return result;
}

Held heldBy(const QList<StatisticsArchivePoint>& points) {
    return {points.size(), testing::archiveDigest(points)};
}

// tmpfs where there is one: the kills should find the writer anywhere in its save, not waiting on a disk.
QString crashFolder(const QTemporaryDir& shm) {
    return shm.isValid() ? shm.path() : testing::temporaryFolder();
}

struct RecorderRun {
    Announced said;
    QProcess::ExitStatus exit = QProcess::NormalExit;
};

// Starts a recorder and kills it after `killAfterMicroseconds`, or lets it kill itself at `step`.
RecorderRun record(const QString& folder, const QString& step, int stopFrom, qsizetype bound, qsizetype cap,
           std::optional<unsigned long> killAfterMicroseconds) {
    QProcess recorder;
    recorder.start(QStringLiteral(TALVORN_STATISTICS_CRASH_RECORDER),
                   {folder, step, QString::number(stopFrom), QString::number(bound), QString::number(cap)});
    if (!recorder.waitForStarted(20000))
        ADD_FAILURE() << "the recorder did not start within 20 s";
    if (killAfterMicroseconds) {
        QThread::usleep(*killAfterMicroseconds);
        recorder.kill();
    }
    if (!recorder.waitForFinished(60000))
        ADD_FAILURE() << "the recorder did not end within 60 s at step " << step.toStdString();
    return {announced(recorder.readAllStandardOutput()), recorder.exitStatus()};
}

const QList<Step> everyStep{Step::journalHalfWritten, Step::journalSynced, Step::tempHalfWritten, Step::tempSynced,
                            Step::renamed,            Step::folderSynced,  Step::journalRemoved};

// A recorder is killed 500 times, at random moments and at each step of an appended or a whole save
// (the journal is kept small, so whole saves come every few dozen). After each kill the archive opens
// whole and valid and holds exactly what was last acknowledged or what was in flight, the battery
// history beside it is byte for byte what it was, and the next run opens and saves again.
// Five hundred recorder runs, in five parts that run as tests of their own: each starts a recorder
// process, which on a busy machine made one test of them all outlast its limit. Every part meets every
// step of a save.
class StatisticsArchiveKillNine : public ::testing::TestWithParam<int> {};

TEST_P(StatisticsArchiveKillNine, NeverLeavesAPartialArchive) {
    constexpr int runsEach = 100;
    const int part = GetParam();
    QTemporaryDir shm(QStringLiteral("/dev/shm/talvorn-archive-XXXXXX"));
    const QString folder = crashFolder(shm);
    const QString battery = folder + QStringLiteral("/TALVORN-Battery-v1.json");
    const QByteArray batteryBytes = "{\"version\":1,\"points\":[]}";
    {
        QFile out(battery);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(batteryBytes);
    }
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    QRandomGenerator random(34 + part);
    Held lastSaved;
    for (int run = part * runsEach; run < (part + 1) * runsEach; ++run) {
        const bool atStep = run % 5 == 0;
        const QString step = atStep ? LocalHistoryStore::stepName(everyStep[(run / 5) % everyStep.size()])
                                    : QStringLiteral("none");
        const RecorderRun ran = record(folder, step, 1 + int(random.bounded(20)), 6000, 200,
                               atStep ? std::nullopt : std::optional<unsigned long>(random.bounded(2000, 80000)));
        StatisticsArchiveStore reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_OK(left);
        const Held held = heldBy(*left);
        const Held acked = ran.said.acked.value_or(lastSaved);
        EXPECT_TRUE(held == acked || (ran.said.inflight && held == *ran.said.inflight))
            << "run " << run << " step " << step.toStdString() << " left " << held.count;
        EXPECT_TRUE((StatisticsArchiveFile{1, *left}.isValid()));
        EXPECT_EQ(contents(battery), batteryBytes) << "run " << run;
        lastSaved = held;
    }
    StatisticsArchiveStore next;
    const auto opened = next.openFolderNow(bookmark);
    ASSERT_OK(opened);
    ASSERT_OK(next.saveNow(*opened));
}

INSTANTIATE_TEST_SUITE_P(StatisticsArchiveCrashTest, StatisticsArchiveKillNine, ::testing::Range(0, 5));

// A thirty-day archive written before the journal existed, recorded on with one point in and one out
// per save, is killed at each step of a save in turn: an appended record, the file written whole, the
// journal removed after it. Each reopening holds everything acknowledged; from the step on which the
// change is on the disk, the save in flight too.
TEST(StatisticsArchiveCrashTest, KillsAtEveryStepOfASaveOnAThirtyDayArchiveLoseNothing) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/talvorn-archive-XXXXXX"));
    const QString folder = crashFolder(shm);
    constexpr qsizetype thirtyDays = 8640;
    QList<StatisticsArchivePoint> month;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (qsizetype i = 0; i < thirtyDays; ++i) {
        StatisticsArchivePoint point;
        point.id = QUuid::createUuid();
        point.start = start.addSecs(i * 300);
        point.metrics.insert(QStringLiteral("CPU"), {double(i % 100), 0, 100, 30, 300});
        point.network = QStringLiteral("2:eth0");
        month.append(point);
    }
    {
        QFile out(folder + QLatin1Char('/') + StatisticsArchiveFile::fileName);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(StatisticsArchiveFile{1, month}.encode());
    }
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    Held lastSaved = heldBy(month);
    for (const Step step : everyStep) {
        const std::string name = LocalHistoryStore::stepName(step).toStdString();
        const RecorderRun ran = record(folder, LocalHistoryStore::stepName(step), 3, 4096, thirtyDays, std::nullopt);
        EXPECT_EQ(ran.exit, QProcess::CrashExit) << name;
        ASSERT_TRUE(ran.said.inflight.has_value()) << name;
        StatisticsArchiveStore reader;
        const auto left = reader.openFolderNow(bookmark);
        ASSERT_OK(left);
        const bool onDisk = step == Step::journalSynced || step == Step::renamed || step == Step::folderSynced ||
                            step == Step::journalRemoved;
        EXPECT_EQ(heldBy(*left), onDisk ? *ran.said.inflight : ran.said.acked.value_or(lastSaved)) << name;
        EXPECT_EQ(left->size(), thirtyDays) << name;
        lastSaved = heldBy(*left);
    }
}

} // namespace
} // namespace talvorn
